// The video BIOS's cursor and mode in the BIOS data area, and cursor moves reaching the terminal
// that shows the text screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/bios_video.h"
#include "platform/machine.h"
#include "platform/real_memory.h"
#include "tests/support/harness.h"

namespace {

// The tests call the video BIOS functions on a fresh Machine and check the result from another
// side: the BIOS data area in real memory, the adapter's screen layout, the DAC registers read
// back, or the bytes a pseudo-terminal receives. Tables hold the cases. Where a call must do
// nothing, the state is first set to something recognisable, so that a stray change shows.
constexpr uint16_t kBda = platform::kBiosDataSegment;

TEST(BiosVideo, PowerOnStateIsColourTextMode) {
  platform::Machine pc(platform::MachineConfig{});
  const platform::VideoModeInfo mode = platform::GetVideoMode(pc);
  EXPECT_EQ(mode.mode, 0x03);
  EXPECT_EQ(mode.columns, 80);
  EXPECT_EQ(mode.page, 0);
  // The data area holds the number of the last row, so 25 rows read as 24.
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
    // 50 ms of silence counts as the end of the output. A check that nothing came therefore costs
    // that wait, and bytes written later than that would turn up in the next call.
    if (poll(&p, 1, 50) <= 0) return out;
    char bytes[64];
    const ssize_t n = read(master, bytes, sizeof bytes);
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
    // The row is the high byte and the column the low one, both from 0, while the terminal's
    // escape sequence counts from 1: row 4, column 9 is 0x0409 in memory and 5;10 on the terminal.
    uint16_t want_word;      // the page's cursor word at 0040:0050 + 2 * page afterwards
    const char* want_bytes;  // what the terminal receives
  };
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
  platform::Machine pc(config);
  for (const Case& c : cases) {
    platform::SetCursorPosition(pc, c.page, c.row, c.column);
    // Each page has a word of its own: page 3 has its cursor at 0x50 + 6 = 0x56.
    const uint16_t have_word =
        platform::ReadRealWord(pc, kBda, static_cast<uint16_t>(0x50 + 2 * c.page));
    EXPECT_EQ(have_word, c.want_word) << c.name << ": have " << have_word << ", want "
                                      << c.want_word;
    // Emptied after each move, so that every case sees its own bytes only.
    const std::string have = Drain(master);
    EXPECT_EQ(have, c.want_bytes) << c.name << ": have " << torv_test::Visible(have) << ", want "
                                  << torv_test::Visible(c.want_bytes);
  }
  // Pages run from 0 to 7, so this call must send nothing to the terminal.
  platform::SetCursorPosition(pc, 8, 1, 1);
  EXPECT_EQ(Drain(master), "") << "page 8 does not exist";
}

}  // namespace
