// The font renderer against the emulated PC: the fonts' metrics, MeasureText's counts, the
// placement of "%C", "%R" and "%J" lines and the cells of DrawGlyph read back from video memory
// in a 640 x 480 x 8 mode, and the text-mode path as the bytes the console received.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/font_renderer.h"
#include "graphics/fonts/font_format.h"
#include "graphics/fonts/fonts.h"
#include "graphics/graphics.h"
#include "graphics/palette.h"
#include "graphics/vesa_modes.h"
#include "platform/pc/video_adapter.h"
#include "runtime/files/vmref.h"
#include "tests/support/harness.h"

namespace {

using graphics::kLargeFont;
using graphics::kSmallFont;
using torv_test::TestPc;

constexpr uint16_t kMode640x480x8 = 0x101;
constexpr uint16_t kTextMode80x25 = 3;
constexpr uint16_t kScreenWidth = 640;
constexpr uint8_t kInk = 15;
constexpr uint8_t kPaper = 9;  // not 0, so every pixel a cell writes shows

// A counted text as the renderer takes it: the 16-bit length word, then the characters.
class CountedText {
 public:
  explicit CountedText(const std::string& text)
      : bytes_(std::string{static_cast<char>(text.size()), static_cast<char>(text.size() >> 8)} +
               text) {}
  const uint8_t* chars() const { return reinterpret_cast<const uint8_t*>(bytes_.data()) + 2; }

 private:
  std::string bytes_;
};

// Appends "start-end" to a list of runs, a blank between runs.
void AppendRun(std::string& runs, int start, int end) {
  if (!runs.empty()) runs += ' ';
  runs += std::to_string(start);
  runs += '-';
  runs += std::to_string(end);
}

const char* FontName(const uint8_t* font) { return font == kLargeFont ? "larger" : "smaller"; }

// A machine with the graphics run-time in a mode.
struct Screen {
  explicit Screen(uint16_t mode) : g(*t.rt) { graphics::SetVideoMode(g, mode); }

  uint8_t Pixel(uint16_t x, uint16_t y) const {
    return platform::VideoMemory(*t.pc)[static_cast<uint32_t>(y) * kScreenWidth + x];
  }
  // The runs of written (non-zero) pixels on scan line y, as "0-8 42-46" (ends exclusive).
  std::string Runs(uint16_t y) const {
    std::string runs;
    for (uint16_t x = 0; x < kScreenWidth;) {
      if (Pixel(x, y) == 0) {
        ++x;
        continue;
      }
      const uint16_t start = x;
      while (x < kScreenWidth && Pixel(x, y) != 0) ++x;
      AppendRun(runs, start, x);
    }
    return runs;
  }
  // Scan line y from x on, width pixels, as '#' for ink, '.' for paper, ' ' for untouched.
  std::string Line(uint16_t x, uint16_t y, uint16_t width) const {
    std::string line;
    for (uint16_t i = 0; i < width; ++i) {
      const uint8_t p = Pixel(static_cast<uint16_t>(x + i), y);
      line += p == kInk ? '#' : p == kPaper ? '.' : p == 0 ? ' ' : '?';
    }
    return line;
  }

  TestPc t;
  graphics::Graphics g;
};

TEST(Fonts, MetricsOfTheTellingGlyphs) {
  struct Case {
    const uint8_t* font;
    uint8_t code;
    uint16_t width, rows, top;
  };
  const Case cases[] = {
      {kLargeFont, ' ', 5, 2, 3},   {kLargeFont, 'A', 12, 12, 3}, {kLargeFont, 'W', 15, 12, 3},
      {kLargeFont, 'g', 10, 13, 6}, {kLargeFont, 'j', 4, 16, 3},  {kLargeFont, 'm', 16, 9, 6},
      {kLargeFont, '.', 4, 5, 9},   {kSmallFont, ' ', 4, 2, 2},   {kSmallFont, 'A', 8, 10, 3},
      {kSmallFont, 'W', 16, 10, 3}, {kSmallFont, 'g', 8, 10, 6},  {kSmallFont, 'j', 4, 13, 3},
      {kSmallFont, 'm', 12, 7, 6},  {kSmallFont, '.', 4, 4, 9},
  };
  for (const Case& c : cases) {
    const graphics::fonts::Glyph have = graphics::fonts::FindGlyph(c.font, c.code);
    EXPECT_TRUE(have.width == c.width && have.rows == c.rows && have.top == c.top)
        << FontName(c.font) << " '" << c.code << "': have " << have.width << "/" << have.rows
        << "/" << have.top << ", want " << c.width << "/" << c.rows << "/" << c.top;
  }
  struct FontCase {
    const uint8_t* font;
    uint16_t line_height, digit_width, digit_rows;
  };
  for (const FontCase& f : {FontCase{kLargeFont, 20, 9, 12}, FontCase{kSmallFont, 18, 8, 10}}) {
    EXPECT_EQ(graphics::fonts::LineHeight(f.font), f.line_height) << FontName(f.font);
    int glyphs = 0;
    for (int code = 0; code < 256; ++code) {
      const graphics::fonts::Glyph glyph =
          graphics::fonts::FindGlyph(f.font, static_cast<uint8_t>(code));
      if (glyph.bitmap == nullptr) continue;
      ++glyphs;
      const bool wanted = (code >= 32 && code <= 126) || code == 16 || code == 251;
      EXPECT_TRUE(wanted) << FontName(f.font) << ": a glyph for code " << code;
      EXPECT_TRUE(glyph.width >= 4 && glyph.width <= 16)
          << FontName(f.font) << " code " << code << ": have width " << glyph.width << ", want 4-16";
      if (code >= '0' && code <= '9') {
        EXPECT_TRUE(glyph.width == f.digit_width && glyph.rows == f.digit_rows && glyph.top == 3)
            << FontName(f.font) << " digit " << char(code) << ": have " << glyph.width << "/"
            << glyph.rows << "/" << glyph.top;
      }
    }
    EXPECT_EQ(glyphs, 97) << FontName(f.font);
  }
}

TEST(SetFont, TheSmallerFontIsCurrentAtStartAndSetFontCopiesTheLineHeight) {
  TestPc t;
  graphics::Graphics g(*t.rt);
  EXPECT_EQ(g.font.font, kSmallFont);
  EXPECT_EQ(g.font.line_height, 18);
  graphics::SetFont(g, kLargeFont);
  EXPECT_EQ(g.font.font, kLargeFont);
  EXPECT_EQ(g.font.line_height, 20);
  graphics::SetVideoMode(g, kMode640x480x8);
  EXPECT_EQ(g.font.font, kLargeFont) << "a mode set keeps the font";
}

TEST(MeasureText, WidthsAndCounts) {
  struct Case {
    const char* name;
    uint16_t mode;
    const uint8_t* font;
    std::string text;
    uint16_t code_width;
    uint16_t want_width, want_spaces, want_others;
  };
  const Case cases[] = {
      {"%C adds the code width", kMode640x480x8, kSmallFont, "%CAA", 0, 16, 0, 2},
      {"%C with a code width of 5", kMode640x480x8, kSmallFont, "%CAA", 5, 21, 0, 2},
      {"larger font", kMode640x480x8, kLargeFont, "%CAA", 0, 24, 0, 2},
      {"a space and two letters", kMode640x480x8, kSmallFont, "A A", 0, 20, 1, 2},
      {"no glyph: no width, yet another character", kMode640x480x8, kSmallFont, "A\xC8 A", 0,
       20, 1, 3},
      {"& adds nothing, && neither", kMode640x480x8, kSmallFont, "&&A&B", 0, 16, 0, 2},
      {"%% skips the second %", kMode640x480x8, kSmallFont, "%%A", 0, 8, 0, 1},
      {"% at the end", kMode640x480x8, kSmallFont, "A%", 3, 11, 0, 1},
      {"a code skips even a space", kMode640x480x8, kSmallFont, "% A", 0, 8, 0, 1},
      {"text mode counts cells, not spaces", kTextMode80x25, kSmallFont, "%CA B&C", 0, 4, 0, 0},
  };
  for (const Case& c : cases) {
    Screen s(c.mode);
    graphics::SetFont(s.g, c.font);
    s.g.font.spaces = s.g.font.others = 77;
    const CountedText text(c.text);
    const uint16_t have = graphics::MeasureText(s.g, text.chars(), c.code_width);
    EXPECT_TRUE(have == c.want_width && s.g.font.spaces == c.want_spaces &&
                s.g.font.others == c.want_others)
        << c.name << ": have width " << have << ", spaces " << s.g.font.spaces << ", others "
        << s.g.font.others << "; want " << c.want_width << ", " << c.want_spaces << ", "
        << c.want_others;
  }
}

// Where each line lands: the runs of written pixels on its top scan line (every cell writes its
// background there) and where x ends.
TEST(DrawText, PlacesLinesInTheirField) {
  struct Case {
    const char* name;
    const uint8_t* font;
    std::string text;
    uint16_t x, field_width;
    std::string want_runs;
    uint16_t want_x;
  };
  const Case cases[] = {
      // The smaller font: "A" 8, space 4, "a" 8 pixels.
      {"centred", kSmallFont, "%CAA", 0, 2048, "312-328", 328},
      {"right-aligned", kSmallFont, "%RAA", 0, 2048, "624-640", 640},
      {"centred in a field from x", kSmallFont, "%CAA", 100, 50, "117-133", 133},
      {"too wide to centre", kSmallFont, "%CAA", 630, 2048, "630-640", 646},
      {"plain", kSmallFont, "AA", 10, 2048, "10-26", 26},
      // 80 over 1 space: the letters take 34 each (80 - 2 x 34 = 12 < 13).
      {"justified, letters widened", kSmallFont, "%JA A", 0, 100, "0-8 42-46 58-66", 100},
      // 43 over 4 spaces: 10 each and 3 left over, for the first, second and fourth space.
      {"justified, the remainder rule", kSmallFont, "%Ja a a a a", 0, 99,
       "0-12 23-35 46-58 68-80 91-99", 99},
      // No glyph for 200: it takes its per-character extra all the same.
      {"justified around a code without a glyph", kSmallFont, "%JA\xC8 A", 0, 100,
       "0-8 54-58 69-77", 100},
      {"justified without spaces", kSmallFont, "%JAA", 0, 100, "0-16", 16},
      {"other code letters do nothing", kSmallFont, "%XAA", 0, 100, "0-16", 16},
      // The larger font: "A" 12, space 5, "a" 10 pixels.
      {"larger, centred", kLargeFont, "%CAA", 0, 2048, "308-332", 332},
      {"larger, right-aligned", kLargeFont, "%RAA", 0, 2048, "616-640", 640},
      // 71 over 1 space: the letters take 30 each (71 - 2 x 30 = 11).
      {"larger, justified, letters widened", kLargeFont, "%JA A", 0, 100, "0-12 42-47 58-70",
       100},
      // 29 over 4 spaces: 7 each and 1 left over, for the last space.
      {"larger, justified, one left over", kLargeFont, "%Ja a a a a", 0, 99,
       "0-15 22-37 44-59 66-81 89-99", 99},
      // 31 over 4 spaces: 7 each and 3 left over, for the first, second and fourth space.
      {"larger, justified, three left over", kLargeFont, "%Ja a a a a", 0, 101,
       "0-15 23-38 46-61 68-83 91-101", 101},
  };
  for (const Case& c : cases) {
    Screen s(kMode640x480x8);
    graphics::SetFont(s.g, c.font);
    const CountedText text(c.text);
    uint16_t x = c.x;
    graphics::DrawText(s.g, text.chars(), &x, 40, kInk, kPaper, c.field_width);
    EXPECT_EQ(s.Runs(40), c.want_runs) << c.name;
    EXPECT_EQ(x, c.want_x) << c.name;
  }
}

// Justification whose letters would take more than the slack: the extra never goes below zero,
// the letters stop growing and the spaces take the rest, so the line still ends at its edge.
TEST(DrawText, JustificationNeverDrivesTheExtraBelowZero) {
  const std::string ten(10, 'A');
  // Ten letters of 8 pixels from x, each followed by a gap of two untouched pixels.
  const auto spaced_letters = [](int x) {
    std::string runs;
    for (int i = 0; i < 10; ++i) {
      AppendRun(runs, x + 10 * i, x + 10 * i + 8);
    }
    return runs;
  };
  struct Case {
    const char* name;
    std::string text;
    uint16_t field_width;
    std::string want_runs;
  };
  const Case cases[] = {
      // 15 over 1 space and 20 letters: 15 >= 13, yet 15 < 20; the space takes all 15.
      {"slack below the letter count", "%J" + ten + " " + ten, 179, "0-84 99-179"},
      // 53: the letters take 2 each (53 - 40 = 13), then 13 < 20 ends it; the space takes 13.
      {"two rounds, then too little", "%J" + ten + " " + ten, 217,
       spaced_letters(0) + " 100-104 " + spaced_letters(117)},
      // Only spaces: nothing can take pixels from them, and the loop must still end.
      {"no letters at all", "%J  ", 100, "0-4 50-54"},
  };
  for (const Case& c : cases) {
    Screen s(kMode640x480x8);
    const CountedText text(c.text);
    uint16_t x = 0;
    graphics::DrawText(s.g, text.chars(), &x, 40, kInk, kPaper, c.field_width);
    EXPECT_EQ(s.Runs(40), c.want_runs) << c.name;
    EXPECT_EQ(x, c.field_width) << c.name << ": the line ends at the field's edge";
  }
}

TEST(DrawText, HotKeysAndCodesAreNeverDrawn) {
  struct Case {
    const char* name;
    std::string text;
    std::string want_runs;
    uint16_t want_x;
    bool want_underline;  // the smaller "A" underlined on scan line y + 14
  };
  const Case cases[] = {
      {"& at the end draws nothing", "A&", "0-8", 8, false},
      {"% at the end does nothing", "A%", "0-8", 8, false},
      {"&& marks the next character once", "&&A", "0-8", 8, true},
      {"%% draws nothing", "%%A", "0-8", 8, false},
      {"a hot key waits over a code", "&%CA", "316-324", 324, true},
      {"the mark ends at the marked character", "&AA", "0-16", 16, true},
  };
  for (const Case& c : cases) {
    Screen s(kMode640x480x8);
    const CountedText text(c.text);
    uint16_t x = 0;
    graphics::DrawText(s.g, text.chars(), &x, 40, kInk, kPaper, 2048);
    EXPECT_EQ(s.Runs(40), c.want_runs) << c.name;
    EXPECT_EQ(x, c.want_x) << c.name;
    const uint16_t a_x = c.want_x == 16 ? 0 : static_cast<uint16_t>(c.want_x - 8);
    const std::string want_line = c.want_underline ? "########" : "........";
    EXPECT_EQ(s.Line(a_x, 40 + 14, 8), want_line) << c.name << ": the underline of the first A";
    if (c.want_x == 16) {
      EXPECT_EQ(s.Line(8, 40 + 14, 8), "........") << c.name << ": the second A";
    }
  }
}

// One cell, scan line by scan line: background above and below the bitmap, the bitmap itself,
// and the hot key's underline one blank line under it.
TEST(DrawGlyph, DrawsTheWholeCell) {
  struct Case {
    const uint8_t* font;
    uint8_t character;
    bool hot_key;
    uint16_t underline;  // offset of the underline from y
  };
  const Case cases[] = {
      {kSmallFont, 'A', false, 0},
      {kSmallFont, 'A', true, 14},
      {kLargeFont, 'A', false, 0},
      {kLargeFont, 'A', true, 16},
      // 16 rows from line 3 reach line 18: nothing below the bitmap but line 19, and the
      // underline lies below the cell.
      {kLargeFont, 'j', true, 20},
  };
  constexpr uint16_t kX = 100, kY = 50;
  for (const Case& c : cases) {
    Screen s(kMode640x480x8);
    graphics::SetFont(s.g, c.font);
    const graphics::fonts::Glyph a = graphics::fonts::FindGlyph(c.font, c.character);
    const uint16_t line_height = graphics::fonts::LineHeight(c.font);
    uint16_t x = kX;
    graphics::DrawGlyph(s.g, static_cast<uint16_t>(c.character + (c.hot_key ? 256 : 0)), &x, kY,
                        kInk, kPaper);
    const std::string name = std::string(FontName(c.font)) + " '" + char(c.character) + "'" +
                             (c.hot_key ? " hot key" : "");
    EXPECT_EQ(x, kX + a.width) << name;
    for (uint16_t line = 0; line < line_height + 2; ++line) {
      std::string want(a.width, '.');
      if (line >= a.top && line < a.top + a.rows) {
        for (uint16_t col = 0; col < a.width; ++col) {
          want[col] = graphics::fonts::GlyphPixel(a, col, line - a.top) ? '#' : '.';
        }
      }
      if (c.hot_key && line == c.underline) want = std::string(a.width, '#');
      if (line >= line_height && !(c.hot_key && line == c.underline)) {
        want = std::string(a.width, ' ');
      }
      // One column either side stays untouched.
      EXPECT_EQ(s.Line(kX - 1, kY + line, a.width + 2), " " + want + " ")
          << name << ", scan line y + " << line;
    }
  }
}

// Glyph rows are palette indices: in a 2-byte mode each pixel becomes the index's 16-bit value.
TEST(DrawGlyph, ConvertsIndicesInAHiColourMode) {
  TestPc t;
  graphics::Graphics g(*t.rt);
  graphics::SetVideoMode(g, 0x111);  // 640 x 480, 16 bits
  // Index 9 pure blue, index 15 white (red, green, blue each).
  std::array<uint8_t, 16 * 3> entries{};
  entries[9 * 3 + 2] = 255;
  entries[15 * 3] = entries[15 * 3 + 1] = entries[15 * 3 + 2] = 255;
  graphics::LoadPalette(g, entries.data(), 0, 16, graphics::kOrderRgb);
  uint16_t x = 10;
  graphics::DrawGlyph(g, 'A', &x, 0, kInk, kPaper);
  const uint8_t* memory = platform::VideoMemory(*t.pc);
  const auto pixel = [&](uint16_t px, uint16_t py) {
    const uint32_t at = static_cast<uint32_t>(py) * 1280 + 2u * px;
    return static_cast<uint16_t>(memory[at] | memory[at + 1] << 8);
  };
  const auto value = [&](uint8_t index) {
    return static_cast<uint16_t>(g.palette.color_tables[2 * index] |
                                 g.palette.color_tables[2 * index + 1] << 8);
  };
  ASSERT_NE(value(kInk), value(kPaper));
  // Scan line 9 of the cell is the smaller "A"'s bar: #######.
  for (uint16_t col = 0; col < 8; ++col) {
    const uint16_t want = col < 7 ? value(kInk) : value(kPaper);
    EXPECT_EQ(pixel(static_cast<uint16_t>(10 + col), 9), want) << "column " << col;
  }
  EXPECT_EQ(pixel(10, 0), value(kPaper)) << "the line above the bitmap";
  EXPECT_EQ(x, 18);
}

TEST(DrawGlyph, ACodeWithoutAGlyphDrawsNothing) {
  Screen s(kMode640x480x8);
  for (uint16_t code : {200, 200 + 256, 0, 127}) {
    uint16_t x = 100;
    graphics::DrawGlyph(s.g, code, &x, 50, kInk, kPaper);
    EXPECT_EQ(x, 100) << "code " << code;
  }
  for (uint16_t y = 50; y < 50 + 20; ++y) EXPECT_EQ(s.Runs(y), "") << "scan line " << y;
}

TEST(DrawText, StartsInsideTheScreen) {
  Screen s(kMode640x480x8);
  const CountedText text("A");
  uint16_t x = 700;
  graphics::DrawText(s.g, text.chars(), &x, 1000, kInk, kPaper, 2048);
  EXPECT_EQ(x, 639 + 8) << "x starts at 639";
  EXPECT_EQ(s.Pixel(639, 479), kPaper) << "the cell's top scan line is the screen's last";
}

// Text modes: the cursor and colours through the console's sequences (standard output is a file
// here, not the console, so the cursor moves are written as sequences too), the characters one
// at a time.
TEST(DrawText, TextModeWritesToTheConsole) {
  const std::string esc = "\x1b[";
  struct Case {
    const char* name;
    std::string text;
    uint16_t x, y, colour, background, field_width;
    std::string want_out;
    uint16_t want_x;
  };
  const Case cases[] = {
      {"centred in 80 columns", "%CAB", 0, 0, 7, 0, 2048,
       esc + "1;1H" + esc + "0m" + esc + "40;37m" + esc + "1;40H" + "AB", 41},
      {"right-aligned", "%RAB", 0, 4, 7, 0, 2048,
       esc + "5;1H" + esc + "0m" + esc + "40;37m" + esc + "5;79H" + "AB", 80},
      {"hot key in the high colour", "&File", 2, 3, 0xE7, 1, 2048,
       esc + "4;3H" + esc + "0m" + esc + "41;37m" + esc + "1m" + esc + "41;36m" + "F" + esc +
           "0m" + esc + "41;37m" + "ile",
       6},
      {"%J only moves the cursor", "%JA B", 0, 0, 7, 0, 10,
       esc + "1;1H" + esc + "0m" + esc + "40;37m" + esc + "1;1H" + "A B", 3},
      {"& and % at the end", "A&%", 0, 0, 0x47, 0, 2048,
       esc + "1;1H" + esc + "0m" + esc + "40;37m" + "A" + esc + "0m" + esc + "40;34m", 1},
  };
  for (const Case& c : cases) {
    Screen s(kTextMode80x25);
    const CountedText text(c.text);
    uint16_t x = c.x;
    graphics::DrawText(s.g, text.chars(), &x, c.y, c.colour, c.background, c.field_width);
    // Standard output is a file here: its bytes wait in the page cache until written back.
    runtime::FlushDirtyPages(*s.t.rt);
    const std::string have = s.t.Stdout();
    EXPECT_EQ(have, c.want_out) << c.name << ": have " << torv_test::Visible(have) << ", want "
                                << torv_test::Visible(c.want_out);
    EXPECT_EQ(x, c.want_x) << c.name;
  }
}

}  // namespace
