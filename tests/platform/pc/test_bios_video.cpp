// The video BIOS: the cursor and mode in the BIOS data area, cursor moves reaching the terminal
// that shows the text screen, mode sets with a VGA BIOS's geometry, font information, DAC blocks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/pc/bios_video.h"
#include "platform/pc/machine.h"
#include "platform/pc/real_memory.h"
#include "platform/pc/video_adapter.h"
#include "tests/support/harness.h"

namespace {

// Each test builds a machine, drives it through the BIOS calls and checks the outcome from another
// side as well: the data area, the adapter's layout, video memory or the bytes a pseudo-terminal
// receives. The cursor test runs its rows on one machine, so cursor words carry over from row to
// row and the terminal has to be drained after each move. The mode and DAC tests build a new
// machine per row, so that a row starts from the power-on state and cannot lean on the one before.
constexpr uint16_t kBda = platform::kBiosDataSegment;

TEST(BiosVideo, PowerOnStateIsColourTextMode) {
  platform::Machine pc(platform::MachineConfig{});
  const platform::VideoModeInfo mode = platform::GetVideoMode(pc);
  EXPECT_EQ(mode.mode, 0x03);
  EXPECT_EQ(mode.columns, 80);
  EXPECT_EQ(mode.page, 0);
  EXPECT_EQ(platform::ReadRealByte(pc, kBda, platform::bda::kVideoRowsLess1), 24);
  EXPECT_EQ(platform::ReadRealWord(pc, kBda, platform::bda::kFontHeight), 16);
  const platform::CursorInfo cursor = platform::GetCursorPosition(pc, 0);
  EXPECT_EQ(cursor.row, 0);
  EXPECT_EQ(cursor.column, 0);
}

// Bytes the terminal's reading side has received so far.
std::string Drain(int master) {
  std::string out;
  for (;;) {
    pollfd p{master, POLLIN, 0};
    // Silence for 50 ms counts as the end of the output, so an expected empty result costs one
    // such wait. A failed poll ends the loop the same way.
    if (poll(&p, 1, 50) <= 0) return out;
    char bytes[64];
    const ssize_t n = read(master, bytes, sizeof bytes);
    // End of file or a read error still gives the caller what arrived before it.
    if (n <= 0) return out;
    out.append(bytes, static_cast<size_t>(n));
  }
}

TEST(BiosVideo, CursorMovesReachTheTerminalOnStandardOutput) {
  const torv_test::PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  const int master = pty.master;
  const int slave = pty.slave;
  struct Case {
    const char* name;
    uint8_t page;
    uint8_t row;
    uint8_t column;
    uint16_t want_word;      // the page's cursor word at 0040:0050 + 2 * page afterwards
    const char* want_bytes;  // what the terminal receives
  };
  // The word holds the row in its high byte and the column in its low byte, counted from 0; the
  // terminal counts from 1. Row 4, column 9 is therefore 0x0409 in memory and 5;10 on the
  // terminal. Row 255 must come out as 256, so adding 1 may not wrap within a byte.
  const Case cases[] = {
      {"active page", 0, 4, 9, 0x0409, "\x1b[5;10H"},
      {"top-left cell", 0, 0, 0, 0x0000, "\x1b[1;1H"},
      {"last cell a byte can name", 0, 255, 255, 0xFFFF, "\x1b[256;256H"},
      {"another page moves only its own cursor", 3, 7, 2, 0x0702, ""},
  };
  // Standard input is no terminal: the text screen still shows on standard output.
  platform::MachineConfig config;
  config.stdin_fd = -1;
  config.stdout_fd = slave;
  config.stderr_fd = -1;
  config.terminal_display = true;
  // Nothing is drained between building the machine and the first row, so that row also requires
  // that start-up writes nothing to the terminal.
  platform::Machine pc(config);
  for (const Case& c : cases) {
    platform::SetCursorPosition(pc, c.page, c.row, c.column);
    // Cursor words lie two bytes apart: page 3 is at 0x50 + 6 = 0x56.
    const uint16_t have_word =
        platform::ReadRealWord(pc, kBda, static_cast<uint16_t>(0x50 + 2 * c.page));
    EXPECT_EQ(have_word, c.want_word) << c.name << ": have " << have_word << ", want "
                                      << c.want_word;
    // Taking the bytes here leaves the terminal empty for the next row, which compares its output
    // exactly.
    const std::string have = Drain(master);
    EXPECT_EQ(have, c.want_bytes) << c.name << ": have " << torv_test::Visible(have) << ", want "
                                  << torv_test::Visible(c.want_bytes);
  }
  // Pages run from 0 to 7, and their eight words fill 0x50 to 0x5F.
  platform::SetCursorPosition(pc, 8, 1, 1);
  EXPECT_EQ(Drain(master), "") << "page 8 does not exist";
}

}  // namespace

namespace {

TEST(BiosVideo, ModeSetGivesTheGeometryOfAVgaBios) {
  using platform::PixelFormat;
  struct Case {
    uint8_t mode;
    uint8_t want_columns, want_rows, want_char_height;
    uint16_t want_page_bytes;
    PixelFormat want_format;
    uint16_t want_width, want_height, want_bytes_per_line;  // pixels, or text cells
  };
  // The numbers follow from the format. Text takes 2 bytes a cell, so 80 columns make 160 bytes a
  // line; 25 lines are 4000 bytes, in a page of 4096. Planar modes hold 8 pixels in a byte of each
  // plane: 640 / 8 = 80. Mode 0x12 has a page of exactly 80 * 480 = 38400 bytes.
  const Case cases[] = {
      {0x00, 40, 25, 16, 2048, PixelFormat::kText, 40, 25, 80},
      {0x01, 40, 25, 16, 2048, PixelFormat::kText, 40, 25, 80},
      {0x02, 80, 25, 16, 4096, PixelFormat::kText, 80, 25, 160},
      {0x03, 80, 25, 16, 4096, PixelFormat::kText, 80, 25, 160},
      {0x04, 40, 25, 8, 16384, PixelFormat::kCga, 320, 200, 80},
      {0x06, 80, 25, 8, 16384, PixelFormat::kCga, 640, 200, 80},
      {0x07, 80, 25, 16, 4096, PixelFormat::kText, 80, 25, 160},
      {0x0D, 40, 25, 8, 8192, PixelFormat::kPlanar, 320, 200, 40},
      {0x0E, 80, 25, 8, 16384, PixelFormat::kPlanar, 640, 200, 80},
      {0x10, 80, 25, 14, 32768, PixelFormat::kPlanar, 640, 350, 80},
      {0x12, 80, 30, 16, 38400, PixelFormat::kPlanar, 640, 480, 80},
      {0x13, 40, 25, 8, 64000, PixelFormat::kIndexed8, 320, 200, 320},
      {0x14, 132, 25, 16, 8192, PixelFormat::kText, 132, 25, 264},
  };
  for (const Case& c : cases) {
    platform::Machine pc(platform::MachineConfig{});
    // Moves the cursor off row 0 first; without this the check that it goes home would pass even
    // if the mode set left it alone.
    platform::SetCursorPosition(pc, 0, 5, 5);
    platform::SetBiosVideoMode(pc, c.mode);
    const platform::VideoModeInfo mode = platform::GetVideoMode(pc);
    EXPECT_EQ(mode.mode, c.mode);
    EXPECT_EQ(mode.columns, c.want_columns) << "mode " << int{c.mode};
    const platform::FontInformation font = platform::GetFontInformation(pc, 0);
    EXPECT_TRUE(font.answered);
    EXPECT_EQ(font.char_height, c.want_char_height) << "mode " << int{c.mode};
    // The BIOS reports the last row's number, not the number of rows: 29 stands for the 30 rows of
    // mode 0x12.
    EXPECT_EQ(font.rows_less1 + 1, c.want_rows) << "mode " << int{c.mode};
    EXPECT_EQ(platform::ReadRealWord(pc, kBda, platform::bda::kVideoPageBytes), c.want_page_bytes)
        << "mode " << int{c.mode};
    EXPECT_EQ(platform::GetCursorPosition(pc, 0).row, 0) << "the cursor goes home";
    const platform::ScreenLayout& layout = platform::AdapterLayout(pc);
    EXPECT_EQ(layout.format, c.want_format) << "mode " << int{c.mode};
    EXPECT_EQ(layout.width, c.want_width) << "mode " << int{c.mode};
    EXPECT_EQ(layout.height, c.want_height) << "mode " << int{c.mode};
    EXPECT_EQ(layout.bytes_per_line, c.want_bytes_per_line) << "mode " << int{c.mode};
  }
}

TEST(BiosVideo, NumbersAVgaDoesNotHaveSetNothing) {
  for (const uint8_t mode : {0x08, 0x0A, 0x0C, 0x15, 0x7F, 0xFF}) {
    platform::Machine pc(platform::MachineConfig{});
    platform::SetBiosVideoMode(pc, 0x13);
    // A mark in the first byte of graphics memory. A refused mode number must keep the memory as
    // well as the mode, so the 9 has to survive the second call.
    platform::WriteRealByte(pc, 0xA000, 0, 9);
    platform::SetBiosVideoMode(pc, mode);
    EXPECT_EQ(platform::GetVideoMode(pc).mode, 0x13) << "mode " << int{mode};
    EXPECT_EQ(platform::ReadRealByte(pc, 0xA000, 0), 9) << "mode " << int{mode};
  }
}

TEST(BiosVideo, DacBlocksOfSixBitValues) {
  struct Case {
    const char* name;
    uint16_t first, count;
    std::vector<uint8_t> values;
    uint16_t read_first;
    std::vector<uint8_t> want;  // read back from read_first, as many as want holds
  };
  // Two rows write registers 255 and 256 from six values: 7, 8, 9 must land in 255, and 10, 11, 12
  // must not wrap round into register 0. The row with a count of 0 expects the power-on colour of
  // register 3, which shows that nothing was written.
  const Case cases[] = {
      {"one register", 5, 1, {63, 32, 0}, 5, {63, 32, 0}},
      {"values keep their low 6 bits", 0, 1, {0xFF, 0x40, 0x81}, 0, {0x3F, 0x00, 0x01}},
      {"a block of two", 100, 2, {1, 2, 3, 4, 5, 6}, 100, {1, 2, 3, 4, 5, 6}},
      {"past 255 nothing is written", 255, 2, {7, 8, 9, 10, 11, 12}, 0, {0, 0, 0}},
      {"the last register", 255, 2, {7, 8, 9, 10, 11, 12}, 255, {7, 8, 9}},
      {"a count of 0", 3, 0, {}, 3, {0, 0x2A, 0x2A}},
  };
  for (const Case& c : cases) {
    platform::Machine pc(platform::MachineConfig{});
    platform::SetDacBlock(pc, c.first, c.count, c.values.data());
    // One register's worth of room beyond the expected bytes, filled with a mark that no 6-bit
    // value can equal.
    std::vector<uint8_t> have(c.want.size() + 3, 0xEE);
    // Asks for one register more than expected: 3 wanted bytes give 3 / 3 + 1 = 2 registers. From
    // 255 the second one does not exist, so its three bytes must keep the mark.
    platform::GetDacBlock(pc, c.read_first, static_cast<uint16_t>(c.want.size() / 3 + 1),
                          have.data());
    for (size_t i = 0; i < c.want.size(); ++i) {
      EXPECT_EQ(have[i], c.want[i]) << c.name << ", byte " << i;
    }
    if (c.read_first == 255) {
      EXPECT_EQ(have[3], 0xEE) << c.name << ": no register past 255 is read";
    }
  }
}

}  // namespace
