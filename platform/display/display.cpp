/*
 * Chooses and builds the display, and supplies the monotonic clock and the default sleep that
 * displays share. The window display is compiled in only when TORV_WINDOW_DISPLAY is set, and the
 * choice of a default takes that into account.
 */
#include "platform/display/display.h"

#include <errno.h>
#include <time.h>

#include <string>

#include "platform/display/display_none.h"
#include "platform/display/display_terminal.h"
#if TORV_WINDOW_DISPLAY
#include "platform/display/display_window.h"
#endif

namespace platform {

int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

// The deadline is absolute, so a sleep cut short by a signal resumes without growing longer, and a
// deadline already past returns at once. 2500000000 splits into 2 s and 500000000 ns.
void Display::SleepUntil(int64_t deadline_ns) {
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

// The match is exact and case-sensitive; on false *kind is left untouched. text must not be null,
// as a std::string is built from it.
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

std::unique_ptr<Display> MakeDisplay(DisplayKind kind, bool fullscreen, int out_fd,
                                     DisplayInput& input, std::string* error) {
  switch (kind) {
    case DisplayKind::kNone:
      // Leaves the switch for the NoDisplay at the end; error is not touched on this path.
      break;
    case DisplayKind::kTerminal:
      return std::make_unique<TerminalDisplay>(out_fd, input);
    case DisplayKind::kWindow:
#if TORV_WINDOW_DISPLAY
      return MakeWindowDisplay(input, fullscreen, error);
#else
      (void)fullscreen;
      *error = "this build of torv has no window display (SDL2 was missing when it was built)";
      return nullptr;
#endif
  }
  return std::make_unique<NoDisplay>();
}

}  // namespace platform
