// State of the VESA BIOS (internal to platform/).
#pragma once

#include <cstdint>

namespace platform {

struct Machine;

// The BIOS keeps its strings and its mode list in its ROM area of real memory.
inline constexpr uint16_t kVideoBiosSegment = 0xC000;

struct VesaBiosState {
  // The VESA mode in effect, or 0 while a BIOS mode (set by either BIOS) is in effect.
  uint16_t current_mode = 0;
  // Offsets in kVideoBiosSegment of the mode list and the OEM string.
  uint16_t mode_list_offset = 0;
  uint16_t oem_string_offset = 0;
};

void InitVesaBios(Machine& pc);

}  // namespace platform
