// Timer of the emulated PC: the BIOS tick count at 0040:006C, 1,193,182 / 65,536 ticks a second
// (about 18.2, one tick about 55 ms), a 32-bit count whose low word wraps about once an hour.
// Reading it is a wait: a read that would give the same value as the previous read first sleeps
// until the next tick (with the virtual clock it advances the count by one instead). Reads of
// the count through the real-memory primitives behave the same way.
#pragma once

#include <cstdint>

namespace platform {

struct Machine;

inline constexpr uint16_t kTickCountOffset = 0x006C;  // in segment 0040h, 32 bits

// INT 1Ah AH=00h: read the tick count (the 32-bit value at 0040:006C).
uint32_t ReadTickCount(Machine& pc);

// A wait that has just looked for a key and found none is about to spend its next ticks reads
// of the count, one a tick, looking again between them; the caller's "no key" is final unless
// the console has a source of keys (the terminal, the window). When it has none and the clock
// is virtual, nothing can happen before the last of those reads: the count moves on at once so
// that the next read gives what the last would have (the ticks reads taken in one), and the
// reads saved (ticks - 1) are returned. The host clock and the real PC move nothing: 0.
uint16_t SkipIdleTicks(Machine& pc, uint16_t ticks);

}  // namespace platform
