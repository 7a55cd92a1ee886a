// The timer: the tick count at 0040:006C, its 32-bit wrap and its low word's hourly wrap, reads
// through INT 1Ah and through the real-memory primitives, a count the program writes, the virtual
// clock's one tick a read and the host clock's sleep to the next tick.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/pc/bios_timer.h"
#include "platform/pc/machine.h"
#include "platform/pc/real_memory.h"
#include "tests/support/harness.h"
#include "tests/support/hex.h"

namespace {

using platform::Machine;
using platform::MachineConfig;

constexpr uint16_t kBda = platform::kBiosDataSegment;
constexpr uint16_t kTicks = platform::kTickCountOffset;

using torv_test::HexValue;

MachineConfig VirtualClock(uint32_t initial) {
  MachineConfig config;
  config.clock = platform::ClockKind::kVirtual;
  config.initial_tick_count = initial;
  return config;
}

TEST(BiosTimer, VirtualClockAdvancesOneTickAReadAndWraps) {
  struct Case {
    const char* name;
    uint32_t initial;
    std::vector<uint32_t> want;  // successive reads
  };
  const Case cases[] = {
      {"from 0", 0, {0, 1, 2, 3}},
      {"the low word wraps into the high word", 0xFFFE, {0xFFFE, 0xFFFF, 0x10000, 0x10001}},
      {"the whole count wraps at 32 bits", 0xFFFFFFFE, {0xFFFFFFFE, 0xFFFFFFFF, 0, 1}},
  };
  for (const Case& c : cases) {
    Machine pc(VirtualClock(c.initial));
    for (size_t i = 0; i < c.want.size(); ++i) {
      const uint32_t have = platform::ReadTickCount(pc);
      EXPECT_EQ(have, c.want[i]) << c.name << ", read " << i << ": have " << HexValue(have)
                                 << ", want " << HexValue(c.want[i]);
    }
  }
}

// A wait with no key to come takes its ticks at once on the virtual clock: the next read gives
// what the last of them would have, and the rest follow one a read as before. Only straight
// after a read; never on the host clock.
TEST(BiosTimer, IdleTicksAreSkippedOnTheVirtualClockOnly) {
  struct Case {
    const char* name;
    bool virtual_clock;
    bool read_first;
    uint16_t ticks;
    uint16_t want_saved;
    uint32_t want_next;  // the next read's count, from 0xFFFE (after the first read, if any)
  };
  const Case cases[] = {
      {"11,915 ticks across the low word's wrap", true, true, 11915, 11914, 0xFFFE + 11915},
      {"two ticks", true, true, 2, 1, 0x10000},
      {"one tick is the next read itself", true, true, 1, 0, 0xFFFF},
      {"not straight after a read", true, false, 100, 0, 0xFFFE},
  };
  for (const Case& c : cases) {
    Machine pc(VirtualClock(0xFFFE));
    if (c.read_first) platform::ReadTickCount(pc);
    EXPECT_EQ(platform::SkipIdleTicks(pc, c.ticks), c.want_saved) << c.name;
    const uint32_t next = platform::ReadTickCount(pc);
    EXPECT_EQ(next, c.want_next) << c.name << ": have " << HexValue(next);
    EXPECT_EQ(platform::ReadTickCount(pc), c.want_next + 1) << c.name;
  }
  MachineConfig host;
  host.clock = platform::ClockKind::kHost;
  Machine pc(host);
  platform::ReadTickCount(pc);
  EXPECT_EQ(platform::SkipIdleTicks(pc, 100), 0);
}

TEST(BiosTimer, ReadsThroughRealMemoryAreReadsOfTheCount) {
  struct Case {
    const char* name;
    std::function<uint32_t(Machine&)> read;
    uint32_t want_first, want_second;  // two reads in a row, from a count of 0x0001FFFF
  };
  const Case cases[] = {
      {"low word", [](Machine& pc) { return uint32_t{platform::ReadRealWord(pc, kBda, kTicks)}; },
       0xFFFF, 0x0000},
      {"low byte", [](Machine& pc) { return uint32_t{platform::ReadRealByte(pc, kBda, kTicks)}; },
       0xFF, 0x00},
      {"whole count copied",
       [](Machine& pc) {
         uint8_t b[4];
         platform::CopyFromReal(pc, b, kBda, kTicks, 4);
         return static_cast<uint32_t>(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24);
       },
       0x1FFFF, 0x20000},
      {"a copy of the data area that takes the count in",
       [](Machine& pc) {
         uint8_t b[0x20];
         platform::CopyFromReal(pc, b, kBda, 0x60, sizeof b);
         return static_cast<uint32_t>(b[0x0C] | b[0x0D] << 8);
       },
       0xFFFF, 0x0000},
      {"the high word alone is no tick read",
       [](Machine& pc) { return uint32_t{platform::ReadRealWord(pc, kBda, kTicks + 2)}; }, 1, 1},
  };
  for (const Case& c : cases) {
    Machine pc(VirtualClock(0x1FFFF));
    const uint32_t first = c.read(pc);
    const uint32_t second = c.read(pc);
    EXPECT_EQ(first, c.want_first) << c.name << ": have " << HexValue(first);
    EXPECT_EQ(second, c.want_second) << c.name << ": have " << HexValue(second);
  }
}

TEST(BiosTimer, TheCountGoesOnFromAWrittenValue) {
  Machine pc(VirtualClock(100));
  EXPECT_EQ(platform::ReadTickCount(pc), 100u);
  platform::WriteRealWord(pc, kBda, kTicks, 0xFFFF);
  EXPECT_EQ(platform::ReadTickCount(pc), 0xFFFFu) << "the high word stays 0";
  EXPECT_EQ(platform::ReadTickCount(pc), 0x10000u);
  platform::WriteRealByte(pc, kBda, kTicks + 3, 0x12);
  EXPECT_EQ(platform::ReadTickCount(pc), 0x12010000u);
}

TEST(BiosTimer, HostClockSleepsToTheNextTick) {
  MachineConfig config;
  config.clock = platform::ClockKind::kHost;
  Machine pc(config);
  // Ticks since the host's local midnight: below a day's worth.
  uint32_t previous = platform::ReadTickCount(pc);
  EXPECT_LT(previous, 0x1800B0u);
  for (int i = 0; i < 3; ++i) {
    const uint32_t now = platform::ReadTickCount(pc);
    EXPECT_GE(static_cast<uint32_t>(now - previous), 1u) << "read " << i << " found no new tick";
    EXPECT_LT(static_cast<uint32_t>(now - previous), 20u) << "read " << i << ": " << HexValue(now);
    previous = now;
  }
}

TEST(BiosTimer, ClockSettingInARealProcess) {
  struct Case {
    const char* clock;  // nullptr: not set
    bool exact;
  };
  for (const Case& c : {Case{"virtual", true}, Case{"host", false}, Case{nullptr, false}}) {
    torv_test::RunOptions options;
    if (c.clock != nullptr) options.env = {{"TORV_CLOCK", c.clock}};
    const torv_test::RunResult r = torv_test::RunProbe({"ticks", "4"}, options);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    if (c.exact) {
      EXPECT_EQ(r.out, "0000\n00000001\n0002\n00000003\n");
      continue;
    }
    unsigned a = 0, b = 0, cc = 0, d = 0;
    ASSERT_EQ(sscanf(r.out.c_str(), "%x %x %x %x", &a, &b, &cc, &d), 4) << r.out;
    EXPECT_NE(a, b & 0xFFFF) << r.out;
    EXPECT_NE(b & 0xFFFF, cc) << r.out;
    EXPECT_NE(cc, d & 0xFFFF) << r.out;
  }
}

}  // namespace
