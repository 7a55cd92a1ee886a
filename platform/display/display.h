// Displays: where the screen is shown. A display sees the screen through a view the PC fills
// (platform/display/screen_view.h) and hands what the user does to the PC's input interface
// (platform/display/display_input.h); it never changes the PC. The PC refreshes it when the
// program looks at the keyboard or waits (reads the keyboard, the tick count or standard input)
// and the screen changed since the last refresh, at most 60 times a second; a refresh held back
// by that pace is made at its deadline, in the wait's sleep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/display/display_input.h"
#include "platform/display/screen_view.h"

namespace platform {

// The host's monotonic clock (CLOCK_MONOTONIC) in nanoseconds: the time of the timer's count and
// of the displays' deadlines.
int64_t MonotonicNs();

enum class DisplayKind : uint8_t {
  kNone,      // nothing is shown
  kTerminal,  // the terminal the program runs in
  kWindow,    // a window of the graphical session
};

class Display {
 public:
  virtual ~Display() = default;
  // Shows the screen as it stands.
  virtual void Refresh(const ScreenView& screen) = 0;
  // Lets the display handle its own events (a window's keys, its closing, a terminal's resize),
  // handing the user's to the input interface.
  virtual void PumpEvents() {}
  // True when what the program writes to the console goes into the PC's text screen (the window
  // is the console): the PC's teletype writes it there before ConsoleWrite.
  virtual bool ShowsConsoleText() const { return false; }
  // The program writes count bytes to a console handle (a DOS write to the terminal, or the video
  // BIOS moving the terminal's cursor, with count 0). True when the display took them; false
  // when they go on to the host descriptor fd.
  virtual bool ConsoleWrite(const ScreenView& screen, int fd, const uint8_t* bytes, size_t count) {
    (void)screen, (void)fd, (void)bytes, (void)count;
    return false;
  }
  // The machine ends (any way but a signal): the display gives back what it changed.
  virtual void Finish(const ScreenView& screen) { (void)screen; }
  // True while the display is a key source of its own (the window).
  virtual bool DeliversKeys() const { return false; }
  // Sleeps until deadline_ns (CLOCK_MONOTONIC), handling the display's events meanwhile (the
  // window's keys, its closing). The default sleeps without waking.
  virtual void SleepUntil(int64_t deadline_ns);

  // Pacing, kept by the PC: the screen generation shown last and when (CLOCK_MONOTONIC).
  uint64_t shown_generation = 0;
  int64_t refreshed_ns = 0;
  bool refreshed_once = false;
};

// The shortest time between two refreshes: 1/60 s.
inline constexpr int64_t kRefreshIntervalNs = 1000000000 / 60;

// The display of the kind, on the terminal out_fd (standard output) or the desktop, handing the
// user's input to input; a window opens full screen when fullscreen is set (other displays have
// no such choice). Null with *error set when it cannot be had (no window can be opened, or the
// build has no window display).
std::unique_ptr<Display> MakeDisplay(DisplayKind kind, bool fullscreen, int out_fd,
                                     DisplayInput& input, std::string* error);

// Whether this build has the window display (SDL2 was found when it was built).
bool WindowDisplayBuilt();

// The display TORV_DISPLAY names when it is unset: the window when it is built and a graphical
// session is present (graphical_session), else the terminal when standard output is one, else none.
DisplayKind DefaultDisplay(bool graphical_session, bool stdout_is_terminal);

// Reads "window", "terminal" or "none"; false for any other text.
bool ParseDisplayKind(const char* text, DisplayKind* kind);

}  // namespace platform
