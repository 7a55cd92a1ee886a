// The real PC under DOS: what the DOS platform layer keeps between calls. TORV.EXE has one, in
// its data segment; everything above platform/ holds it by reference only, as on the emulated PC.
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc/dos_vectors.h"

namespace platform {

// RealPointer's copy of memory outside the data segment. Only the memory form of a paged-view
// address and far argument variables reach it, for a few bytes; a longer run gets no pointer.
inline constexpr uint16_t kBounceBytes = 512;

struct Machine {
  uint16_t data_segment = 0;  // DS = ES = SS
  uint16_t psp_segment = 0;   // as DOS entered the program
  // The program's critical-error handler; no function: DOS's own handler is in force.
  CriticalHandler critical{};
  // DOS's INT 24h vector (offset, then segment), saved when the program's handler goes in.
  uint16_t dos_critical_offset = 0;
  uint16_t dos_critical_segment = 0;
  bool critical_installed = false;
  // A run of real memory outside the data segment handed out by RealPointer, copied here and
  // written back at the next RealPointer call and when the program ends.
  std::array<uint8_t, kBounceBytes> bounce{};
  uint16_t bounce_segment = 0;
  uint16_t bounce_offset = 0;
  uint16_t bounce_count = 0;
  // Identities handed out to files whose system file table entry cannot be read.
  uint32_t next_file_identity = 0;
};

// Writes the run RealPointer copied back to real memory (nothing when none is out).
void WriteBackBounce(Machine& pc);

}  // namespace platform
