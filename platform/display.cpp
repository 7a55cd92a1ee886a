/*
 * Decides at each wait of the program whether the display must be redrawn, comparing screen
 * generations and the time since the last refresh. The pacing state lives in the Display object
 * itself.
 */
#include "platform/display.h"

#include <time.h>

#include "platform/display_none.h"
#include "platform/machine.h"
#include "platform/snapshot.h"
#include "platform/video_adapter.h"

namespace platform {

namespace {

int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

}  // namespace

std::unique_ptr<Display> MakeDisplay(DisplayKind kind) {
  switch (kind) {
    case DisplayKind::kNone:
    case DisplayKind::kTerminal:  // refused by the settings until the terminal display is built
    case DisplayKind::kWindow:    // likewise
      break;
  }
  // Every kind ends here, so the result is never null.
  return std::make_unique<NoDisplay>();
}

void ScreenAtWait(Machine& pc) {
  // Runs before the display check, so snapshots work without a display.
  SnapshotAtWait(pc);
  if (!pc.display) return;
  Display& display = *pc.display;
  display.PumpEvents(pc);
  const uint64_t generation = ScreenGeneration(pc);
  if (display.refreshed_once && display.shown_generation == generation) return;
  const int64_t now = MonotonicNs();
  // Nothing is recorded when a refresh is held back, so the generation still differs and the next
  // wait tries again.
  if (display.refreshed_once && now - display.refreshed_ns < kRefreshIntervalNs) return;
  display.Refresh(pc);
  display.shown_generation = generation;
  display.refreshed_ns = now;
  display.refreshed_once = true;
}

}  // namespace platform
