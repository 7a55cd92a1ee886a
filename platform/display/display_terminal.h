// The `terminal` display: the terminal the program runs in. Text modes are the terminal itself:
// what the program writes to the console goes straight through, and the video BIOS moves the
// terminal's cursor. A graphics mode shows on the alternate screen with the cursor hidden: the
// picture scaled to fit with square pixels, two pixels a cell as upper-half blocks in 24-bit
// colour, or at full resolution through the kitty graphics protocol or sixel where the terminal
// answers the query for them (sent once, when the first graphics mode shows, waiting at most
// kGraphicsQueryMs for the answer), scaled the same way to the terminal's pixels (when it gives
// their number) and centred on black. Between refreshes only changed cells are rewritten; a resize
// (SIGWINCH) redraws. The first text written after a graphics mode leaves the alternate screen and
// clears the terminal, as the mode set cleared the PC's screen; the terminal's screen, cursor and
// colours come back on every way out (platform/display/terminal.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/display/display_input.h"
#include "platform/display/screen_view.h"
#include "platform/display/snapshot.h"
#include "platform/display/terminal_picture.h"

namespace platform {

inline constexpr int kGraphicsQueryMs = 100;

class TerminalDisplay final : public Display {
 public:
  // Shows on the terminal out_fd (standard output); the answer to the graphics query is read from
  // input's key terminal, which gets back whatever else was typed meanwhile.
  TerminalDisplay(int out_fd, DisplayInput& input);
  ~TerminalDisplay() override;

  void Refresh(const ScreenView& screen) override;
  void PumpEvents() override;
  bool ConsoleWrite(const ScreenView& screen, int fd, const uint8_t* bytes, size_t count) override;
  // Ending in a text mode after a picture leaves the terminal cleared, as the mode set left the
  // PC's screen; ending in a graphics mode gives back the terminal's screen as it was.
  void Finish(const ScreenView& screen) override;

 private:
  void EnterPicture();
  void LeavePicture(bool clear);
  void QueryGraphics();
  void MeasureTerminal();
  // Draws the picture held in rgb_; all of it when full, else what changed.
  void Draw(bool full);
  void Flush();

  int out_fd_ = -1;
  DisplayInput& input_;
  bool in_picture_ = false;
  bool queried_ = false;
  GraphicsSupport support_ = GraphicsSupport::kHalfBlocks;
  int columns_ = 80;
  int rows_ = 24;
  int pixel_width_ = 0;   // the terminal's text area in pixels, 0 when it does not say
  int pixel_height_ = 0;
  HalfBlockScreen half_blocks_;
  ScreenPicture capture_;
  std::vector<uint8_t> rgb_;  // the picture to show, width_ x height_ RGB
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> shown_rgb_;  // what a graphics protocol last showed, to skip repeats
  std::vector<uint8_t> scaled_;     // the picture as a graphics protocol sends it
  std::string out_;
};

}  // namespace platform
