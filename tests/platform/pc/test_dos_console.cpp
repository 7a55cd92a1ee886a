// DOS reads of the console device (INT 21h AH=3Fh on standard input while it is a terminal): a
// line edited until Enter, echoed, given with its carriage return and line feed, one line per
// read; in raw mode, characters of keys. The keys come from a pseudo-terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/dos_files.h"
#include "platform/pc/dos_files_state.h"
#include "tests/support/harness.h"

namespace {

using torv_test::TestPc;

// One DOS read of handle 0 with count bytes.
std::string Read(TestPc& t, uint16_t count) {
  std::string buffer(count, '\0');
  uint16_t n = 0;
  EXPECT_EQ(platform::ReadHandle(*t.pc, 0, buffer.data(), count, &n), platform::DosError::kNone);
  return buffer.substr(0, n);
}

TEST(DosConsole, CookedReadsGiveOneEditedLineEach) {
  struct Case {
    const char* name;
    std::string typed;
    std::vector<uint16_t> counts;  // one read each
    std::vector<std::string> want;
    std::string want_echo;  // the terminal turns each line feed written into CR LF
  };
  const Case cases[] = {
      {"a line", "hello\r", {128}, {"hello\r\n"}, "hello\r\r\n"},
      {"Backspace takes back a character", "helx\x7flo\r", {128}, {"hello\r\n"},
       "helx\b \blo\r\r\n"},
      {"Backspace at the start does nothing", "\x7f" "a\r", {128}, {"a\r\n"}, "a\r\r\n"},
      {"two lines typed ahead, one per read", "one\rtwo\r", {128, 128}, {"one\r\n", "two\r\n"},
       "one\r\r\ntwo\r\r\n"},
      {"a short count leaves the rest for the next read", "hello\r", {3, 128},
       {"hel", "lo\r\n"}, "hello\r\r\n"},
      {"cursor keys are passed over", "a\x1b[Ab\r", {128}, {"ab\r\n"}, "ab\r\r\n"},
      {"a control character echoes with a caret", "\x01\r", {128}, {"\x01\r\n"},
       "^A\r\r\n"},
      {"Backspace over a control character", "\x01\x7f" "b\r", {128}, {"b\r\n"},
       "^A\b \b\b \bb\r\r\n"},
  };
  for (const Case& c : cases) {
    TestPc t(torv_test::ConsoleOptions(true));
    ASSERT_GE(t.terminal_master(), 0) << "no terminal for standard input";
    ASSERT_TRUE(t.Type(c.typed)) << c.name;
    for (size_t i = 0; i < c.counts.size(); ++i) {
      const std::string have = Read(t, c.counts[i]);
      EXPECT_EQ(have, c.want[i]) << c.name << ", read " << i << ": have "
                                 << torv_test::Visible(have) << ", want "
                                 << torv_test::Visible(c.want[i]);
    }
    const std::string echo = t.TerminalOutput(c.want_echo.size());
    EXPECT_EQ(echo, c.want_echo) << c.name << ": echo " << torv_test::Visible(echo) << ", want "
                                 << torv_test::Visible(c.want_echo);
  }
}

TEST(DosConsole, AFullLineTakesNoMoreCharacters) {
  TestPc t(torv_test::ConsoleOptions(true));
  ASSERT_GE(t.terminal_master(), 0) << "no terminal for standard input";
  ASSERT_TRUE(t.Type(std::string(130, 'z') + "\r"));
  const std::string have = Read(t, 200);
  EXPECT_EQ(have, std::string(platform::kConsoleLineChars, 'z') + "\r\n")
      << "have " << have.size() << " bytes";
}

TEST(DosConsole, RawReadsGiveKeysWithoutEcho) {
  TestPc t(torv_test::ConsoleOptions(true));
  ASSERT_GE(t.terminal_master(), 0) << "no terminal for standard input";
  ASSERT_EQ(platform::SetDeviceInfo(*t.pc, 0, platform::device_info::kRaw),
            platform::DosError::kNone);
  ASSERT_TRUE(t.Type("a\r\x1b[A"));
  // Up has no character: 0, then its scan code 48h.
  const std::string have = Read(t, 4);
  EXPECT_EQ(have, std::string("a\r\0\x48", 4)) << "have " << torv_test::Visible(have);
  EXPECT_EQ(t.TerminalOutput(), "");
}

TEST(DosConsole, NoKeySourceGivesNothingAtOnce) {
  TestPc t(torv_test::ConsoleOptions(false));
  ASSERT_GE(t.terminal_master(), 0) << "no terminal for standard input";
  EXPECT_EQ(Read(t, 128), "");
}

}  // namespace
