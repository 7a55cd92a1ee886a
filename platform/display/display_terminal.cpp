#include "platform/display/display_terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <errno.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>

#include "platform/display/terminal.h"

namespace platform {

namespace {

// Set by SIGWINCH, read at the next pump: the terminal changed its size.
volatile sig_atomic_t g_resized = 0;

void OnResize(int) { g_resized = 1; }

struct ResizeHandler {
  struct sigaction old_action {};
  bool installed = false;
};
ResizeHandler g_resize_handler;

// Leaving a picture: colours reset, the cursor shown, the normal screen back.
constexpr char kLeavePicture[] = "\x1b[0m\x1b[?1049l\x1b[?25h";
// Entering one: the alternate screen, the cursor hidden, the colours reset, the screen cleared.
constexpr char kEnterPicture[] = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
// Text after a picture starts on a cleared screen at the top-left cell.
constexpr char kClearText[] = "\x1b[H\x1b[2J";
// Every kitty picture goes (they would stay over the text otherwise).
constexpr char kKittyDeleteAll[] = "\x1b_Ga=d,d=A,q=2\x1b\\";

int64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

TerminalDisplay::TerminalDisplay(int out_fd, DisplayInput& input) : out_fd_(out_fd), input_(input) {
  if (!g_resize_handler.installed) {
    struct sigaction action {};
    action.sa_handler = &OnResize;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    g_resize_handler.installed = sigaction(SIGWINCH, &action, &g_resize_handler.old_action) == 0;
  }
  g_resized = 0;
  MeasureTerminal();
  half_blocks_.SetPalette256(!TakesTrueColour(getenv("TERM"), getenv("COLORTERM")));
}

TerminalDisplay::~TerminalDisplay() {
  if (in_picture_) LeavePicture(false);
  if (g_resize_handler.installed) {
    sigaction(SIGWINCH, &g_resize_handler.old_action, nullptr);
    g_resize_handler.installed = false;
  }
}

void TerminalDisplay::MeasureTerminal() {
  winsize size{};
  if (ioctl(out_fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    columns_ = size.ws_col;
    rows_ = size.ws_row;
    pixel_width_ = size.ws_xpixel;
    pixel_height_ = size.ws_ypixel;
  }
}

void TerminalDisplay::QueryGraphics() {
  queried_ = true;
  // tmux and screen would show the query (as the pane's title) rather than answer it.
  if (InsideMultiplexer(getenv("TERM"), getenv("TMUX"))) return;
  // Only a terminal that is also the key source (in raw mode) can answer without its answer
  // showing up as typed text.
  const int in_fd = input_.KeyTerminal();
  if (in_fd < 0 || !isatty(in_fd)) return;
  WriteToTerminal(out_fd_, kGraphicsQuery, sizeof kGraphicsQuery - 1);
  std::string answer;
  const int64_t deadline = MonotonicMs() + kGraphicsQueryMs;
  for (;;) {
    const int64_t left = deadline - MonotonicMs();
    if (left <= 0) break;
    pollfd p{in_fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char bytes[256];
    const ssize_t n = read(in_fd, bytes, sizeof bytes);
    if (n <= 0) break;
    answer.append(bytes, static_cast<size_t>(n));
    input_.TerminalBytes(reinterpret_cast<const uint8_t*>(bytes), static_cast<size_t>(n));
    if (ParseQueryAnswer(answer).complete) break;
  }
  support_ = ParseQueryAnswer(answer).support;
}

void TerminalDisplay::EnterPicture() {
  if (!queried_) QueryGraphics();
  MeasureTerminal();
  out_.append(kEnterPicture);
  // From here on every way out gives the normal screen back.
  SetScreenRestore(out_fd_, kLeavePicture, static_cast<int>(sizeof kLeavePicture - 1));
  half_blocks_.Resize(columns_, rows_);
  shown_rgb_.clear();
  in_picture_ = true;
}

void TerminalDisplay::LeavePicture(bool clear) {
  if (support_ == GraphicsSupport::kKitty) out_.append(kKittyDeleteAll);
  out_.append(kLeavePicture);
  if (clear) out_.append(kClearText);
  Flush();
  SetScreenRestore(out_fd_, nullptr, 0);
  in_picture_ = false;
}

void TerminalDisplay::Flush() {
  const bool whole = WriteToTerminal(out_fd_, out_.data(), out_.size());
  out_.clear();
  if (!whole) {
    // What did not reach the terminal is not on it: the next refresh draws everything again.
    half_blocks_.Invalidate();
    shown_rgb_.clear();
  }
}

void TerminalDisplay::Draw(bool full) {
  const RgbPicture picture{width_, height_, rgb_.data()};
  if (support_ == GraphicsSupport::kHalfBlocks) {
    if (full) half_blocks_.Invalidate();
    half_blocks_.Render(picture, &out_);
    Flush();
    return;
  }
  if (!full && shown_rgb_ == rgb_) return;
  shown_rgb_ = rgb_;
  const bool kitty = support_ == GraphicsSupport::kKitty;
  if (pixel_width_ <= 0 || pixel_height_ <= 0) {
    // No pixel size: kitty stretches the picture over the cells it would take if they were
    // twice as tall as wide; sixel draws it at the top-left corner at its own size.
    if (kitty) {
      const Placement place = FitPicture(width_, height_, columns_, rows_ * 2);
      KittyPicture(picture, place.x + 1, place.y / 2 + 1, std::max(1, place.width),
                   std::max(1, place.height / 2), &out_);
    } else {
      if (full) out_.append("\x1b[2J");
      out_.append("\x1b[H");
      SixelPicture(picture, &out_);
    }
    Flush();
    return;
  }
  // The picture scaled to fit the text area's pixels with square pixels (sixel keeps the last
  // row free, so that the terminal never scrolls), centred on black as the half blocks are. Both
  // protocols start a picture at a cell's corner: the raster sent starts at the cell and has the
  // rest of the offset as black pixels.
  const int cell_w = std::max(1, pixel_width_ / columns_);
  const int cell_h = std::max(1, pixel_height_ / rows_);
  const int area_rows = kitty || rows_ < 2 ? rows_ : rows_ - 1;
  const Placement place = FitPicture(width_, height_, columns_ * cell_w, area_rows * cell_h);
  const int column = place.x / cell_w;
  const int row = place.y / cell_h;
  const Placement inside{place.x - column * cell_w, place.y - row * cell_h, place.width,
                         place.height};
  const int raster_w = inside.x + place.width;
  const int raster_h = inside.y + place.height;
  ScalePicture(picture, raster_w, raster_h, inside, &scaled_);
  const RgbPicture raster{raster_w, raster_h, scaled_.data()};
  // Black around the picture: the screen erased in a black background.
  if (full) out_.append("\x1b[0;48;2;0;0;0m\x1b[2J");
  if (kitty) {
    KittyPicture(raster, column + 1, row + 1, 0, 0, &out_);
  } else {
    AppendCursorMove(&out_, static_cast<unsigned>(row + 1), static_cast<unsigned>(column + 1));
    SixelPicture(raster, &out_);
  }
  Flush();
}

void TerminalDisplay::Refresh(const ScreenView& screen) {
  if (screen.format == PixelFormat::kText) return;  // the terminal is the text screen
  if (!in_picture_) EnterPicture();
  if (!CaptureScreen(screen, &capture_)) {
    // CGA and planar modes are not shown: a black screen of the mode's size.
    capture_.width = screen.width;
    capture_.height = screen.height;
    capture_.indexed = false;
    capture_.pixels.assign(size_t{capture_.width} * capture_.height * 3, 0);
  }
  PictureToRgb(capture_, &rgb_);
  const bool resized = width_ != capture_.width || height_ != capture_.height;
  width_ = capture_.width;
  height_ = capture_.height;
  Draw(resized);
}

void TerminalDisplay::PumpEvents() {
  if (!g_resized) return;
  g_resized = 0;
  MeasureTerminal();
  input_.Resized();
  if (!in_picture_) return;
  half_blocks_.Resize(columns_, rows_);
  out_.append("\x1b[0m\x1b[2J");
  if (!rgb_.empty()) Draw(true);
  Flush();
}

void TerminalDisplay::Finish(const ScreenView& screen) {
  if (in_picture_) LeavePicture(screen.format == PixelFormat::kText);
}

bool TerminalDisplay::ConsoleWrite(const ScreenView& screen, int fd, const uint8_t* bytes,
                                   size_t count) {
  (void)fd, (void)bytes, (void)count;
  // Text (or a cursor move) after a graphics mode: the mode set cleared the PC's screen, so the
  // terminal's is cleared too.
  if (in_picture_ && screen.format == PixelFormat::kText) {
    LeavePicture(true);
  }
  return false;
}

}  // namespace platform
