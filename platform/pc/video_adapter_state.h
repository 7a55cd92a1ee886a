// State of the virtual adapter (internal to platform/).
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc/video_adapter.h"
#include "platform/pc/zeroed_bytes.h"

namespace platform {

// Bytes behind the end of video memory that only scratch runs reach: a window whose start lies
// in its last granule, or a text buffer, plus a 64 KiB run from anywhere in the aperture.
inline constexpr uint32_t kVideoScratchBytes = 0x20000;

struct VideoAdapterState {
  // memory_bytes of video memory, then kVideoScratchBytes of scratch; what is never written is
  // never touched (platform/pc/zeroed_bytes.h).
  ZeroedBytes memory;
  uint32_t memory_bytes = 0;
  // Every byte before written_begin and from written_end on is zero: nothing could write there
  // since the memory was taken or last cleared (the aperture, and 64 KiB runs from it, never
  // reached it). Equal: nothing was written.
  uint32_t written_begin = 0;
  uint32_t written_end = 0;
  // In a text mode, the text buffer's cells from here to its end are blanks not written yet (0:
  // none). A text mode set writes the screen's cells, which are all a display reads; the rest is
  // written at the first access through the aperture, or before a mode set that keeps memory.
  uint32_t pending_blanks_from = 0;
  uint32_t granularity_bytes = 0;
  DacTable dac{};
  ScreenLayout layout;
  std::array<uint16_t, 2> window_position{};  // A, B in granularity units
  // Host address of the aperture's first byte, and the aperture's real-memory range.
  uint8_t* aperture_host = nullptr;
  uint32_t aperture_begin = 0;
  uint32_t aperture_end = 0;
  uint64_t generation = 0;
};

void InitVideoAdapter(Machine& pc);

}  // namespace platform
