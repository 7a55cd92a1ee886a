// Test support for the walker and the decoder in-process: a TestPc with a chosen card, the
// graphics record and the viewer's data, a picture opened as unit 1, and the screen read back
// from video memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "platform/pc/video_adapter.h"
#include "tests/support/gif_writer.h"
#include "tests/support/harness.h"
#include "viewer/gif/gif_walker.h"
#include "viewer/viewer.h"

namespace torv_test {

// The expected or actual contents of an 8-bit screen: one palette index a pixel.
struct Screen {
  uint16_t width = 0;
  uint16_t height = 0;
  std::vector<uint8_t> pixels;  // width x height, rows top to bottom

  Screen() = default;
  Screen(uint16_t w, uint16_t h, uint8_t fill = 0) : width(w), height(h), pixels(w * h, fill) {}
  uint8_t& At(uint16_t x, uint16_t y) { return pixels[static_cast<size_t>(y) * width + x]; }
  uint8_t At(uint16_t x, uint16_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  // Paints an image of w x h pixels (rows top to bottom) at (x, y), cut at the screen's edges.
  void Paint(uint16_t x, uint16_t y, uint16_t w, uint16_t h, const std::vector<uint8_t>& image);
};

// "" when equal, else the size difference or the first differing pixel and how many differ.
std::string CompareScreens(const Screen& have, const Screen& want);

class GifPc {
 public:
  explicit GifPc(const platform::AdapterDescription& card = platform::SvgaAdapter(),
                 const std::string& command_tail = "");

  TestPc test;
  graphics::Graphics g;
  std::unique_ptr<viewer::ViewerState> v;

  runtime::Runtime& rt() { return *test.rt; }

  // BuildModeList over the options in v.
  void BuildModes();
  // Writes the file, opens it as unit 1 (closing the one before) and names it in CUR_FILE.
  void Open(const std::string& name, const std::string& bytes);
  // Open, StartFile, then WalkBlocks until the end of the stream; the events in order.
  std::vector<viewer::StreamEvent> Walk(const std::string& bytes, const std::string& name = "T.GIF");

  // The screen of the mode in effect (8-bit modes), from video memory.
  Screen ScreenNow() const;
  // The DAC entry (6-bit values) of a palette index.
  Rgb Dac(uint8_t index) const;
};

// Pixels of a w x h image with every value given by f(x, y).
template <typename F>
std::vector<uint8_t> MakePixels(uint16_t w, uint16_t h, F f) {
  std::vector<uint8_t> out(static_cast<size_t>(w) * h);
  for (uint16_t y = 0; y < h; ++y) {
    for (uint16_t x = 0; x < w; ++x) out[static_cast<size_t>(y) * w + x] = f(x, y);
  }
  return out;
}

}  // namespace torv_test
