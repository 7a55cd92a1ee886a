// State of the timer (internal to platform/).
#pragma once

#include <cstdint>

namespace platform {

struct Machine;

enum class ClockKind : uint8_t {
  kHost,     // the host's monotonic clock; a read that finds no new tick sleeps until the next
  kVirtual,  // a read that finds no new tick makes one: the count advances by one
};

struct TimerState {
  // The count was base_count at host time base_ns (CLOCK_MONOTONIC); the host clock adds the
  // ticks since, the virtual clock only what reads have made.
  uint32_t base_count = 0;
  int64_t base_ns = 0;
  // The value the last read of the count gave.
  uint32_t last_read = 0;
  bool has_last_read = false;
};

void InitTimer(Machine& pc);
// Reads of 0040:006D-006F that leave out the low byte: the count brought up to date in the BIOS
// data area, without the wait of a read of the whole count.
void RefreshTickCount(Machine& pc);
// The program wrote into 0040:006C-006F: the count goes on from what it wrote.
void TickCountWritten(Machine& pc);

}  // namespace platform
