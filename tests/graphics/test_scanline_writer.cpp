// The banked scan-line writer against the virtual adapter: the window arithmetic of runs that
// cross a window's end, pixels that straddle it, transparency, and every writer across window
// sizes and granularities, each checked in video memory against a model of what it should hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "graphics/mode_info.h"
#include "graphics/palette.h"
#include "graphics/scanline_writer.h"
#include "graphics/vesa_modes.h"
#include "platform/pc/vesa_bios.h"
#include "tests/support/graphics_pc.h"

namespace {

using graphics::FillPixelRow;
using graphics::PutByteRow;
using graphics::PutColorRow;
using graphics::PutPixelRow;
using graphics::SetTransparentIndex;
using graphics::SetVideoMode;
using Card = platform::AdapterDescription;
using torv_test::CustomCard;
using torv_test::Mode;
using torv_test::WindowPositions;
using torv_test::GraphicsPc;
using torv_test::PaintedByte;

namespace mi = platform::mode_info;

constexpr uint16_t kWidth = 640;
constexpr uint16_t kHeight = 480;
constexpr uint32_t kLongest = 65535;  // the longest run a count can give

// The test palette: entry i is red i, green 255 - i, blue 37 i (mod 256).
std::array<uint8_t, 768> TestPalette() {
  std::array<uint8_t, 768> rgb{};
  for (int i = 0; i < 256; ++i) {
    rgb[3 * i] = static_cast<uint8_t>(i);
    rgb[3 * i + 1] = static_cast<uint8_t>(255 - i);
    rgb[3 * i + 2] = static_cast<uint8_t>(37 * i);
  }
  return rgb;
}

// The bytes of a pixel of colour (red, green, blue) in the card's layout for bits per pixel:
// 5-5-5 and 5-6-5 low byte first, 24 and 32 bits blue, green, red (and a zero byte).
std::vector<uint8_t> PixelOf(uint8_t bits, uint8_t red, uint8_t green, uint8_t blue) {
  switch (bits) {
    case 15: {
      const int v = (red >> 3) << 10 | (green >> 3) << 5 | blue >> 3;
      return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    }
    case 16: {
      const int v = (red >> 3) << 11 | (green >> 2) << 5 | blue >> 3;
      return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    }
    case 24:
      return {blue, green, red};
    case 32:
      return {blue, green, red, 0};
    default:
      return {};
  }
}

// What video memory should hold: the painted bytes, changed as each writer should change them.
struct Model {
  uint8_t bits = 8;
  uint32_t scan_line = 0;
  uint32_t pixel_bytes = 1;
  std::vector<uint8_t> bytes;
  std::array<uint8_t, 768> palette = TestPalette();

  Model(uint8_t bits_per_pixel, uint32_t scan_line_bytes, uint32_t size)
      : bits(bits_per_pixel), scan_line(scan_line_bytes),
        pixel_bytes((bits_per_pixel + 7u) / 8u), bytes(size) {
    for (uint32_t a = 0; a < size; ++a) bytes[a] = PaintedByte(a);
  }
  uint32_t Address(uint16_t x, uint16_t y) const { return y * scan_line + x * pixel_bytes; }
  void Put(uint32_t address, const std::vector<uint8_t>& pixel) {
    for (uint32_t k = 0; k < pixel.size(); ++k) bytes[address + k] = pixel[k];
  }
  std::vector<uint8_t> Indexed(uint8_t index) const {
    if (bits == 8) return {index};
    return PixelOf(bits, palette[3 * index], palette[3 * index + 1], palette[3 * index + 2]);
  }
  void ByteRow(uint16_t x, uint16_t y, const uint8_t* src, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) bytes[Address(x, y) + i] = src[i];
  }
  void PixelRow(uint16_t x, uint16_t y, const uint8_t* src, uint32_t count, uint16_t skip) {
    for (uint32_t i = 0; i < count; ++i) {
      if (src[i] != skip) Put(Address(x, y) + i * pixel_bytes, Indexed(src[i]));
    }
  }
  void Fill(uint16_t x, uint16_t y, uint8_t index, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) Put(Address(x, y) + i * pixel_bytes, Indexed(index));
  }
  void ColorRow(uint16_t x, uint16_t y, const uint8_t* bgr, uint32_t count) {
    if (bits == 8) return;
    for (uint32_t i = 0; i < count; ++i, bgr += 3) {
      Put(Address(x, y) + i * pixel_bytes, PixelOf(bits, bgr[2], bgr[1], bgr[0]));
    }
  }
};

// The first address where video memory and the model differ in [from, to), or -1.
int64_t FirstDifference(GraphicsPc& pc, const Model& model, uint32_t from, uint32_t to) {
  const std::vector<uint8_t> have = pc.Video(from, to - from);
  for (uint32_t a = from; a < to; ++a) {
    if (have[a - from] != model.bytes[a]) return a;
  }
  return -1;
}

std::string DifferenceAt(GraphicsPc& pc, const Model& model, int64_t address) {
  if (address < 0) return "none";
  const auto a = static_cast<uint32_t>(address);
  return "at byte " + std::to_string(a) + ": have " +
         std::to_string(pc.Video(a, 1)[0]) + ", want " + std::to_string(model.bytes[a]);
}

// A machine in mode with the test palette loaded and the first size bytes of video memory painted.
struct Screen {
  GraphicsPc pc;
  Model model;
  Screen(const Card& card, uint16_t mode, uint8_t bits, uint32_t scan_line)
      : pc(card), model(bits, scan_line, scan_line * kHeight) {
    EXPECT_EQ(SetVideoMode(pc.g, mode), mode);
    const std::array<uint8_t, 768> rgb = TestPalette();
    graphics::LoadPalette(pc.g, rgb.data(), 0, 256, graphics::kOrderRgb);
    pc.PaintVideo(scan_line * kHeight);
  }
  uint32_t Size() const { return static_cast<uint32_t>(model.bytes.size()); }
  int64_t Difference() { return FirstDifference(pc, model, 0, Size()); }
};

// Indices 1, 2, 3, ... (255 wraps to 1), so that no index is 0 unless a case puts one there.
std::vector<uint8_t> Indices(uint32_t count) {
  std::vector<uint8_t> v(count);
  for (uint32_t i = 0; i < count; ++i) v[i] = static_cast<uint8_t>(i % 255 + 1);
  return v;
}

TEST(ScanlineWriter, RowCrossingTheFirstWindowEndAndTheNextRowInTheSameWindow) {
  Screen s(platform::SvgaAdapter(), 0x101, 8, kWidth);
  const std::vector<uint8_t> row = Indices(kWidth);
  // Row 102 starts at 65,280: 256 pixels at the end of position 0, 384 at the start of position 1.
  PutByteRow(s.pc.g, 0, 102, row.data(), kWidth);
  s.model.ByteRow(0, 102, row.data(), kWidth);
  EXPECT_EQ(s.pc.g.screen.window_start, 65536u);
  EXPECT_EQ(s.pc.Windows(), (WindowPositions{1, 1}));
  PutByteRow(s.pc.g, 0, 103, row.data(), kWidth);
  s.model.ByteRow(0, 103, row.data(), kWidth);
  EXPECT_EQ(s.pc.g.screen.window_start, 65536u);
  const int64_t diff = s.Difference();
  EXPECT_EQ(diff, -1) << DifferenceAt(s.pc, s.model, diff);

  // The writer trusts its own window start: with the windows moved behind its back to
  // position 3, row 104 (wholly in position 1) makes no window call, so the windows stay at 3
  // and the row lands 2 windows further on.
  s.pc.MoveWindows(3);
  PutByteRow(s.pc.g, 0, 104, row.data(), kWidth);
  EXPECT_EQ(s.pc.Windows(), (WindowPositions{3, 3}));
  EXPECT_EQ(s.pc.Video(104 * kWidth + 2 * 65536, kWidth), row);
}

TEST(ScanlineWriter, StraddlingThreeBytePixels) {
  // 640 x 480 x 24: 1920-byte scan lines, so row 34 starts at 65,280 and the pixel at x = 85
  // occupies bytes 65,535 to 65,537, across the end of window position 0.
  struct Case {
    const char* name;
    uint16_t first_x;
    uint16_t count;
    bool transparent_85;  // pixel 85's index is the transparent index
    uint16_t want_position;  // of windows A and B afterwards
  };
  const Case cases[] = {
      {"in the middle of the run", 80, 10, false, 1},
      // The split pixel is finished in the next window although no whole pixel is left.
      {"as the last pixel of the run", 80, 6, false, 1},
      {"as the first pixel of the run", 85, 4, false, 1},
      {"ending inside the next window", 80, 40, false, 1},
      {"transparent, in the middle", 80, 10, true, 1},
      // Nothing of the run is left after the skipped straddler, so the window stays.
      {"transparent, as the last pixel", 80, 6, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s(platform::SvgaAdapter(), 0x112, 24, 1920);
    std::vector<uint8_t> row = Indices(c.count);
    uint16_t skip = 65535;
    if (c.transparent_85) {
      skip = 200;
      row[85 - c.first_x] = 200;
      SetTransparentIndex(s.pc.g, skip);
    }
    PutPixelRow(s.pc.g, c.first_x, 34, row.data(), c.count);
    s.model.PixelRow(c.first_x, 34, row.data(), c.count, skip);
    EXPECT_EQ(s.pc.Windows(), (WindowPositions{c.want_position, c.want_position}));
    EXPECT_EQ(s.pc.g.screen.window_start, c.want_position * 65536u);

    const std::vector<uint8_t> have = s.pc.Video(65535, 4);
    const std::vector<uint8_t> px85 = s.model.Indexed(row[85 - c.first_x]);
    if (c.transparent_85) {
      EXPECT_EQ(have[0], PaintedByte(65535));
      EXPECT_EQ(have[1], PaintedByte(65536));
      EXPECT_EQ(have[2], PaintedByte(65537));
    } else {
      EXPECT_EQ(have[0], px85[0]) << "byte 0 at offset 65,535 of position 0";
      EXPECT_EQ(have[1], px85[1]) << "byte 1 at offset 0 of position 1";
      EXPECT_EQ(have[2], px85[2]) << "byte 2 at offset 1 of position 1";
    }
    if (c.first_x + c.count > 86) {
      EXPECT_EQ(have[3], s.model.Indexed(row[86 - c.first_x])[0]) << "pixel 86 at offset 2";
    } else {
      EXPECT_EQ(have[3], PaintedByte(65538)) << "nothing after the last pixel";
    }
    const int64_t diff = s.Difference();
    EXPECT_EQ(diff, -1) << DifferenceAt(s.pc, s.model, diff);
  }
}

TEST(ScanlineWriter, ThreeByteFillOverThreeWindows) {
  // From row 30 (byte 57,600) 30,000 pixels: 90,000 bytes through positions 0, 1 and 2, with
  // straddling pixels at both window ends.
  Screen s(platform::SvgaAdapter(), 0x112, 24, 1920);
  FillPixelRow(s.pc.g, 0, 30, 77, 30000);
  s.model.Fill(0, 30, 77, 30000);
  EXPECT_EQ(s.pc.Windows(), (WindowPositions{2, 2}));
  EXPECT_EQ(s.pc.g.screen.window_start, 131072u);
  const int64_t diff = s.Difference();
  EXPECT_EQ(diff, -1) << DifferenceAt(s.pc, s.model, diff);
}

TEST(ScanlineWriter, SmallGranularityPutsTheWindowHalfAWindowBelowTheRun) {
  // A 64 KB window with 4 KB granularity; byte 200,000 is x = 320 of row 312 at 640 bytes a
  // line. The window starts at 200,000 - 32,768 rounded down to 4 KB: 163,840, not 196,608,
  // which leaves 29,376 bytes of room.
  struct Case {
    const char* name;
    uint32_t count;
    uint32_t want_start;
  };
  const Case cases[] = {
      {"a run that fills the room exactly", 29376, 163840},
      {"a run one byte longer moves the window once more", 29377, 196608},
      {"a run of no bytes still positions the window", 0, 163840},
  };
  const Card card = CustomCard({Mode(0x101, 640, 480, 8)}, 64, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s(card, 0x101, 8, kWidth);
    ASSERT_EQ(s.pc.g.screen.granularity_shift, 4);
    const std::vector<uint8_t> bytes = Indices(c.count);
    PutByteRow(s.pc.g, 320, 312, bytes.data(), static_cast<uint16_t>(c.count));
    s.model.ByteRow(320, 312, bytes.data(), c.count);
    EXPECT_EQ(s.pc.g.screen.window_start, c.want_start);
    const auto position = static_cast<uint16_t>(c.want_start / 4096);
    EXPECT_EQ(s.pc.Windows(), (WindowPositions{position, position}));
    const int64_t diff = s.Difference();
    EXPECT_EQ(diff, -1) << DifferenceAt(s.pc, s.model, diff);
  }
}

TEST(ScanlineWriter, Mode13NeedsNoWindowCall) {
  Screen s(platform::SvgaAdapter(), 0x13, 8, 320);
  const std::vector<uint8_t> row = Indices(320);
  for (uint16_t y = 0; y < 200; ++y) {
    PutByteRow(s.pc.g, 0, y, row.data(), 320);
    s.model.ByteRow(0, y, row.data(), 320);
  }
  EXPECT_EQ(s.pc.Windows(), (WindowPositions{0, 0}));
  EXPECT_EQ(s.pc.g.screen.window_start, 0u);
  EXPECT_EQ(FirstDifference(s.pc, s.model, 0, 64000), -1);

  // With the windows moved behind the writer's back, the whole screen again goes out with no
  // window call: the windows stay at 5 and the rows land through them, 5 windows on.
  s.pc.MoveWindows(5);
  for (uint16_t y = 0; y < 200; ++y) PutByteRow(s.pc.g, 0, y, row.data(), 320);
  EXPECT_EQ(s.pc.Windows(), (WindowPositions{5, 5}));
  EXPECT_EQ(s.pc.Video(5 * 65536 + 199 * 320, 320), row);
}

TEST(ScanlineWriter, TransparentIndexInOneByteModes) {
  struct Case {
    const char* name;
    uint16_t transparent;
    bool want_255_drawn;
    bool want_fill_255;  // FillPixelRow with index 255 draws
  };
  const Case cases[] = {
      {"256: every index drawn, 255 included", 256, true, true},
      {"65535: every index drawn", 65535, true, true},
      {"255: skipped by rows and fills", 255, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s(platform::SvgaAdapter(), 0x101, 8, kWidth);
    SetTransparentIndex(s.pc.g, c.transparent);
    const std::vector<uint8_t> row = {255, 1, 255, 0, 254, 255};
    PutPixelRow(s.pc.g, 10, 5, row.data(), static_cast<uint16_t>(row.size()));
    s.model.PixelRow(10, 5, row.data(), static_cast<uint32_t>(row.size()), c.transparent);
    FillPixelRow(s.pc.g, 100, 6, 255, 50);
    if (c.want_fill_255) s.model.Fill(100, 6, 255, 50);
    EXPECT_EQ(s.pc.Video(5 * kWidth + 10, 1)[0] == 255, c.want_255_drawn);
    const int64_t diff = s.Difference();
    EXPECT_EQ(diff, -1) << DifferenceAt(s.pc, s.model, diff);
  }
}

TEST(ScanlineWriter, FillOfTheTransparentIndexTouchesNothing) {
  struct Case {
    uint16_t mode;
    uint8_t bits;
    uint32_t scan_line;
  };
  const Case cases[] = {{0x101, 8, 640}, {0x111, 16, 1280}, {0x112, 24, 1920}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    Screen s(platform::SvgaAdapter(), c.mode, c.bits, c.scan_line);
    SetTransparentIndex(s.pc.g, 9);
    FillPixelRow(s.pc.g, 0, 400, 9, 640);
    EXPECT_EQ(s.pc.Windows(), (WindowPositions{0, 0})) << "not even the window moves";
    EXPECT_EQ(s.Difference(), -1);
  }
}

TEST(ScanlineWriter, ColorRowsByPixelSize) {
  // Blue 64, green 128, red 255 in every layout; and a second pixel, to see where it goes.
  const std::vector<uint8_t> bgr = {64, 128, 255, 1, 2, 3};
  struct Case {
    uint16_t mode;
    uint8_t bits;
    uint32_t scan_line;
    std::vector<uint8_t> want;  // bytes at the row's start
  };
  const Case cases[] = {
      {0x101, 8, 640, {PaintedByte(6400), PaintedByte(6401)}},  // nothing in 1-byte modes
      {0x110, 15, 1280, {0x08, 0x7E, 0x00, 0x00}},
      {0x111, 16, 1280, {0x08, 0xFC, 0x00, 0x00}},
      {0x112, 24, 1920, {64, 128, 255, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    Screen s(platform::SvgaAdapter(), c.mode, c.bits, c.scan_line);
    PutColorRow(s.pc.g, 0, 10, bgr.data(), 2);
    s.model.ColorRow(0, 10, bgr.data(), 2);
    EXPECT_EQ(s.pc.Video(10 * c.scan_line, static_cast<uint32_t>(c.want.size())), c.want);
    EXPECT_EQ(s.Difference(), -1);
  }
}

TEST(ScanlineWriter, NoWindowSegmentWritesNothing) {
  Screen s(platform::SvgaAdapter(), 0x101, 8, kWidth);
  graphics::SetModeWord(s.pc.g.screen, mi::kWinASegment, 0);
  const std::vector<uint8_t> row = Indices(kWidth);
  PutByteRow(s.pc.g, 0, 0, row.data(), kWidth);
  PutPixelRow(s.pc.g, 0, 1, row.data(), kWidth);
  FillPixelRow(s.pc.g, 0, 2, 5, kWidth);
  EXPECT_EQ(s.Difference(), -1);
}

// Mode information without a pixel size: its pixels are written as bytes, one after another.
TEST(ScanlineWriter, AModeWithoutAPixelSizeWritesBytes) {
  Screen s(platform::SvgaAdapter(), 0x101, 8, kWidth);
  graphics::SetModeByte(s.pc.g.screen, mi::kBitsPerPixel, 0);
  s.pc.g.screen.bytes_per_pixel = 0;
  const std::vector<uint8_t> row = Indices(3);
  PutPixelRow(s.pc.g, 10, 2, row.data(), 3);
  FillPixelRow(s.pc.g, 20, 2, 9, 2);
  s.model.ByteRow(10, 2, row.data(), 3);
  s.model.bytes[2 * kWidth + 20] = s.model.bytes[2 * kWidth + 21] = 9;
  const int64_t diff = s.Difference();
  EXPECT_EQ(diff, -1) << DifferenceAt(s.pc, s.model, diff);
}

TEST(ScanlineWriter, AWindowSmallerThanItsGranularityGetsNoByteOutsideIt) {
  // Mode information that no card gives: a 32 KB window stepping by 64 KB. Byte 50,000 then
  // lies past the window at every position, so nothing is written rather than a byte beyond
  // the window's last offset.
  Screen s(platform::SvgaAdapter(), 0x101, 8, kWidth);
  graphics::SetModeWord(s.pc.g.screen, mi::kWinSize, 32);
  s.pc.g.screen.last_window_offset = 32767;
  const std::vector<uint8_t> row = Indices(100);
  PutByteRow(s.pc.g, 80, 78, row.data(), 100);
  FillPixelRow(s.pc.g, 80, 78, 3, 100);
  EXPECT_EQ(s.pc.g.screen.window_start, 0u);
  EXPECT_EQ(s.Difference(), -1);
}

// Every writer across window layouts and pixel sizes, on runs chosen to cross window ends at
// odd places, checked byte for byte against the model, around each run and on the whole screen.
struct Layout {
  uint16_t window_kb;
  uint16_t granularity_kb;
};

void PrintTo(const Layout& layout, std::ostream* out) {
  *out << layout.window_kb << " KB window in steps of " << layout.granularity_kb << " KB";
}

class WriterAcrossLayouts : public ::testing::TestWithParam<Layout> {};

struct RunAt {
  uint16_t x;
  uint16_t y;
  uint32_t count;
};

std::vector<RunAt> Runs() {
  std::vector<RunAt> runs = {
      {0, 102, kWidth}, {600, 101, 100}, {80, 34, 10},  {85, 34, 1}, {1, 200, 3001},
      {639, 479, 1},    {0, 0, kLongest}, {0, 300, 0},  {333, 77, 4097},
  };
  uint32_t seed = 12345;
  for (int i = 0; i < 12; ++i) {
    seed = seed * 1103515245u + 12345u;
    const auto x = static_cast<uint16_t>((seed >> 8) % kWidth);
    seed = seed * 1103515245u + 12345u;
    const auto y = static_cast<uint16_t>((seed >> 8) % (kHeight - 20));
    seed = seed * 1103515245u + 12345u;
    runs.push_back({x, y, (seed >> 8) % 9000});
  }
  return runs;
}

TEST_P(WriterAcrossLayouts, EveryWriterMatchesTheModel) {
  struct Depth {
    uint16_t mode;
    uint8_t bits;
  };
  const Depth depths[] = {{0x101, 8}, {0x110, 15}, {0x111, 16}, {0x112, 24}, {0x120, 32}};
  const Card card = CustomCard({Mode(0x101, 640, 480, 8), Mode(0x110, 640, 480, 15),
                               Mode(0x111, 640, 480, 16), Mode(0x112, 640, 480, 24),
                               Mode(0x120, 640, 480, 32)},
                              GetParam().window_kb, GetParam().granularity_kb);
  const std::vector<uint8_t> indices = Indices(kLongest + 8);
  std::vector<uint8_t> bgr(3 * kLongest);
  for (uint32_t i = 0; i < bgr.size(); ++i) bgr[i] = static_cast<uint8_t>(i * 11 + 3);
  enum class Writer { kBytes, kPixels, kPixelsTransparent, kFill, kColors };
  const Writer writers[] = {Writer::kBytes, Writer::kPixels, Writer::kPixelsTransparent,
                            Writer::kFill, Writer::kColors};
  for (const Depth& d : depths) {
    const uint32_t pixel_bytes = (d.bits + 7u) / 8u;
    Screen s(card, d.mode, d.bits, kWidth * pixel_bytes);
    for (const Writer w : writers) {
      for (const RunAt& r : Runs()) {
        SCOPED_TRACE("bits " + std::to_string(d.bits) + ", writer " +
                     std::to_string(static_cast<int>(w)) + ", run at " + std::to_string(r.x) +
                     "," + std::to_string(r.y) + " of " + std::to_string(r.count));
        const auto count = static_cast<uint16_t>(r.count);
        uint32_t bytes = r.count * pixel_bytes;
        SetTransparentIndex(s.pc.g, w == Writer::kPixelsTransparent ? 7 : 65535);
        switch (w) {
          case Writer::kBytes:
            bytes = r.count;
            PutByteRow(s.pc.g, r.x, r.y, indices.data(), count);
            s.model.ByteRow(r.x, r.y, indices.data(), r.count);
            break;
          case Writer::kPixels:
            PutPixelRow(s.pc.g, r.x, r.y, indices.data() + 3, count);
            s.model.PixelRow(r.x, r.y, indices.data() + 3, r.count, 65535);
            break;
          case Writer::kPixelsTransparent:
            PutPixelRow(s.pc.g, r.x, r.y, indices.data() + 5, count);
            s.model.PixelRow(r.x, r.y, indices.data() + 5, r.count, 7);
            break;
          case Writer::kFill:
            FillPixelRow(s.pc.g, r.x, r.y, static_cast<uint16_t>(r.count % 256), count);
            s.model.Fill(r.x, r.y, static_cast<uint8_t>(r.count % 256), r.count);
            break;
          case Writer::kColors:
            PutColorRow(s.pc.g, r.x, r.y, bgr.data(), count);
            s.model.ColorRow(r.x, r.y, bgr.data(), r.count);
            break;
        }
        const uint32_t start = s.model.Address(r.x, r.y);
        const uint32_t from = start > 4096 ? start - 4096 : 0;
        const uint32_t to = std::min(start + bytes + 4096, s.Size());
        const int64_t diff = FirstDifference(s.pc, s.model, from, to);
        ASSERT_EQ(diff, -1) << DifferenceAt(s.pc, s.model, diff);
      }
    }
    const int64_t diff = s.Difference();
    EXPECT_EQ(diff, -1) << "bits " << int{d.bits} << ": " << DifferenceAt(s.pc, s.model, diff);
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, WriterAcrossLayouts,
                         ::testing::Values(Layout{64, 64}, Layout{64, 4}, Layout{64, 1},
                                           Layout{32, 32}, Layout{32, 8}, Layout{16, 16},
                                           Layout{8, 1}, Layout{4, 4}),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                           return "Window" + std::to_string(info.param.window_kb) + "KbStep" +
                                  std::to_string(info.param.granularity_kb) + "Kb";
                         });

}  // namespace
