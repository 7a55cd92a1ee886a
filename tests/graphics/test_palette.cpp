// Palette loading into PaletteCopy and the DAC, and the colour tables of 2-, 3- and 4-byte modes.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/mode_info.h"
#include "graphics/palette.h"
#include "graphics/vesa_modes.h"
#include "platform/pc/bios_video.h"
#include "tests/support/graphics_pc.h"

namespace {

using graphics::LoadPalette;
using graphics::SetVideoMode;
using torv_test::GraphicsPc;

// Reads count entries back from the DAC as three bytes each, 6 bits a component, so a loaded 0xFF
// is expected here as 63. It goes through the BIOS layer rather than the library's own state,
// which makes it an independent check of LoadPalette.
std::vector<uint8_t> Dac(GraphicsPc& pc, uint16_t first, uint16_t count) {
  std::vector<uint8_t> rgb6(3u * count);
  platform::GetDacBlock(pc.pc, first, count, rgb6.data());
  return rgb6;
}

// The same block from PaletteCopy, which holds full 8-bit components in red, green, blue order.
// The range is not checked: first + count must stay within the array.
std::vector<uint8_t> Copy(const GraphicsPc& pc, uint16_t first, uint16_t count) {
  const auto* at = pc.g.palette.palette_copy.data() + 3 * first;
  return std::vector<uint8_t>(at, at + 3 * count);
}

// In 2-byte modes the table holds each entry's finished pixel value, low byte first, at byte 2 *
// index.
uint16_t Value16(const GraphicsPc& pc, uint16_t index) {
  const auto& t = pc.g.palette.color_tables;
  return static_cast<uint16_t>(t[2 * index] | t[2 * index + 1] << 8);
}

// Each load is checked in both places it lands: PaletteCopy keeps all 8 bits, the DAC gets each
// component shifted right by 2.
TEST(LoadPalette, KeepsTheEntriesAndLoadsTheirTopSixBitsIntoTheDac) {
  struct Case {
    const char* name;
    std::vector<uint8_t> entries;
    uint16_t first;
    uint8_t order;
    std::vector<uint8_t> want_copy;  // PaletteCopy from first on: red, green, blue
    std::vector<uint8_t> want_dac;   // the DAC from first on
  };
  const Case cases[] = {
      {"red, green, blue: the low 2 bits dropped", {0xFF, 0x80, 0x03}, 0, 0,
       {0xFF, 0x80, 0x03}, {63, 32, 0}},
      {"blue, green, red when the order flag is set", {0xFF, 0x80, 0x80}, 0, 1,
       {0x80, 0x80, 0xFF}, {32, 32, 63}},
      {"any order flag but 0 is blue, green, red", {0x01, 0x02, 0xFC}, 7, 0x80,
       {0xFC, 0x02, 0x01}, {63, 0, 0}},
      {"a block from index 254", {4, 8, 12, 16, 20, 24}, 254, 0,
       {4, 8, 12, 16, 20, 24}, {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GraphicsPc pc(platform::SvgaAdapter());
    const auto count = static_cast<uint16_t>(c.entries.size() / 3);
    LoadPalette(pc.g, c.entries.data(), c.first, count, c.order);
    EXPECT_EQ(Copy(pc, c.first, count), c.want_copy);
    EXPECT_EQ(Dac(pc, c.first, count), c.want_dac);
  }
}

// The DAC is compared whole, so a write to any entry other than 254 and 255 fails the test.
TEST(LoadPalette, ABlockIsCutAtIndex255) {
  GraphicsPc pc(platform::SvgaAdapter());
  const std::vector<uint8_t> before_dac = Dac(pc, 0, 256);
  // Four entries from 254: only 254 and 255 are taken; nothing wraps to index 0.
  const uint8_t entries[12] = {40, 40, 40, 80, 80, 80, 120, 120, 120, 160, 160, 160};
  LoadPalette(pc.g, entries, 254, 4, 0);
  EXPECT_EQ(Copy(pc, 254, 2), (std::vector<uint8_t>{40, 40, 40, 80, 80, 80}));
  EXPECT_EQ(Copy(pc, 0, 1), (std::vector<uint8_t>{0, 0, 0}));
  // The expected DAC is the earlier contents with two entries replaced: 40 >> 2 = 10 and 80 >> 2 =
  // 20.
  std::vector<uint8_t> want_dac = before_dac;
  for (int k = 0; k < 3; ++k) {
    want_dac[3 * 254 + k] = 10;
    want_dac[3 * 255 + k] = 20;
  }
  EXPECT_EQ(Dac(pc, 0, 256), want_dac);
}

TEST(LoadPalette, NothingChangesForNoEntries) {
  struct Case {
    const char* name;
    uint16_t first;
    uint16_t count;
  };
  const Case cases[] = {{"a count of 0", 0, 0}, {"a first index past 255", 256, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GraphicsPc pc(platform::SvgaAdapter());
    ASSERT_EQ(SetVideoMode(pc.g, 0x111), 0x111);
    const uint8_t colour[3] = {200, 100, 50};
    // A real load first, so that the DAC, PaletteCopy and the tables hold something that an
    // unwanted write would disturb.
    LoadPalette(pc.g, colour, 5, 1, 0);
    const std::vector<uint8_t> dac = Dac(pc, 0, 256);
    const auto copy = pc.g.palette.palette_copy;
    pc.g.palette.color_tables.fill(0xAA);  // a rebuild would overwrite this
    const uint8_t other[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    LoadPalette(pc.g, other, c.first, c.count, 0);
    EXPECT_EQ(Dac(pc, 0, 256), dac);
    EXPECT_EQ(pc.g.palette.palette_copy, copy);
    EXPECT_EQ(pc.g.palette.color_tables[0], 0xAA);
    EXPECT_EQ(pc.g.palette.color_tables[767], 0xAA);
  }
}

TEST(BuildColorTables, PacksTwoBytePixels) {
  struct Case {
    const char* name;
    uint16_t mode;
    uint16_t want;               // red 255, green 128, blue 64
    std::array<uint8_t, 6> want_shifts;  // right, left for red, green, blue
  };
  // 5-6-5: 255 >> 3 = 31 at bit 11, 128 >> 2 = 32 at bit 5 and 64 >> 3 = 8 give 0xFC08. 5-5-5: red
  // moves to bit 10 and green keeps only 5 bits, 128 >> 3 = 16, giving 0x7E08.
  const Case cases[] = {
      {"5-6-5", 0x111, 0xFC08, {3, 11, 2, 5, 3, 0}},
      {"5-5-5", 0x110, 0x7E08, {3, 10, 3, 5, 3, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GraphicsPc pc(platform::SvgaAdapter());
    ASSERT_EQ(SetVideoMode(pc.g, c.mode), c.mode);
    const uint8_t colour[3] = {255, 128, 64};
    LoadPalette(pc.g, colour, 9, 1, 0);
    EXPECT_EQ(Value16(pc, 9), c.want);
    EXPECT_EQ(pc.g.palette.shift_pairs, c.want_shifts);
  }
}

TEST(BuildColorTables, EveryEntryIsRebuiltFromPaletteCopy) {
  // The whole palette is loaded in an 8-bit mode (no tables there), then a 2-byte and a 3-byte
  // mode are set, and 4 entries loaded in the 2-byte mode: all 256 values follow PaletteCopy.
  GraphicsPc pc(platform::SvgaAdapter());
  ASSERT_EQ(SetVideoMode(pc.g, 0x101), 0x101);
  std::array<uint8_t, 768> rgb{};
  // Successive reds differ by 15, which is odd, so no two of the 256 entries share a red and a
  // misplaced entry shows.
  for (int i = 0; i < 768; ++i) rgb[i] = static_cast<uint8_t>(i * 5 + 1);
  LoadPalette(pc.g, rgb.data(), 0, 256, 0);
  // Captures rgb by reference, so the four entries patched in below change the expected values
  // too.
  auto want16 = [&](int i) {
    return static_cast<uint16_t>((rgb[3 * i] >> 3) << 11 | (rgb[3 * i + 1] >> 2) << 5 |
                                 rgb[3 * i + 2] >> 3);
  };

  // No palette load follows this mode set or the next one, so the mode set itself must build the
  // tables from PaletteCopy.
  ASSERT_EQ(SetVideoMode(pc.g, 0x112), 0x112);
  const auto& t = pc.g.palette.color_tables;
  for (int i = 0; i < 256; ++i) {
    // Blue at bit 0, green at 8, red at 16: table 0 is blue, 1 green, 2 red.
    ASSERT_EQ(t[i], rgb[3 * i + 2]) << "blue of " << i;
    ASSERT_EQ(t[256 + i], rgb[3 * i + 1]) << "green of " << i;
    ASSERT_EQ(t[512 + i], rgb[3 * i]) << "red of " << i;
  }

  ASSERT_EQ(SetVideoMode(pc.g, 0x111), 0x111);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(Value16(pc, i), want16(i)) << "entry " << i;
  // With the tables cleared, entries outside 100 to 103 come out right only if loading four
  // entries rebuilds all 256.
  pc.g.palette.color_tables.fill(0);
  // 8, 4, 8 is the smallest colour that sets one unit in each 5-6-5 field: 0x0821.
  const uint8_t four[12] = {255, 255, 255, 0, 0, 0, 8, 4, 8, 16, 16, 16};
  LoadPalette(pc.g, four, 100, 4, 0);
  for (int k = 0; k < 12; ++k) rgb[300 + k] = four[k];
  for (int i = 0; i < 256; ++i) ASSERT_EQ(Value16(pc, i), want16(i)) << "entry " << i;
}

}  // namespace
