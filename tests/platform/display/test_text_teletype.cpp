// The window display's console: bytes and the ANSI sequences the run-time writes, put into a text
// screen of cells; the text font's glyphs and the text screen drawn as a picture.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/display/text_font.h"
#include "platform/display/text_picture.h"
#include "platform/display/text_teletype.h"
#include "tests/support/harness.h"

namespace {

using torv_test::Visible;

// A small text screen in memory takes the teletype's output, and the tests read back its
// characters, colours and cursor. Each cell is two bytes, the character and then its attribute,
// with the background in the high four bits and the foreground in the low four. Cursor and parser
// state live beside the cells, so successive writes continue where the last one stopped. The font
// and picture tests need no such screen: they look at glyph bits and at drawn pixels directly.
struct Screen {
  std::vector<uint8_t> cells;
  platform::TextCells view;
  platform::TextCursor cursor;
  platform::TeletypeState tty;

  Screen(int columns, int rows) : cells(static_cast<size_t>(columns) * rows * 2) {
    for (size_t i = 0; i < cells.size(); i += 2) {
      cells[i] = ' ';
      cells[i + 1] = 0x07;
    }
    // The view points into the vector's buffer, so cells must not be resized afterwards, and a
    // copied Screen would still write to the original's cells.
    view = platform::TextCells{cells.data(), columns, rows};
  }
  void Write(const std::string& bytes) {
    platform::TeletypeWrite(tty, view, cursor, reinterpret_cast<const uint8_t*>(bytes.data()),
                            bytes.size());
  }
  std::string Row(int row) const {
    std::string text;
    for (int c = 0; c < view.columns; ++c) {
      // With 8 columns, row 1 column 2 is cell 10: its character is at byte 20 and its attribute
      // at byte 21.
      text.push_back(static_cast<char>(cells[(static_cast<size_t>(row) * view.columns + c) * 2]));
    }
    return text;
  }
  uint8_t Attribute(int row, int column) const {
    return cells[(static_cast<size_t>(row) * view.columns + column) * 2 + 1];
  }
};

TEST(TextTeletype, TextAndControls) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> want_rows;  // the 4 rows of an 8 x 4 screen
    int want_row, want_column;
  };
  // Sequences count rows and columns from 1, the expected cursor from 0: "2;3H" leads to row 1,
  // column 2, and the x written there moves it to column 3. The tab after "ab" goes on to column
  // 8, past the end of the row, so c lands at the start of the next one. Erasing the whole screen
  // also homes the cursor, while the two erases to an end leave it in place.
  const Case cases[] = {
      {"plain text", "ab", {"ab      ", "        ", "        ", "        "}, 0, 2},
      {"CR LF", "ab\r\ncd", {"ab      ", "cd      ", "        ", "        "}, 1, 2},
      {"LF keeps the column", "ab\ncd", {"ab      ", "  cd    ", "        ", "        "}, 1, 4},
      {"LF CR as the usage screen ends lines", "ab\n\rcd",
       {"ab      ", "cd      ", "        ", "        "}, 1, 2},
      {"wrap at the last column", "abcdefghij",
       {"abcdefgh", "ij      ", "        ", "        "}, 1, 2},
      {"scroll past the last row", "1\r\n2\r\n3\r\n4\r\n5",
       {"2       ", "3       ", "4       ", "5       "}, 3, 1},
      {"backspace stops at column 1", "a\b\bb", {"b       ", "        ", "        ", "        "}, 0, 1},
      {"tab", "ab\tc", {"ab      ", "c       "}, 1, 1},
      {"cursor position from 1", "\x1b[2;3Hx", {"        ", "  x     ", "        ", "        "}, 1, 3},
      {"cursor position clamped", "\x1b[99;99H", {"        ", "        ", "        ", "        "}, 3, 7},
      {"home without parameters", "ab\x1b[Hc", {"cb      ", "        ", "        ", "        "}, 0, 1},
      {"erase the screen", "abc\r\nde\x1b[2J", {"        ", "        ", "        ", "        "}, 0, 0},
      {"erase to the end", "abcd\r\nef\x1b[1;3H\x1b[J",
       {"ab      ", "        ", "        ", "        "}, 0, 2},
      {"erase to the end of line", "abcdef\x1b[1;3H\x1b[K", {"ab      "}, 0, 2},
      {"save and restore", "\x1b[2;2H\x1b[s\x1b[4;4H\x1b[ux", {"        ", " x      "}, 1, 2},
      {"cursor moves", "\x1b[3B\x1b[5Cx\x1b[2A\x1b[2Dy", {"        ", "    y   ", "        ", "     x  "}, 1, 5},
      {"unknown and private sequences dropped", "\x1b[?25l\x1b[5na\x1b(Bb", {"ab      "}, 0, 2},
  };
  for (const Case& c : cases) {
    Screen s(8, 4);
    s.Write(c.bytes);
    // Only the rows a case lists are compared, so a shorter list leaves the rest of the screen
    // unchecked.
    for (size_t r = 0; r < c.want_rows.size(); ++r) {
      EXPECT_EQ(s.Row(static_cast<int>(r)), c.want_rows[r])
          << c.name << " row " << r + 1 << " (bytes " << Visible(c.bytes) << ")";
    }
    EXPECT_TRUE(s.cursor.row == c.want_row && s.cursor.column == c.want_column)
        << c.name << ": have cursor " << s.cursor.row << "," << s.cursor.column << ", want "
        << c.want_row << "," << c.want_column;
  }
}

TEST(TextTeletype, ColoursAsTheRunTimeWritesThem) {
  struct Case {
    const char* name;
    std::string bytes;
    uint8_t want;
  };
  // ANSI and the attribute byte order the colour bits differently: red is 1 in ANSI but 4 in the
  // attribute, blue 4 but 1. So "46;33" becomes background 3 and foreground 6, 0x36. Bold adds 8
  // to the foreground and outlasts a later colour sequence: red 4 turns into 0x0C.
  const Case cases[] = {
      {"default grey on black", "x", 0x07},
      {"usage screen: white on blue", "\x1b[37;44mx", 0x17},
      {"bright then colours", "\x1b[1m\x1b[40;31mx", 0x0C},
      {"normal then colours", "\x1b[1m\x1b[0m\x1b[46;33mx", 0x36},
      {"reset", "\x1b[1;32;41m\x1b[0mx", 0x07},
      {"bold off", "\x1b[1;32m\x1b[22mx", 0x02},
      {"reverse", "\x1b[7mx", 0x70},
      {"bright background", "\x1b[104mx", 0x97},
      {"bright foreground", "\x1b[93mx", 0x0E},
      {"defaults", "\x1b[31;42m\x1b[39;49mx", 0x07},
  };
  for (const Case& c : cases) {
    Screen s(8, 4);
    s.Write(c.bytes);
    // The braces widen the byte to int, as a uint8_t would be streamed as a character and std::hex
    // would not apply.
    EXPECT_EQ(s.Attribute(0, 0), c.want)
        << c.name << ": have " << std::hex << int{s.Attribute(0, 0)} << ", want " << int{c.want};
  }
}

TEST(TextTeletype, EraseAndScrollFillWithTheCurrentColours) {
  Screen s(4, 2);
  s.Write("\x1b[37;44m\x1b[H\x1b[J");
  EXPECT_EQ(s.Attribute(1, 3), 0x17) << "erase: have " << std::hex << int{s.Attribute(1, 3)};
  // The cursor is put on the last of the two rows, so the line feed has to scroll. The reset comes
  // first, which makes the new row 0x07, while the old blue row moves up to row 0.
  s.Write("\x1b[2;1H\x1b[0m\r\n");
  EXPECT_EQ(s.Attribute(1, 0), 0x07) << "scrolled-in row: have " << std::hex << int{s.Attribute(1, 0)};
  EXPECT_EQ(s.Attribute(0, 0), 0x17) << "the row scrolled up keeps its colours";
}

TEST(TextTeletype, SequencesSplitAcrossWrites) {
  Screen s(8, 4);
  const std::string bytes = "\x1b[2;5Hz";
  // Each byte is a write of its own, so the escape, the half-read numbers and the separator must
  // all survive in the teletype state between calls.
  for (char ch : bytes) s.Write(std::string(1, ch));
  EXPECT_EQ(s.Row(1), "    z   ") << "one byte a write";
}

TEST(TextFont, EveryDrawnCharacterHasItsOwnGlyphInsideItsCell) {
  std::set<std::vector<uint8_t>> seen;
  for (int code = 0x21; code <= 0x7E; ++code) {
    const platform::TextGlyph& glyph = platform::TextFontGlyph(static_cast<uint8_t>(code));
    const std::vector<uint8_t> rows(glyph.begin(), glyph.end());
    int ink = 0;
    for (uint8_t bits : rows) {
      // Bit 0 is the rightmost of a cell's 8 columns. Kept clear, it leaves a gap between
      // neighbouring letters.
      EXPECT_EQ(bits & 0x01, 0) << "'" << static_cast<char>(code) << "' touches column 8";
      ink += __builtin_popcount(bits);
    }
    EXPECT_GT(ink, 1) << "'" << static_cast<char>(code) << "' has no ink";
    // insert reports false when the same rows are already in the set, which is how two characters
    // sharing a shape are found.
    EXPECT_TRUE(seen.insert(rows).second) << "'" << static_cast<char>(code) << "' repeats a glyph";
  }
  const platform::TextGlyph& blank = platform::TextFontGlyph(' ');
  for (uint8_t bits : blank) EXPECT_EQ(bits, 0) << "the blank has ink";
}

TEST(TextPicture, CellsInTheirColoursWithTheCursor) {
  // One cell: a full block (DBh) in bright white on blue, then a blank with the cursor.
  uint8_t cells[4] = {0xDB, 0x1F, ' ', 0x07};
  // Two cells of 8 x 16 pixels side by side make a picture of 16 x 16, at three bytes a pixel.
  std::vector<uint8_t> rgb(16 * 16 * 3);
  platform::DrawTextScreen(platform::TextCells{cells, 2, 1}, platform::TextCursor{0, 1}, true,
                           rgb.data());
  const auto pixel = [&](int x, int y) {
    const uint8_t* p = rgb.data() + (static_cast<size_t>(y) * 16 + x) * 3;
    return static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
  };
  struct Case {
    const char* name;
    int x, y;
    uint32_t want;
  };
  // The second cell starts at x 8. Its attribute 07 gives the underline its grey, AAAAAA, on the
  // cell's last line, y 15, and the sample at y 13 shows that the cursor does not reach up that
  // far.
  const Case cases[] = {
      {"full block ink", 0, 0, 0xFFFFFF},
      {"blank cell paper", 8, 0, 0x000000},
      {"cursor underline", 12, 15, 0xAAAAAA},
      {"above the cursor", 12, 13, 0x000000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pixel(c.x, c.y), c.want) << c.name << ": have " << std::hex << pixel(c.x, c.y)
                                       << ", want " << c.want;
  }
}

}  // namespace
