// The display's pacing at waits: a refresh when the screen changed, none without a change, and
// none sooner than 1/60 s after the last one (the pending change is shown at a later wait).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "platform/pc/bios_keyboard.h"
#include "platform/pc/bios_timer.h"
#include "platform/pc/bios_video.h"
#include "platform/display/display.h"
#include "platform/pc/machine.h"
#include "platform/pc/real_memory.h"

namespace {

class CountingDisplay final : public platform::Display {
 public:
  explicit CountingDisplay(int* refreshes, int* pumps) : refreshes_(refreshes), pumps_(pumps) {}
  void Refresh(const platform::ScreenView&) override { ++*refreshes_; }
  void PumpEvents() override { ++*pumps_; }

 private:
  int* refreshes_;
  int* pumps_;
};

TEST(Display, RefreshedAtWaitsAfterAChangeAtMost60TimesASecond) {
  platform::Machine pc(platform::MachineConfig{});
  int refreshes = 0, pumps = 0;
  pc.display = std::make_unique<CountingDisplay>(&refreshes, &pumps);
  platform::Display& display = *pc.display;
  uint16_t word = 0;

  platform::SetBiosVideoMode(pc, 0x13);
  platform::ReadTickCount(pc);
  EXPECT_EQ(refreshes, 1) << "the first change is shown";
  platform::CheckKeystroke(pc, &word);
  EXPECT_EQ(refreshes, 1) << "no change, no refresh";
  EXPECT_EQ(pumps, 2) << "every wait lets the display handle its events";

  // As if the last refresh were just now: the change waits for a later wait.
  display.refreshed_ns = INT64_MAX / 2;
  platform::WriteRealByte(pc, 0xA000, 0, 1);
  platform::ReadTickCount(pc);
  EXPECT_EQ(refreshes, 1) << "too soon after the last refresh";
  display.refreshed_ns = 0;  // long ago
  platform::ReadKeystroke(pc);
  EXPECT_EQ(refreshes, 2) << "the pending change is shown at the next wait";
}

}  // namespace
