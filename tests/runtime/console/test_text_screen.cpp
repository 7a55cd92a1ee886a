// Text-screen control: the cursor through the video BIOS, unit 0 on the console, the cursor and
// colour sequences written to a redirected unit (bytes checked from a real process), and joined
// file names.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/pc/bios_video.h"
#include "platform/pc/real_memory.h"
#include "runtime/console/text_screen.h"
#include "runtime/files/vmref.h"
#include "runtime/runtime.h"
#include "tests/support/harness.h"

namespace {

using torv_test::TestPc;

// Arguments count from 1 and BIOS positions from 0, so row 10 becomes 9. Only the low byte counts:
// 0x0103 is row 3 and is stored as 2. A low byte of 0 leaves that coordinate alone, independently
// of the other.
TEST(SetCursor, PlacesPageZerosCursorCountedFromOne) {
  struct Case {
    const char* name;
    uint16_t row, column;  // SetCursor's arguments
    uint8_t want_row, want_column;  // the BIOS position after, from row 5, column 7
  };
  const Case cases[] = {
      {"top-left cell", 1, 1, 0, 0},
      {"row 10 column 20", 10, 20, 9, 19},
      {"only the low bytes count", 0x0103, 0x0204, 2, 3},
      {"0 and 0 leave the cursor", 0, 0, 5, 7},
      {"0x100 and 0x100 are 0 and 0", 0x100, 0x100, 5, 7},
      {"row 0 keeps the row", 0, 12, 5, 11},
      {"column 0 keeps the column", 3, 0, 2, 7},
  };
  for (const Case& c : cases) {
    TestPc t;
    // The starting place differs from the top-left cell, so a coordinate that was kept can be told
    // from one that was set to 0.
    platform::SetCursorPosition(*t.pc, 0, 5, 7);
    runtime::SetCursor(*t.rt, c.row, c.column);
    const platform::CursorInfo have = platform::GetCursorPosition(*t.pc, 0);
    EXPECT_EQ(have.row, c.want_row) << c.name << ": have row " << int{have.row};
    EXPECT_EQ(have.column, c.want_column) << c.name << ": have column " << int{have.column};
    // SetCursor works through the BIOS alone and sends no escape sequence to standard output.
    EXPECT_EQ(t.Stdout(), "") << c.name;
  }
}

// Each page has one cursor word in the BIOS data area, starting at offset 0x50, with the row in
// the high byte. Row 24 and column 79 are 0x18 and 0x4F, hence 0x184F. Page 2 is two words further
// on, at 0x54.
TEST(VideoBios, PowerOnTextModeAndCursorInTheDataArea) {
  TestPc t;
  const platform::VideoModeInfo mode = platform::GetVideoMode(*t.pc);
  EXPECT_EQ(mode.mode, 3);
  EXPECT_EQ(mode.columns, 80);
  EXPECT_EQ(mode.page, 0);
  platform::SetCursorPosition(*t.pc, 0, 24, 79);
  // Page 2 isn't the page on display. Moving its cursor must leave page 0's word as it was, which
  // the first read below confirms.
  platform::SetCursorPosition(*t.pc, 2, 1, 2);
  EXPECT_EQ(platform::ReadRealWord(*t.pc, platform::kBiosDataSegment, 0x0050), 0x184F);
  EXPECT_EQ(platform::ReadRealWord(*t.pc, platform::kBiosDataSegment, 0x0054), 0x0102);
  EXPECT_EQ(platform::GetCursorPosition(*t.pc, 2).column, 2);
}

TEST(TextScreen, SequencesOnARedirectedUnitAreExactBytes) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string want_out;
  };
  // A foreground of 8 or more first writes 1m, a lower one 0m, and its low three bits are added to
  // 30: 14 is 8 + 6 and gives 1m and 36. The background is added to 40 whole, so 9 gives 49.
  // Cursor numbers are written in decimal without padding.
  const Case cases[] = {
      {"cursor row 10 column 20", {"move-cursor", "0", "10", "20"}, "\x1b[10;20H"},
      {"cursor row 1 column 1", {"move-cursor", "0", "1", "1"}, "\x1b[1;1H"},
      {"cursor with five-digit numbers", {"move-cursor", "0", "65535", "300"}, "\x1b[65535;300H"},
      {"bright yellow on blue", {"text-color", "0", "14", "1"}, "\x1b[1m\x1b[41;36m"},
      {"grey on black", {"text-color", "0", "7", "0"}, "\x1b[0m\x1b[40;37m"},
      {"background not masked", {"text-color", "0", "8", "9"}, "\x1b[1m\x1b[49;30m"},
  };
  for (const Case& c : cases) {
    const torv_test::RunResult r = torv_test::RunProbe(c.args);
    EXPECT_EQ(r.out, c.want_out) << c.name << ": have " << torv_test::Visible(r.out) << ", want "
                                 << torv_test::Visible(c.want_out);
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(r.exit_code, 0) << c.name;
  }
}

using torv_test::ConsoleOptions;

// With a terminal as standard input, MoveCursor on unit 0 moves the BIOS cursor and writes
// nothing. SetTextColor writes the same bytes as on a redirected unit and leaves the cursor where
// it was.
TEST(TextScreen, OnTheConsoleTheCursorMovesThroughTheBiosAndColoursStillWrite) {
  struct Case {
    const char* name;
    bool colour;                    // SetTextColor(unit 0, a, b) instead of MoveCursor(0, a, b)
    uint16_t a, b;
    uint8_t want_row, want_column;  // the BIOS cursor after, from row 5, column 7
    std::string want_out;
  };
  const Case cases[] = {
      {"cursor to the top-left cell", false, 1, 1, 0, 0, ""},
      {"cursor to row 10 column 20", false, 10, 20, 9, 19, ""},
      {"cursor 0 and 0 stays", false, 0, 0, 5, 7, ""},
      {"colours have no console path", true, 14, 1, 5, 7, "\x1b[1m\x1b[41;36m"},
  };
  for (const Case& c : cases) {
    TestPc t(ConsoleOptions());
    // Without a terminal, unit 0 wouldn't count as the console and the cursor cases would test the
    // other path.
    ASSERT_GE(t.terminal_master(), 0) << "no terminal for standard input";
    platform::SetCursorPosition(*t.pc, 0, 5, 7);
    if (c.colour) {
      runtime::SetTextColor(*t.rt, 0, c.a, c.b);
    } else {
      runtime::MoveCursor(*t.rt, 0, c.a, c.b);
    }
    runtime::SettleStandardHandles(*t.rt);  // output to a file waits in the page cache
    const platform::CursorInfo have = platform::GetCursorPosition(*t.pc, 0);
    EXPECT_EQ(have.row, c.want_row) << c.name << ": have row " << int{have.row};
    EXPECT_EQ(have.column, c.want_column) << c.name << ": have column " << int{have.column};
    EXPECT_EQ(t.Stdout(), c.want_out) << c.name << ": have " << torv_test::Visible(t.Stdout());
  }
}

// The full stop is written even when the name or the extension is empty, so "A" with no extension
// becomes "A." and not "A".
TEST(JoinFileName, WritesNameFullStopExtensionAndZero) {
  struct Case {
    const char* name;
    std::string base, extension;
    std::string want;  // with its zero byte
  };
  const Case cases[] = {
      {"name and extension", "PICS", "GIF", std::string("PICS.GIF\0", 9)},
      {"wildcard with a directory", "C:\\ART\\*", "GIF", std::string("C:\\ART\\*.GIF\0", 13)},
      {"empty extension", "A", "", std::string("A.\0", 3)},
      {"empty name", "", "GIF", std::string(".GIF\0", 5)},
  };
  for (const Case& c : cases) {
    // The longest result takes 13 bytes, so there is room after every one for the marker value
    // 0xEE to survive.
    std::array<uint8_t, 32> out;
    out.fill(0xEE);
    // A CountedText is a pointer and a 16-bit length into the case's own string, so JoinFileName
    // has to go by the length and not look for a zero.
    const runtime::CountedText base{reinterpret_cast<const uint8_t*>(c.base.data()),
                                    static_cast<uint16_t>(c.base.size())};
    const runtime::CountedText ext{reinterpret_cast<const uint8_t*>(c.extension.data()),
                                   static_cast<uint16_t>(c.extension.size())};
    EXPECT_EQ(runtime::JoinFileName(out.data(), base, ext), out.data()) << c.name;
    // The length in want includes the closing zero, so the comparison covers that byte too.
    const std::string have(reinterpret_cast<const char*>(out.data()), c.want.size());
    EXPECT_EQ(have, c.want) << c.name << ": have " << torv_test::Visible(have);
    // This is the first byte after the zero: for "A." the result fills bytes 0 to 2, and byte 3
    // must still hold the marker.
    EXPECT_EQ(out[c.want.size()], 0xEE) << c.name << ": nothing written past the zero byte";
  }
}

}  // namespace
