#include "platform/pc/bios_timer.h"

#include <errno.h>
#include <time.h>

#include "platform/pc/bios_timer_state.h"
#include "platform/pc/keyboard_state.h"
#include "platform/display/display.h"
#include "platform/pc/machine.h"

namespace platform {

namespace {

// The timer chip's input clock divided by its full count: 1,193,182 / 65,536 ticks a second.
constexpr uint64_t kPitHz = 1193182;
constexpr uint64_t kPitDivisor = 65536;
constexpr uint64_t kNsPerSecond = 1000000000;
constexpr uint64_t kSecondsPerDay = 86400;

// Whole ticks in elapsed_ns, and the nanoseconds from the start to tick number ticks (rounded
// up, so that sleeping until then always reaches it). 128-bit products: no overflow for any
// span of a 64-bit clock.
uint64_t TicksIn(int64_t elapsed_ns) {
  if (elapsed_ns <= 0) return 0;
  const unsigned __int128 scaled = static_cast<unsigned __int128>(elapsed_ns) * kPitHz;
  return static_cast<uint64_t>(scaled / (kPitDivisor * kNsPerSecond));
}

int64_t NsOfTick(uint64_t ticks) {
  const unsigned __int128 scaled = static_cast<unsigned __int128>(ticks) * kPitDivisor * kNsPerSecond;
  return static_cast<int64_t>((scaled + kPitHz - 1) / kPitHz);
}

// The count the clock gives now (the virtual clock: the one reads have made).
uint32_t CurrentCount(const Machine& pc, int64_t now_ns) {
  const TimerState& t = pc.timer;
  if (pc.config.clock == ClockKind::kVirtual) return t.base_count;
  // The count is 32 bits and wraps as such.
  return static_cast<uint32_t>(t.base_count + TicksIn(now_ns - t.base_ns));
}

void Store(Machine& pc, uint32_t count) {
  uint8_t* at = pc.memory.image.get() + LinearAddress(kBiosDataSegment, kTickCountOffset);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(count >> (8 * i));
}

uint32_t Stored(const Machine& pc) {
  const uint8_t* at = pc.memory.image.get() + LinearAddress(kBiosDataSegment, kTickCountOffset);
  return static_cast<uint32_t>(at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24);
}

// Sleeps until the host clock has passed the tick after count.
void SleepToNextTick(Machine& pc, uint32_t count) {
  const TimerState& t = pc.timer;
  const uint32_t ticks_to_next = static_cast<uint32_t>(count - t.base_count) + 1u;
  const int64_t wake_ns = t.base_ns + NsOfTick(ticks_to_next);
  // The display sleeps for us: a window goes on handling its events (keys, closing) meanwhile,
  // and a refresh the pacing held back is shown at its deadline, not at the next tick.
  SleepInWait(pc, wake_ns);
}

// The ticks since the host's local midnight, as a BIOS finds them in the real-time clock.
uint32_t TicksSinceMidnight() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  const time_t seconds = now.tv_sec;
  localtime_r(&seconds, &local);
  const uint64_t second_of_day =
      static_cast<uint64_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) %
      kSecondsPerDay;
  const int64_t ns = static_cast<int64_t>(second_of_day * kNsPerSecond) + now.tv_nsec;
  return static_cast<uint32_t>(TicksIn(ns));
}

}  // namespace

void InitTimer(Machine& pc) {
  pc.timer = TimerState{};
  if (pc.config.initial_tick_count) {
    pc.timer.base_count = *pc.config.initial_tick_count;
  } else if (pc.config.clock == ClockKind::kHost) {
    pc.timer.base_count = TicksSinceMidnight();
  }
  pc.timer.base_ns = MonotonicNs();
  Store(pc, pc.timer.base_count);
}

// INT 1Ah AH=00h: read the system timer's tick count.
uint32_t ReadTickCount(Machine& pc) {
  ScreenAtWait(pc);
  TimerState& t = pc.timer;
  uint32_t count = CurrentCount(pc, MonotonicNs());
  if (t.has_last_read && count == t.last_read) {
    if (pc.config.clock == ClockKind::kVirtual) {
      count = ++t.base_count;
    } else {
      do {
        SleepToNextTick(pc, count);
        count = CurrentCount(pc, MonotonicNs());
      } while (count == t.last_read);
    }
  }
  t.last_read = count;
  t.has_last_read = true;
  Store(pc, count);
  return count;
}

uint16_t SkipIdleTicks(Machine& pc, uint16_t ticks) {
  TimerState& t = pc.timer;
  // Only straight after a read (the count still the one it gave): the next read would make one
  // tick, and the skip makes it give the count ticks such reads would reach.
  if (pc.config.clock != ClockKind::kVirtual || ticks < 2 || !t.has_last_read ||
      t.base_count != t.last_read || ConsoleCanDeliverKeys(pc)) {
    return 0;
  }
  t.base_count += ticks;
  return static_cast<uint16_t>(ticks - 1);
}

void RefreshTickCount(Machine& pc) { Store(pc, CurrentCount(pc, MonotonicNs())); }

void TickCountWritten(Machine& pc) {
  TimerState& t = pc.timer;
  t.base_count = Stored(pc);
  t.base_ns = MonotonicNs();
  t.has_last_read = false;
}

}  // namespace platform
