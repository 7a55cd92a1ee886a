// The real-memory primitives' own rules: runs wrap within their segment as real mode does, so no
// run leaves the memory image; and a card the adapter cannot be built from is refused at power-on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <vector>

#include "platform/pc/machine.h"
#include "platform/pc/real_memory.h"
#include "platform/pc/video_adapter.h"

namespace {

using platform::Machine;

TEST(RealMemory, RunsWrapWithinTheirSegment) {
  struct Case {
    const char* name;
    uint16_t segment, offset;
    std::function<void(Machine&, uint16_t, uint16_t)> write;  // writes 32 bytes of 0x5A
  };
  const Case cases[] = {
      {"copy at FFFF:FFF0", 0xFFFF, 0xFFF0,
       [](Machine& pc, uint16_t s, uint16_t o) {
         const std::vector<uint8_t> run(32, 0x5A);
         platform::CopyToReal(pc, s, o, run.data(), 32);
       }},
      {"fill at FFFF:FFF0", 0xFFFF, 0xFFF0,
       [](Machine& pc, uint16_t s, uint16_t o) { platform::FillReal(pc, s, o, 0x5A, 32); }},
      {"fill at 1000:FFF8", 0x1000, 0xFFF8,
       [](Machine& pc, uint16_t s, uint16_t o) { platform::FillReal(pc, s, o, 0x5A, 32); }},
  };
  for (const Case& c : cases) {
    Machine pc(platform::MachineConfig{});
    c.write(pc, c.segment, c.offset);
    const uint16_t rest = static_cast<uint16_t>(32 - (0x10000 - c.offset));
    EXPECT_EQ(platform::ReadRealByte(pc, c.segment, 0xFFFF), 0x5A) << c.name;
    EXPECT_EQ(platform::ReadRealByte(pc, c.segment, static_cast<uint16_t>(rest - 1)), 0x5A)
        << c.name << ": the run goes on at offset 0 of the same segment";
    EXPECT_EQ(platform::ReadRealByte(pc, c.segment, rest), 0) << c.name;
    uint8_t back[32];
    platform::CopyFromReal(pc, back, c.segment, c.offset, 32);
    EXPECT_EQ(std::count(back, back + 32, 0x5A), 32) << c.name;
  }
  Machine pc(platform::MachineConfig{});
  platform::WriteRealWord(pc, 0x2000, 0xFFFF, 0x1234);
  EXPECT_EQ(platform::ReadRealByte(pc, 0x2000, 0xFFFF), 0x34);
  EXPECT_EQ(platform::ReadRealByte(pc, 0x2000, 0x0000), 0x12);
  EXPECT_EQ(platform::ReadRealWord(pc, 0x2000, 0xFFFF), 0x1234);
}

TEST(RealMemory, ACardThatCannotBeBuiltIsRefusedAtPowerOn) {
  platform::MachineConfig config;
  config.adapter.memory_kb = 256;  // too small for the svga card's modes
  EXPECT_THROW(Machine pc(config), std::invalid_argument);
}

}  // namespace
