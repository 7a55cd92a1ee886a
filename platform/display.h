// Displays: where the adapter's screen is shown. A display reads the adapter (video memory, the
// DAC, the layout) and never changes it. The layer refreshes it when the program waits (reads the
// keyboard, the tick count or standard input) and the screen changed since the last refresh, at
// most 60 times a second.
#pragma once

#include <cstdint>
#include <memory>

namespace platform {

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
  // Lets the display handle its own events (a window's keys, its closing).
  virtual void PumpEvents(Machine& pc) { (void)pc; }

  // Pacing, kept by the layer: the screen generation shown last and when (CLOCK_MONOTONIC).
  uint64_t shown_generation = 0;
  int64_t refreshed_ns = 0;
  bool refreshed_once = false;
};

// The shortest time between two refreshes: 1/60 s.
inline constexpr int64_t kRefreshIntervalNs = 1000000000 / 60;

std::unique_ptr<Display> MakeDisplay(DisplayKind kind);

// The program starts to wait, or goes on waiting: a snapshot when the graphics screen changed
// since the last look (platform/snapshot.h), then the display's events, and a refresh when the
// screen changed and the last refresh is at least kRefreshIntervalNs ago.
void ScreenAtWait(Machine& pc);

}  // namespace platform
