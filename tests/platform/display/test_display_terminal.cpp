// The terminal display: the bytes it writes as the screen goes from text to a picture and back
// (in-process, into a pipe), and the slide show of two samples in a real terminal under tmux: the
// picture on the alternate screen, the report after "?" at its rows and columns, Enter moving on,
// another key ending the show, and the terminal as it was afterwards, also after SIGTERM in the
// middle of a picture.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/pc/bios_keyboard.h"
#include "platform/pc/bios_video.h"
#include "platform/display/display_terminal.h"
#include "platform/pc/real_memory.h"
#include "tests/support/harness.h"
#include "tests/support/tmux_session.h"

namespace {

using torv_test::Visible;

std::string Drain(int fd) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

TEST(TerminalDisplay, PictureOnTheAlternateScreenAndBackToText) {
  torv_test::TestPc t;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  {
    platform::TerminalDisplay display(fds[1], *t.pc);
    display.Refresh(platform::ViewOfScreen(*t.pc));
    EXPECT_EQ(Drain(fds[0]), "") << "text mode: the terminal is the screen, nothing is drawn";

    platform::SetBiosVideoMode(*t.pc, 0x13);
    platform::FillReal(*t.pc, 0xA000, 0, 15, 320 * 100);  // the upper half white
    display.Refresh(platform::ViewOfScreen(*t.pc));
    const std::string picture = Drain(fds[0]);
    const std::string enter = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
    EXPECT_TRUE(StartsWith(picture, enter))
        << "have " << Visible(picture.substr(0, 40)) << ", want " << Visible(enter);
    EXPECT_NE(picture.find("\x1b[48;2;255;255;255m"), std::string::npos) << "white cells";

    display.Refresh(platform::ViewOfScreen(*t.pc));
    EXPECT_EQ(Drain(fds[0]), "") << "nothing changed: nothing rewritten";

    platform::FillReal(*t.pc, 0xA000, 0, 0, 320);  // the top line black
    display.Refresh(platform::ViewOfScreen(*t.pc));
    const std::string changed = Drain(fds[0]);
    // 320 x 200 on 80 x 24 cells: 77 columns from the second on.
    EXPECT_NE(changed.find("\x1b[1;2H"), std::string::npos) << "the top row is rewritten";
    EXPECT_EQ(changed.find("\x1b[10;1H"), std::string::npos)
        << "rows that did not change stay: have " << Visible(changed.substr(0, 200));

    platform::SetBiosVideoMode(*t.pc, 0x03);
    display.ConsoleWrite(platform::ViewOfScreen(*t.pc), 1, reinterpret_cast<const uint8_t*>("x"), 1);
    const std::string leave = "\x1b[0m\x1b[?1049l\x1b[?25h\x1b[H\x1b[2J";
    const std::string left = Drain(fds[0]);
    EXPECT_EQ(left, leave) << "have " << Visible(left) << ", want " << Visible(leave);
    display.ConsoleWrite(platform::ViewOfScreen(*t.pc), 1, reinterpret_cast<const uint8_t*>("y"), 1);
    EXPECT_EQ(Drain(fds[0]), "") << "the text goes on as it is";

    platform::SetBiosVideoMode(*t.pc, 0x13);
    display.Refresh(platform::ViewOfScreen(*t.pc));
    Drain(fds[0]);
  }
  const std::string at_end = Drain(fds[0]);
  EXPECT_EQ(at_end, "\x1b[0m\x1b[?1049l\x1b[?25h")
      << "the end in a picture gives the normal screen back: have " << Visible(at_end);
  close(fds[0]);
  close(fds[1]);
}

TEST(TerminalDisplay, ResizeRedrawsAtTheNewSize) {
  torv_test::TestPc t;
  torv_test::PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ok());
  fcntl(terminal.master, F_SETFL, O_NONBLOCK);
  winsize size{};
  size.ws_col = 40;
  size.ws_row = 12;
  ASSERT_EQ(ioctl(terminal.slave, TIOCSWINSZ, &size), 0);
  platform::TerminalDisplay display(terminal.slave, *t.pc);
  platform::SetBiosVideoMode(*t.pc, 0x13);
  platform::FillReal(*t.pc, 0xA000, 0, 15, 320 * 200);
  display.Refresh(platform::ViewOfScreen(*t.pc));
  const std::string first = Drain(terminal.master);
  EXPECT_NE(first.find("\x1b[12;"), std::string::npos) << "12 rows drawn";

  display.PumpEvents();
  EXPECT_EQ(Drain(terminal.master), "") << "no resize: nothing drawn";

  size.ws_col = 20;
  size.ws_row = 6;
  ASSERT_EQ(ioctl(terminal.slave, TIOCSWINSZ, &size), 0);
  ASSERT_EQ(kill(getpid(), SIGWINCH), 0);
  display.PumpEvents();
  const std::string redrawn = Drain(terminal.master);
  EXPECT_EQ(redrawn.compare(0, 8, "\x1b[0m\x1b[2J"), 0)
      << "cleared first: have " << Visible(redrawn.substr(0, 40));
  EXPECT_NE(redrawn.find("\x1b[6;"), std::string::npos) << "row 6 drawn";
  EXPECT_EQ(redrawn.find("\x1b[7;"), std::string::npos) << "nothing below row 6";
  EXPECT_EQ(redrawn.find(";21H"), std::string::npos) << "nothing right of column 20";
}

TEST(TerminalDisplay, GraphicsQueryAnswerChoosesKittyAndKeepsTypedKeys) {
  // The terminal (a pseudo-terminal, the key source in raw mode) has answered already, with a key
  // typed just before the answer.
  torv_test::TestPc t(torv_test::ConsoleOptions(true));
  ASSERT_TRUE(t.Type("q\x1b_Gi=31;OK\x1b\\\x1b[?62;22c"));
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  // Room for the whole picture in base64 (about 256 KB), which is written before it is read.
  ASSERT_GE(fcntl(fds[1], F_SETPIPE_SZ, 1 << 20), 1 << 19);
  {
    platform::TerminalDisplay display(fds[1], *t.pc);
    platform::SetBiosVideoMode(*t.pc, 0x13);
    display.Refresh(platform::ViewOfScreen(*t.pc));
    const std::string bytes = Drain(fds[0]);
    const std::string query = platform::kGraphicsQuery;
    EXPECT_EQ(bytes.compare(0, query.size(), query), 0) << "have " << Visible(bytes.substr(0, 60));
    EXPECT_NE(bytes.find("\x1b_Ga=T,f=24,i=1,p=1,q=2,C=1,s=320,v=200,"), std::string::npos)
        << "the picture goes by the kitty protocol: " << Visible(bytes.substr(0, 200));
    EXPECT_EQ(bytes.find("\xe2\x96\x80"), std::string::npos) << "no half blocks";
  }
  uint16_t word = 0;
  ASSERT_TRUE(platform::CheckEnhancedKeystroke(*t.pc, &word)) << "the typed key is kept";
  EXPECT_EQ(word, 0x1071) << "have " << std::hex << word;
  platform::ReadEnhancedKeystroke(*t.pc);
  EXPECT_FALSE(platform::CheckEnhancedKeystroke(*t.pc, &word))
      << "the answer is no key: have " << std::hex << word;
  close(fds[0]);
  close(fds[1]);
}

// ---- A real terminal --------------------------------------------------------------------------

using torv_test::ReadFile;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The run in a pane, in a directory holding two samples (a still photo, then the test card): the
// terminal's settings before and after, the program's pid and its exit status in files of dir.
std::string PaneScript(const torv_test::TempDir& dir) {
  const std::string d = dir.path();
  for (const char* name : {"photo.gif", "testcard.gif"}) {
    dir.Write(name, torv_test::ReadSample(name));
  }
  const std::string program = std::string(TORV_BINARY) + " \\* 400";
  dir.Write("run.sh", "cd " + d + "\nstty -g > before\n" +
                          "TORV_DISPLAY=terminal sh -c 'echo $$ > pid; exec " + program +
                          "'\necho $? > status.tmp\nstty -g > after\nmv status.tmp status\n" +
                          "sleep 60\n");
  return "sh " + d + "/run.sh";
}

TEST(TerminalDisplay, ShowInARealTerminal) {
  if (!torv_test::HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  torv_test::TempDir dir;
  torv_test::TmuxSession tmux(PaneScript(dir), 100, 40);
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.WaitForFormat("#{alternate_on}#{cursor_flag}", "10"))
      << "the picture shows on the alternate screen without the cursor";
  const std::string picture = tmux.Screen();
  EXPECT_NE(picture.find("\xe2\x96\x80"), std::string::npos) << "half blocks:\n" << picture;

  tmux.Keys("-l '?'");
  ASSERT_TRUE(tmux.WaitForText("File Name:")) << tmux.Screen();
  EXPECT_EQ(tmux.Format("#{alternate_on}#{cursor_flag}"), "01") << "the report is text";
  const std::vector<std::string> rows = Lines(tmux.Screen());
  ASSERT_GE(rows.size(), 19u);
  struct Want {
    int row;
    const char* text;  // from column 20 on
  };
  const Want wants[] = {
      {10, "      File Name:  PHOTO.GIF"},     {11, "      File Size:  320x240"},
      {15, "     Video Mode:  101"},           {16, "     Video Size:  640x480x256"},
      {19, " Displayed Area:  320x240"},
  };
  for (const Want& w : wants) {
    const std::string& line = rows[static_cast<size_t>(w.row - 1)];
    EXPECT_EQ(line.substr(0, 19), std::string(19, ' ')) << "row " << w.row << ": " << line;
    EXPECT_EQ(line.size() > 19 ? line.substr(19) : "", w.text) << "row " << w.row;
  }
  for (int row : {1, 12, 13, 14, 17, 18, 20}) {
    EXPECT_EQ(rows[static_cast<size_t>(row - 1)], "") << "row " << row << " is blank";
  }

  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForFormat("#{alternate_on}", "1")) << "Enter: the next picture";
  tmux.Keys("-l x");
  EXPECT_FALSE(torv_test::WaitForFile(dir.path() + "/status", 1))
      << "another key ends the show with the splash, which waits";
  EXPECT_EQ(tmux.Format("#{alternate_on}"), "1") << "the splash is a picture too";
  tmux.Keys("-l x");
  ASSERT_TRUE(torv_test::WaitForFile(dir.path() + "/status")) << "a key ends the splash";
  EXPECT_EQ(ReadFile(dir.path() + "/status"), "0\n");
  EXPECT_EQ(tmux.Format("#{alternate_on}#{cursor_flag}"), "01");
  const std::string screen = tmux.Screen();
  EXPECT_EQ(screen.find_first_not_of(" \n"), std::string::npos)
      << "the show ended in text mode 3, whose mode set cleared the screen:\n" << screen;
  const std::string before = ReadFile(dir.path() + "/before");
  EXPECT_FALSE(before.empty());
  EXPECT_EQ(ReadFile(dir.path() + "/after"), before) << "the terminal's settings came back";
}

TEST(TerminalDisplay, TerminalComesBackAfterSigtermInAPicture) {
  if (!torv_test::HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  torv_test::TempDir dir;
  torv_test::TmuxSession tmux(PaneScript(dir), 100, 40);
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.WaitForFormat("#{alternate_on}", "1"));
  const int pid = std::atoi(ReadFile(dir.path() + "/pid").c_str());
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  ASSERT_TRUE(torv_test::WaitForFile(dir.path() + "/status"));
  EXPECT_EQ(ReadFile(dir.path() + "/status"), "143\n") << "died of the signal";
  EXPECT_EQ(tmux.Format("#{alternate_on}#{cursor_flag}"), "01")
      << "the normal screen and the cursor are back";
  const std::string before = ReadFile(dir.path() + "/before");
  EXPECT_FALSE(before.empty());
  EXPECT_EQ(ReadFile(dir.path() + "/after"), before) << "the terminal's settings came back";
}

}  // namespace
