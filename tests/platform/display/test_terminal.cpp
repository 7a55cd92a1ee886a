// The terminal as the console's key source: its bytes and escape sequences as BIOS words of the
// enhanced keyboard (in-process, byte by byte), and a real terminal under tmux, with the
// terminal's settings back after the program ends normally and after SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/display/terminal.h"
#include "tests/support/harness.h"
#include "tests/support/tmux_session.h"
#include "tests/support/hex.h"

namespace {

using torv_test::HexList;

// Decode runs byte strings through a fresh decoder and collects the words it emits through this
// callback, whose context is the vector Decode returns. The tmux tests run the same decoding in a
// separate probe process on a real terminal and talk to it only through files in a temporary
// directory. There the order is fixed: wait for "out.ready", send keys or a signal, wait for
// "status", then read the other files.
void Collect(void* context, uint16_t word) {
  static_cast<std::vector<uint16_t>*>(context)->push_back(word);
}

// Feeds the pieces one after the other; a "|" piece stands for a pause of more than 25 ms.
std::vector<uint16_t> Decode(const std::vector<std::string>& pieces) {
  std::vector<uint16_t> words;
  platform::TerminalDecoder decoder;
  const platform::KeyWordSink sink{&Collect, &words};
  for (const std::string& piece : pieces) {
    if (piece == "|") {
      platform::TerminalQuiet(decoder, sink);
      continue;
    }
    for (char ch : piece) platform::FeedTerminalByte(decoder, static_cast<uint8_t>(ch), sink);
  }
  // The input's end counts as a pause too, so a pending ESC or half a sequence is settled before
  // the words are compared. Where a case already ends in "|", this second quiet call must add no
  // word.
  platform::TerminalQuiet(decoder, sink);
  return words;
}

TEST(TerminalKeys, BytesAndSequencesBecomeEnhancedKeyboardWords) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    std::vector<uint16_t> want;
  };
  // In most words the high byte is the scan code and the low byte the character: "\r" gives 1C and
  // 0D. The modifier parameter is one more than a bit sum of Shift 1, Alt 2 and Ctrl 4, so 5 is
  // Ctrl alone and 7 is Alt with Ctrl. 65547 is 65536 + 11: kept in 16 bits it would wrap to 11,
  // the number of F1, hence the expected empty list. Where a sequence is to be dropped, a key
  // typed after it shows that decoding resumes at the right byte.
  const Case cases[] = {
      {"Enter", {"\r"}, {0x1C0D}},
      {"late graphics answer is no key", {"\x1b_Gi=31;OK\x1b\\a"}, {0x1E61}},
      {"late device attributes are no key", {"\x1b[?62;4;22cb"}, {0x3062}},
      {"question mark", {"?"}, {0x353F}},
      {"letters and digits", {"aZ1 "}, {0x1E61, 0x2C5A, 0x0231, 0x3920}},
      {"Backspace both ways", {"\x7f\x08"}, {0x0E08, 0x0E08}},
      {"Tab", {"\t"}, {0x0F09}},
      {"Ctrl+C is a key", {"\x03"}, {0x2E03}},
      {"lone Esc after a pause", {"\x1b", "|", "a"}, {0x011B, 0x1E61}},
      {"Esc Esc", {"\x1b\x1b", "|"}, {0x011B, 0x011B}},
      {"Alt+x by ESC prefix", {"\x1bx"}, {0x2D00}},
      {"ESC and a byte without Alt form", {"\x1b!"}, {0x011B, 0x0221}},
      {"arrows", {"\x1b[A\x1b[B\x1b[D\x1b[C"}, {0x4800, 0x5000, 0x4B00, 0x4D00}},
      {"application arrows", {"\x1bOA\x1bOD"}, {0x4800, 0x4B00}},
      {"Home End by letter", {"\x1b[H\x1b[F\x1bOH\x1bOF"}, {0x4700, 0x4F00, 0x4700, 0x4F00}},
      {"editing keys", {"\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~"},
       {0x4700, 0x5200, 0x5300, 0x4F00, 0x4900, 0x5100}},
      {"F1-F4 by SS3", {"\x1bOP\x1bOQ\x1bOR\x1bOS"}, {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
      {"F5-F12 by number",
       {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~"},
       {0x3F00, 0x4000, 0x4100, 0x4200, 0x4300, 0x4400, 0x8500, 0x8600}},
      {"Ctrl+Right", {"\x1b[1;5C"}, {0x7400}},
      {"Alt+Up", {"\x1b[1;3A"}, {0x9800}},
      {"Ctrl+Alt+Up takes Alt", {"\x1b[1;7A"}, {0x9800}},
      {"Shift+F1", {"\x1b[1;2P"}, {0x5400}},
      {"Ctrl+F5", {"\x1b[15;5~"}, {0x6200}},
      {"Alt+F12", {"\x1b[24;3~"}, {0x8C00}},
      {"Shift+F11", {"\x1b[23;2~"}, {0x8700}},
      {"Ctrl+PgUp", {"\x1b[5;5~"}, {0x8400}},
      {"Shift+Tab", {"\x1b[Z"}, {0x0F00}},
      {"keypad Enter", {"\x1bOM"}, {0xE00D}},
      {"sequence split in pieces", {"\x1b", "[", "1", "5", "~"}, {0x3F00}},
      {"unknown final dropped", {"\x1b[99~x"}, {0x2D78}},
      {"number past 65535 is no key", {"\x1b[65547~"}, {}},
      {"private sequence dropped", {"\x1b[?1;2cA"}, {0x1E41}},
      {"half sequence dropped after a pause", {"\x1b[1;", "|", "b"}, {0x3062}},
      {"control byte breaks a sequence", {"\x1b[1\r"}, {0x1C0D}},
      {"byte above 7F", {"\xe9"}, {0x00E9}},
  };
  for (const Case& c : cases) {
    const std::vector<uint16_t> have = Decode(c.pieces);
    EXPECT_EQ(have, c.want) << c.name << ": have " << HexList(have) << ", want "
                            << HexList(c.want);
  }
}

// ---- A real terminal -------------------------------------------------------------------------

using torv_test::ReadFile;

// The probe in a tmux pane of 80 x 25 cells, between two "stty -g" of that pane; status gets its
// exit status.
std::string PaneCommand(const torv_test::TempDir& dir, const std::string& words) {
  const std::string d = dir.path();
  // The order of the script's lines matters. "echo $?" directly follows the probe, as another
  // command between them would replace its exit status. "status" gets its name by mv only after
  // "after" is written, so a test that sees "status" can read both files complete. The sleep keeps
  // the pane's shell alive meanwhile.
  dir.Write("run.sh", "stty -g > " + d + "/before\n" + TORV_PROBE + " keys-to-file " + d +
                          "/out " + words + "\necho $? > " + d + "/status.tmp\nstty -g > " + d +
                          "/after\nmv " + d + "/status.tmp " + d + "/status\nsleep 60\n");
  return "sh " + d + "/run.sh";
}

TEST(TerminalKeys, KeysOfARealTerminalArriveAsBiosWords) {
  if (!torv_test::HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  torv_test::TempDir dir;
  // The session is declared after dir and so destroyed before it, which keeps the script and its
  // output files in place while the pane exists.
  const torv_test::TmuxSession tmux(PaneCommand(dir, "5"), 80, 25);
  ASSERT_TRUE(tmux.started());
  // Keys go out only once the probe has announced itself; sent earlier they could reach the
  // terminal before its settings are changed.
  ASSERT_TRUE(torv_test::WaitForFile(dir.path() + "/out.ready"));
  tmux.Keys("Enter");
  tmux.Keys("-l '?'");
  tmux.Keys("Escape");
  tmux.Keys("Up");
  tmux.Keys("F1");
  ASSERT_TRUE(torv_test::WaitForFile(dir.path() + "/status"));
  EXPECT_EQ(ReadFile(dir.path() + "/out"), "1C0D\n353F\n011B\n4800\n3B00\n");
  EXPECT_EQ(ReadFile(dir.path() + "/status"), "0\n");
  const std::string before = ReadFile(dir.path() + "/before");
  // Two empty files would compare equal, so the check on the restored settings means something
  // only if the first stty wrote something.
  EXPECT_FALSE(before.empty());
  EXPECT_EQ(ReadFile(dir.path() + "/after"), before) << "the terminal's settings came back";
}

TEST(TerminalKeys, TerminalComesBackAfterASignal) {
  if (!torv_test::HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    const char* name;
    int signal_number;
    const char* want_status;  // the shell's $? for a death by that signal
  };
  // A shell reports death by signal n as 128 + n: SIGTERM is 15, giving 143, and SIGABRT is 6,
  // giving 134.
  const Case cases[] = {
      {"SIGTERM", SIGTERM, "143\n"},
      {"SIGABRT, as a crash ends the program", SIGABRT, "134\n"},
  };
  for (const Case& c : cases) {
    torv_test::TempDir dir;
    // No keys are sent here, so a probe asked for 1000 words is still waiting when the signal
    // comes.
    const torv_test::TmuxSession tmux(PaneCommand(dir, "1000"), 80, 25);
    ASSERT_TRUE(tmux.started()) << c.name;
    ASSERT_TRUE(torv_test::WaitForFile(dir.path() + "/out.ready")) << c.name;
    const int pid = std::atoi(ReadFile(dir.path() + "/out.ready").c_str());
    // atoi gives 0 for text without a number, and kill with 0 or a negative pid would signal a
    // whole process group, the test itself included.
    ASSERT_GT(pid, 0) << c.name;
    // Only the probe gets the signal. The shell that started it lives on to record the status and
    // the settings.
    ASSERT_EQ(kill(pid, c.signal_number), 0) << c.name;
    ASSERT_TRUE(torv_test::WaitForFile(dir.path() + "/status")) << c.name;
    EXPECT_EQ(ReadFile(dir.path() + "/status"), c.want_status) << c.name << ": died of the signal";
    const std::string before = ReadFile(dir.path() + "/before");
    EXPECT_FALSE(before.empty()) << c.name;
    EXPECT_EQ(ReadFile(dir.path() + "/after"), before)
        << c.name << ": the terminal's settings came back";
  }
}

}  // namespace
