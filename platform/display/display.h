// Displays: where the adapter's screen is shown. A display reads the adapter (video memory, the
// DAC, the layout) and never changes it. The layer refreshes it when the program waits (reads the
// keyboard, the tick count or standard input) and the screen changed since the last refresh, at
// most 60 times a second.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// The host's monotonic clock (CLOCK_MONOTONIC) in nanoseconds: the time of the timer's count and
// of the displays' deadlines.
int64_t MonotonicNs();

struct Machine;

enum class DisplayKind : uint8_t {
  kNone,      // nothing is shown
  kTerminal,  // the terminal the program runs in
  kWindow,    // a window of the graphical session
};

class Display {
 public:
  virtual ~Display() = default;
  // Shows the screen as the adapter holds it now.
  virtual void Refresh(Machine& pc) = 0;
  // Lets the display handle its own events (a window's keys, its closing, a terminal's resize).
  virtual void PumpEvents(Machine& pc) { (void)pc; }
  // The program writes count bytes to a console handle (a DOS write to the terminal, or the video
  // BIOS moving the terminal's cursor, with count 0). True when the display took them (the
  // window's text screen); false when they go on to the host descriptor fd.
  virtual bool ConsoleWrite(Machine& pc, int fd, const uint8_t* bytes, size_t count) {
    (void)pc, (void)fd, (void)bytes, (void)count;
    return false;
  }
  // The machine ends (any way but a signal): the display gives back what it changed.
  virtual void Finish(Machine& pc) { (void)pc; }
  // True while the display is a key source of its own (the window).
  virtual bool DeliversKeys() const { return false; }
  // Sleeps until deadline_ns (CLOCK_MONOTONIC), handling the display's events meanwhile (the
  // window's keys, its closing). The default sleeps without waking.
  virtual void SleepUntil(Machine& pc, int64_t deadline_ns);

  // Pacing, kept by the layer: the screen generation shown last and when (CLOCK_MONOTONIC).
  uint64_t shown_generation = 0;
  int64_t refreshed_ns = 0;
  bool refreshed_once = false;
};

// The shortest time between two refreshes: 1/60 s.
inline constexpr int64_t kRefreshIntervalNs = 1000000000 / 60;

// The display of the kind, on the machine's terminal or desktop. Null with *error set when it
// cannot be had (no window can be opened, or the build has no window display).
std::unique_ptr<Display> MakeDisplay(Machine& pc, DisplayKind kind, std::string* error);

// Whether this build has the window display (SDL2 was found when it was built).
bool WindowDisplayBuilt();

// The display TORV_DISPLAY names when it is unset: the window when it is built and a graphical
// session is present (graphical_session), else the terminal when standard output is one, else none.
DisplayKind DefaultDisplay(bool graphical_session, bool stdout_is_terminal);

// Reads "window", "terminal" or "none"; false for any other text.
bool ParseDisplayKind(const char* text, DisplayKind* kind);

// The program starts to wait, or goes on waiting: a snapshot when the graphics screen changed
// since the last look (platform/display/snapshot.h), then the display's events, and a refresh when the
// screen changed and the last refresh is at least kRefreshIntervalNs ago.
void ScreenAtWait(Machine& pc);

}  // namespace platform
