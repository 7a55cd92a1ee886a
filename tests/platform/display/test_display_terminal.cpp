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

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/pc/bios_keyboard.h"
#include "platform/pc/bios_video.h"
#include "platform/display/display_terminal.h"
#include "platform/pc/dos_files.h"
#include "platform/pc/machine.h"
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

// The environment of a terminal that is no multiplexer (the suite may run inside tmux), for the
// test's life.
class PlainTerminalEnvironment {
 public:
  PlainTerminalEnvironment() {
    for (const char* name : {"TERM", "TMUX"}) {
      const char* value = getenv(name);
      saved_.emplace_back(name, value != nullptr ? std::string(value) : std::string());
      had_.push_back(value != nullptr);
    }
    setenv("TERM", "xterm-256color", 1);
    unsetenv("TMUX");
  }
  ~PlainTerminalEnvironment() {
    for (size_t i = 0; i < saved_.size(); ++i) {
      if (had_[i]) {
        setenv(saved_[i].first.c_str(), saved_[i].second.c_str(), 1);
      } else {
        unsetenv(saved_[i].first.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::string>> saved_;
  std::vector<bool> had_;
};

TEST(TerminalDisplay, GraphicsQueryAnswerChoosesKittyAndKeepsTypedKeys) {
  const PlainTerminalEnvironment plain;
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

// Reads fd (blocking) on a thread of its own until it has been quiet for 300 ms, starting after
// a pause, so that a writer meanwhile fills the terminal's buffer.
class SlowReader {
 public:
  SlowReader(int fd, int pause_ms) : thread_([this, fd, pause_ms] {
    usleep(static_cast<useconds_t>(pause_ms) * 1000);
    char buffer[4096];
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 300) <= 0) break;
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes_.append(buffer, static_cast<size_t>(n));
    }
  }) {}
  // Everything read, once the reader has stopped.
  const std::string& Bytes() {
    if (thread_.joinable()) thread_.join();
    return bytes_;
  }
  ~SlowReader() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::string bytes_;
  std::thread thread_;
};

// A terminal that another program left in non-blocking mode takes a picture far larger than its
// buffer whole, as a blocking one does, through the display and through DOS writes; its flags
// stay as they were.
TEST(TerminalDisplay, ANonBlockingTerminalGetsEveryByte) {
  torv_test::TestPc t;
  platform::SetBiosVideoMode(*t.pc, 0x13);
  // Noise: every cell of 200 x 60 its own colours, some 400 KB of half blocks.
  uint32_t seed = 12345;
  for (uint16_t i = 0; i < 320 * 200; ++i) {
    seed = seed * 1103515245u + 12345u;
    platform::WriteRealByte(*t.pc, 0xA000, i, static_cast<uint8_t>(seed >> 16));
  }
  const auto draw = [&](torv_test::PseudoTerminal& terminal, bool non_blocking) {
    winsize size{};
    size.ws_col = 200;
    size.ws_row = 60;
    ioctl(terminal.slave, TIOCSWINSZ, &size);
    const int flags = fcntl(terminal.slave, F_GETFL);
    if (non_blocking) fcntl(terminal.slave, F_SETFL, flags | O_NONBLOCK);
    SlowReader reader(terminal.master, non_blocking ? 200 : 0);
    {
      platform::TerminalDisplay display(terminal.slave, *t.pc);
      display.Refresh(platform::ViewOfScreen(*t.pc));
    }
    EXPECT_EQ(fcntl(terminal.slave, F_GETFL), flags | (non_blocking ? O_NONBLOCK : 0))
        << "the terminal's flags are as they were";
    return reader.Bytes();
  };
  torv_test::PseudoTerminal blocking;
  torv_test::PseudoTerminal non_blocking;
  ASSERT_TRUE(blocking.ok() && non_blocking.ok());
  const std::string want = draw(blocking, false);
  ASSERT_GT(want.size(), 200000u);
  const std::string have = draw(non_blocking, true);
  EXPECT_EQ(have.size(), want.size()) << "the display's picture";
  EXPECT_TRUE(have == want) << "the display's picture";

  // DOS writes to the same terminal, opened as a device.
  std::string name = ttyname(non_blocking.slave);
  std::replace(name.begin(), name.end(), '/', '\\');
  uint16_t h = 0;
  ASSERT_EQ(platform::OpenFile(*t.pc, name.c_str(), platform::access_mode::kReadWrite, &h),
            platform::DosError::kNone);
  const int fd = t.pc->files.handles[h].fd;
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  SlowReader reader(non_blocking.master, 200);
  const std::string text(60000, 'x');
  uint16_t total = 0;
  for (size_t at = 0; at < text.size(); at += 20000) {
    uint16_t written = 0;
    EXPECT_EQ(platform::WriteHandle(*t.pc, h, text.data() + at, 20000, &written),
              platform::DosError::kNone);
    total = static_cast<uint16_t>(total + written);
  }
  EXPECT_EQ(total, 60000);
  EXPECT_EQ(reader.Bytes(), text) << "the DOS writes";
  platform::CloseHandle(*t.pc, h);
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

// The colours and attributes in force where text begins in a pane captured with its escape
// sequences (capture-pane -e writes an SGR sequence, and only those, wherever they change): ""
// for the terminal's defaults, else the parameters that set them; "missing" without the text.
std::string AttributesAt(const std::string& captured, const std::string& text) {
  const size_t end = captured.find(text);
  if (end == std::string::npos) return "missing";
  std::string fg, bg, others;
  for (size_t at = captured.find("\x1b["); at < end; at = captured.find("\x1b[", at + 1)) {
    const size_t final_at = captured.find('m', at);
    if (final_at > end) break;
    std::istringstream params(captured.substr(at + 2, final_at - at - 2));
    std::vector<int> numbers;
    for (std::string p; std::getline(params, p, ';');) numbers.push_back(std::atoi(p.c_str()));
    if (numbers.empty()) numbers.push_back(0);
    for (size_t i = 0; i < numbers.size(); ++i) {
      const int n = numbers[i];
      std::string value = std::to_string(n);
      if ((n == 38 || n == 48) && i + 1 < numbers.size()) {  // 38;5;n or 38;2;r;g;b
        const size_t last = std::min(numbers.size() - 1, i + (numbers[i + 1] == 5 ? 2 : 4));
        while (i < last) value.append(";").append(std::to_string(numbers[++i]));
      }
      if (n == 0) {
        fg.clear(), bg.clear(), others.clear();
      } else if (n == 39 || n == 49) {
        (n == 39 ? fg : bg).clear();
      } else if ((n >= 30 && n <= 38) || (n >= 90 && n <= 97)) {
        // Appended, not added: g++ 12 at -O3 reports a false -Wrestrict on a literal added in
        // front of a temporary string.
        fg = "fg ";
        fg.append(value).append(" ");
      } else if ((n >= 40 && n <= 48) || (n >= 100 && n <= 107)) {
        bg = "bg ";
        bg.append(value).append(" ");
      } else if (n >= 20 && n <= 29) {
        others.clear();  // the ends of attributes: capture-pane ends them all together
      } else {
        others += value + " ";
      }
    }
  }
  return fg + bg + others;
}

TEST(TerminalDisplay, TheUsageScreenGivesTheTerminalItsColoursBack) {
  if (!torv_test::HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  torv_test::TempDir dir;
  // The usage screen is white on blue; what the shell writes after it must not be.
  const std::string binary = TORV_BINARY;
  dir.Write("run.sh", "TORV_DISPLAY=terminal " + binary + " '?'\nprintf 'PROMPT>'\ntouch " +
                          dir.path() + "/done\nsleep 60\n");
  torv_test::TmuxSession tmux("sh " + dir.path() + "/run.sh", 100, 40);
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(torv_test::WaitForFile(dir.path() + "/done"));
  ASSERT_TRUE(tmux.WaitForText("PROMPT>")) << tmux.Screen();
  const std::string captured = tmux.Captured();
  EXPECT_NE(AttributesAt(captured, "Program: TORV"), "") << "the usage screen has its colours";
  EXPECT_EQ(AttributesAt(captured, "PROMPT>"), "")
      << "the prompt's cells: " << Visible(captured.substr(0, 400));
}

TEST(TerminalDisplay, InsideTmuxThePaneTitleStays) {
  if (!torv_test::HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  torv_test::TempDir dir;
  torv_test::TmuxSession tmux(PaneScript(dir), 100, 40);
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.WaitForFormat("#{alternate_on}", "1")) << "the picture shows";
  usleep(300000);  // time for anything written with it to reach tmux
  // tmux names a pane after its host until a program gives it a title.
  EXPECT_EQ(tmux.Format("#{pane_title}"), tmux.Format("#{host}"))
      << "nothing the program wrote became the pane's title";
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
