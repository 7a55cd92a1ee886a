// Output to standard handles redirected to a file, from a real process: the page cache delays
// what the program writes, and the write-backs, the messages written straight to standard error
// and the shell's append mode must still leave every byte once, in the order it was written.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/harness.h"

namespace {

// "line 0001" CR LF ... up to count, as the probe's putln-lines writes them (or from first on).
std::string Lines(int count, int first = 1) {
  std::string text;
  for (int i = first; i <= count; ++i) {
    char line[24];
    std::snprintf(line, sizeof line, "line %04d\r\n", i);
    text += line;
  }
  return text;
}

// Enough bytes that reading them through the cache pushes every page of standard output out.
std::string BigFile() { return std::string(64 * 512, 'b'); }

TEST(RedirectedOutput, AppendingKeepsWhatWasThereAndAddsEachLineOnce) {
  struct Case {
    const char* name;
    int lines;
  };
  // 400 lines fill several pages, written back at every burst of page traffic and at the end.
  const Case cases[] = {{"one line", 1}, {"a partly filled page", 30}, {"400 lines", 400}};
  for (const Case& c : cases) {
    torv_test::TempDir dir;
    dir.Write("BIG.BIN", BigFile());
    const std::string before = "earlier output\r\n";
    dir.Write("out", before);
    torv_test::RunOptions options;
    options.cwd = dir.path();
    options.stdout_path = "out";
    options.stdout_append = true;
    const torv_test::RunResult r =
        torv_test::RunProbe({"putln-lines", std::to_string(c.lines), "end"}, options);
    EXPECT_EQ(r.exit_code, 0) << c.name;
    const std::string have = dir.Read("out");
    const std::string want = before + Lines(c.lines);
    EXPECT_EQ(have.size(), want.size()) << c.name << ": have " << have.size() << " bytes, want "
                                        << want.size();
    EXPECT_TRUE(have == want) << c.name << ": have " << torv_test::Visible(have.substr(0, 200));
  }
}

TEST(RedirectedOutput, MessagesToStandardErrorFollowTheOutputOnTheSameFile) {
  struct Case {
    const char* name;
    int lines;
    const char* end;
    bool append;
    std::string want_tail;
    int want_exit;
  };
  const Case cases[] = {
      {"IOFAIL after one line", 1, "iofail", false, "  OPEN: FILE NOT FOUND\r\n", 5},
      {"IOFAIL after 51 lines and page traffic", 51, "iofail", false,
       "  OPEN: FILE NOT FOUND\r\n", 5},
      {"IOFAIL after 400 lines", 400, "iofail", false, "  OPEN: FILE NOT FOUND\r\n", 5},
      {"STOP after 51 lines", 51, "stop", false, "stopped\r\n", 0},
      {"STOP after 400 lines", 400, "stop", false, "stopped\r\n", 0},
      {"STOP after 400 lines, appending", 400, "stop", true, "stopped\r\n", 0},
  };
  for (const Case& c : cases) {
    torv_test::TempDir dir;
    dir.Write("BIG.BIN", BigFile());
    torv_test::RunOptions options;
    options.cwd = dir.path();
    options.stdout_path = "out";
    options.stdout_append = c.append;
    options.stderr_to_stdout = true;
    const torv_test::RunResult r =
        torv_test::RunProbe({"putln-lines", std::to_string(c.lines), c.end}, options);
    EXPECT_EQ(r.exit_code, c.want_exit) << c.name;
    const std::string have = dir.Read("out");
    const std::string want = Lines(c.lines) + c.want_tail;
    EXPECT_TRUE(have == want) << c.name << ": have " << have.size() << " bytes ending "
                              << torv_test::Visible(have.substr(have.size() > 80 ? have.size() - 80 : 0))
                              << ", want " << want.size() << " bytes";
  }
}

// The paged view's own messages are written straight to standard error; sent to the file standard
// output goes to, each must land between the output before it and the output after it, however
// the pages of that output go back.
TEST(RedirectedOutput, ThePagedViewsMessagesKeepTheirPlaceInTheOutput) {
  const std::string unopened = "VMREF: USE OF UN-OPENED FILE\r\n";
  const std::string writing = "VMREF: ERROR WRITING FILE\r\n";
  struct Case {
    const char* name;
    int lines;  // before the message, and as many after it
    const char* kind;
    const char* end;
    bool append;
    std::string message;
    std::string want_tail;
  };
  const Case cases[] = {
      {"one line each side", 1, "unopened", "end", false, unopened, ""},
      {"51 lines each side, with page traffic", 51, "unopened", "end", false, unopened, ""},
      {"400 lines each side", 400, "unopened", "end", false, unopened, ""},
      {"400 lines each side, appending", 400, "unopened", "end", true, unopened, ""},
      {"51 lines each side, then STOP", 51, "unopened", "stop", false, unopened, "stopped\r\n"},
      {"400 lines each side, then IOFAIL", 400, "unopened", "iofail", false, unopened,
       "  OPEN: FILE NOT FOUND\r\n"},
      // The message comes while the pages are being written back, and once more at the end; no
      // page traffic, which would write the page back (and fail) once more at each burst.
      {"a failed write-back between 51 lines each side", 51, "write-back", "end", false, writing,
       writing},
      {"a failed write-back between 400 lines each side", 400, "write-back", "end", false,
       writing, writing},
  };
  for (const Case& c : cases) {
    torv_test::TempDir dir;
    if (std::string(c.kind) == "unopened") dir.Write("BIG.BIN", BigFile());
    dir.Write("RO.BIN", "read only");
    const std::string before = c.append ? "earlier output\r\n" : "";
    if (c.append) dir.Write("out", before);
    torv_test::RunOptions options;
    options.cwd = dir.path();
    options.stdout_path = "out";
    options.stdout_append = c.append;
    options.stderr_to_stdout = true;
    torv_test::RunProbe({"putln-around-message", std::to_string(c.lines), c.kind, c.end},
                        options);
    const std::string have = dir.Read("out");
    const std::string want =
        before + Lines(c.lines) + c.message + Lines(2 * c.lines, c.lines + 1) + c.want_tail;
    const size_t at = have.find("VMREF");
    EXPECT_TRUE(have == want) << c.name << ": have " << have.size() << " bytes, want "
                              << want.size() << "; around the message: "
                              << torv_test::Visible(at == std::string::npos
                                                        ? have.substr(0, 80)
                                                        : have.substr(at > 20 ? at - 20 : 0, 80));
  }
}

// Two runs in a row on one open file, as "{ torv; torv; printf after; } > f" makes them: the
// descriptor, and with it the file offset, is the shell's, so each run must hand it back at the end
// of its own output, however its pages went back, or the next writer overwrites that output.
TEST(RedirectedOutput, TheSharedOffsetStandsAtTheEndOfTheOutputAtEveryEnd) {
  struct Case {
    const char* end;
    std::string tail;  // what the end itself writes to standard error, sent to the same file
  };
  // Killed by a signal, the program's dirty pages are lost; the probe writes them all back first.
  // The shell reports the signal on the standard error in force, so that one goes elsewhere.
  const Case cases[] = {{"end", ""},
                        {"stop", "stopped\r\n"},
                        {"iofail", "  OPEN: FILE NOT FOUND\r\n"},
                        {"signal", ""}};
  const std::string run_output(3000, 'w');
  for (const Case& c : cases) {
    torv_test::TempDir dir;
    const bool signal = std::string(c.end) == "signal";
    const std::string run = std::string("'") + TORV_PROBE + "' write-and-dirty 3000 25 1000 " +
                            c.end + (signal ? "; " : " 2>&1; ");
    torv_test::ShellOutput("cd '" + dir.path() + "' && { " + run + run +
                           "printf 'after\\n'; } > out 2>/dev/null");
    const std::string have = dir.Read("out");
    const std::string want = run_output + c.tail + run_output + c.tail + "after\n";
    EXPECT_EQ(have.size(), want.size()) << c.end;
    EXPECT_EQ(have.find("after"), want.size() - 6) << c.end;
    EXPECT_TRUE(have == want) << c.end;
  }
}

// "1<> f" opens the file for reading and writing without emptying it: the page standard output
// writes in comes in with the old bytes behind the output and goes back with them, and the offset
// must still be left behind the output, not behind those.
TEST(RedirectedOutput, TheSharedOffsetStandsBehindTheOutputNotTheOldBytesAfterIt) {
  torv_test::TempDir dir;
  dir.Write("out", std::string(100, 'z'));
  torv_test::ShellOutput("cd '" + dir.path() + "' && { '" + TORV_PROBE +
                         "' putln-lines 3 end; printf X; } 1<> out");
  const std::string have = dir.Read("out");
  const std::string want = Lines(3) + "X" + std::string(100 - Lines(3).size() - 1, 'z');
  EXPECT_TRUE(have == want) << "have " << torv_test::Visible(have);
}

}  // namespace
