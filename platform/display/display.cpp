#include "platform/display/display.h"

#include <errno.h>
#include <time.h>

#include <string>

#include "platform/display/display_none.h"
#include "platform/display/display_terminal.h"
#if TORV_WINDOW_DISPLAY
#include "platform/display/display_window.h"
#endif
#include "platform/pc/machine.h"
#include "platform/display/snapshot.h"
#include "platform/pc/video_adapter.h"

namespace platform {

int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

void Display::SleepUntil(Machine& pc, int64_t deadline_ns) {
  (void)pc;
  const timespec wake{static_cast<time_t>(deadline_ns / 1000000000),
                      static_cast<long>(deadline_ns % 1000000000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
  }
}

bool WindowDisplayBuilt() {
#if TORV_WINDOW_DISPLAY
  return true;
#else
  return false;
#endif
}

DisplayKind DefaultDisplay(bool graphical_session, bool stdout_is_terminal) {
  if (WindowDisplayBuilt() && graphical_session) return DisplayKind::kWindow;
  if (stdout_is_terminal) return DisplayKind::kTerminal;
  return DisplayKind::kNone;
}

bool ParseDisplayKind(const char* text, DisplayKind* kind) {
  const std::string name = text;
  if (name == "none") {
    *kind = DisplayKind::kNone;
  } else if (name == "terminal") {
    *kind = DisplayKind::kTerminal;
  } else if (name == "window") {
    *kind = DisplayKind::kWindow;
  } else {
    return false;
  }
  return true;
}

std::unique_ptr<Display> MakeDisplay(Machine& pc, DisplayKind kind, std::string* error) {
  switch (kind) {
    case DisplayKind::kNone:
      break;
    case DisplayKind::kTerminal:
      return std::make_unique<TerminalDisplay>(pc.config.stdout_fd);
    case DisplayKind::kWindow:
#if TORV_WINDOW_DISPLAY
      return MakeWindowDisplay(pc, error);
#else
      *error = "this build of torv has no window display (SDL2 was missing when it was built)";
      return nullptr;
#endif
  }
  return std::make_unique<NoDisplay>();
}

void ScreenAtWait(Machine& pc) {
  SnapshotAtWait(pc);
  if (!pc.display) return;
  Display& display = *pc.display;
  display.PumpEvents(pc);
  const uint64_t generation = ScreenGeneration(pc);
  if (display.refreshed_once && display.shown_generation == generation) return;
  const int64_t now = MonotonicNs();
  if (display.refreshed_once && now - display.refreshed_ns < kRefreshIntervalNs) return;
  display.Refresh(pc);
  display.shown_generation = generation;
  display.refreshed_ns = now;
  display.refreshed_once = true;
}

}  // namespace platform
