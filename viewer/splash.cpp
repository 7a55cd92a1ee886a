#include "viewer/splash.h"

#include <array>
#include <cstddef>

#include "graphics/font_renderer.h"
#include "graphics/fonts/fonts.h"
#include "graphics/graphics.h"
#include "graphics/palette.h"
#include "graphics/scanline_writer.h"
#include "graphics/vesa_modes.h"
#include "platform/pc/dos_files.h"
#include "runtime/files/fatal_exit.h"
#include "runtime/files/units.h"
#include "runtime/runtime.h"
#include "viewer/slide_show.h"
#include "viewer/viewer.h"

namespace viewer {

namespace {

inline constexpr uint16_t kFrameColour = 1;
inline constexpr uint16_t kInteriorColour = 0;
inline constexpr uint16_t kTextFieldWidth = 2048;

// The four splash colours as PALETTE holds them, blue, green, red per entry.
inline constexpr uint16_t kSplashColours = 4;
inline constexpr uint16_t kSplashPaletteBytes = kSplashColours * 3;
inline constexpr std::array<uint8_t, kSplashPaletteBytes> kSplashPalette = {
    0x00, 0x00, 0x00,  // 0 black: interior, text background
    0xFF, 0x80, 0x80,  // 1 light blue: frame, third line
    0x80, 0x80, 0xFF,  // 2 light red: fourth line
    0x80, 0xFF, 0x80,  // 3 light green: first and second lines
};

// A run of count pixels of one colour from (x, y), cut to the screen of the mode in effect: the
// writer does not clip, and a mode narrower or lower than the box would put it off the screen.
void FillClipped(graphics::Graphics& g, const ViewerState& v, int32_t x, int32_t y, uint16_t colour,
                 int32_t count) {
  if (y < 0 || y >= v.MODE_HEIGHT) return;
  int32_t end = x + count;
  if (x < 0) x = 0;
  if (end > v.MODE_WIDTH) end = v.MODE_WIDTH;
  if (end <= x) return;
  graphics::FillPixelRow(g, static_cast<uint16_t>(x), static_cast<uint16_t>(y), colour,
                         static_cast<uint16_t>(end - x));
}

void FramePixel(graphics::Graphics& g, const ViewerState& v, int32_t x, int32_t y) {
  static constexpr uint8_t kFrame[1] = {kFrameColour};
  if (x < 0 || x >= v.MODE_WIDTH || y < 0 || y >= v.MODE_HEIGHT) return;
  graphics::PutPixelRow(g, static_cast<uint16_t>(x), static_cast<uint16_t>(y), kFrame, 1);
}

template <uint16_t N>
void DrawLine(graphics::Graphics& g, const CountedLine<N>& line, int32_t y, uint16_t colour) {
  if (y < 0) return;  // above a screen lower than the box
  uint16_t x = 0;
  graphics::DrawText(g, line.text(), &x, static_cast<uint16_t>(y), colour, kInteriorColour,
                     kTextFieldWidth);
}

}  // namespace

void EndShow(runtime::Runtime& rt, graphics::Graphics& g, ViewerState& v) {
  if (runtime::OPEN(rt, kMarkerUnit, kNoSplashMarker, platform::access_mode::kRead, 0,
                    static_cast<uint8_t>(runtime::OpenType::kExisting),
                    runtime::OwnLabels()) == runtime::IoCode::kOk) {
    graphics::SetVideoMode(g, kTextMode);
    runtime::ProgramEnd(rt);
  }
  // Any failure to open the marker, whatever its cause, means the splash.
  ShowSplash(rt, g, v);
}

void ShowSplash(runtime::Runtime& rt, graphics::Graphics& g, ViewerState& v) {
  for (size_t i = 0; i < kSplashPalette.size(); ++i) v.PALETTE[i] = kSplashPalette[i];

  // After the text report the splash needs a graphics mode again: entry 1's. Otherwise it is
  // drawn over the last picture, which stays visible around the box.
  if (v.CUR_MODE == kTextMode) {
    const VideoMode& first = v.ModeList.entries[0];
    v.CUR_MODE = graphics::SetVideoMode(g, first.mode);
    v.MODE_WIDTH = first.width;
    v.MODE_HEIGHT = first.height;
  }
  graphics::LoadPalette(g, v.PALETTE.data(), 0, kSplashColours, graphics::kOrderBgr);
  graphics::SetFont(g, graphics::kLargeFont);

  const int32_t cx = v.MODE_WIDTH / 2;
  const int32_t cy = v.MODE_HEIGHT / 2;
  const int32_t left = cx - kBoxHalfWidth;
  const int32_t right = cx + kBoxHalfWidth - 1;
  const int32_t top = cy - kBoxHalfHeight;
  const int32_t bottom = cy + kBoxHalfHeight - 1;
  FillClipped(g, v, left, top, kFrameColour, 2 * kBoxHalfWidth);
  for (int32_t y = top + 1; y < bottom; ++y) {
    FramePixel(g, v, left, y);
    FillClipped(g, v, left + 1, y, kInteriorColour, 2 * kBoxHalfWidth - 2);
    FramePixel(g, v, right, y);
  }
  FillClipped(g, v, left, bottom, kFrameColour, 2 * kBoxHalfWidth);

  // Lines 19 rows apart in cells 20 rows high: each later line draws over the row it shares
  // with the one above.
  DrawLine(g, kSplashLine1, cy - 38, 3);
  DrawLine(g, kSplashLine2, cy - 19, 3);
  DrawLine(g, kSplashLine3, cy, 1);
  DrawLine(g, kSplashLine4, cy + 19, 2);

  // Any key ends the wait; which one is not examined.
  WaitDelay(rt, v, kSplashDelayCs);
  graphics::SetVideoMode(g, kTextMode);
  runtime::ProgramEnd(rt);
}

}  // namespace viewer
