// State of the DOS process services (internal to platform/).
#pragma once

#include <cstdint>

#include "platform/pc/dos_process.h"

namespace platform {

struct DosProcessState {
  DosVersion version{5, 0};
  uint16_t psp_segment = kPspSegment;
};

// Builds the program segment prefix with its command tail in real memory.
void InitDosProcess(Machine& pc);

}  // namespace platform
