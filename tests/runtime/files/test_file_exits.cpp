// The run-time's file statements ending a real process: their messages on standard error and
// their exit codes, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace {

using torv_test::RunResult;
using torv_test::Visible;

// Runs torv_probe with its standard input redirected from a regular file holding stdin_bytes,
// as a shell's "<" does.
RunResult RunProbeWithStdinFile(const std::vector<std::string>& args,
                                const std::string& stdin_bytes) {
  torv_test::RunOptions options;
  options.stdin_bytes = stdin_bytes;
  options.stdin_from_file = true;
  return torv_test::RunProbe(args, options);
}

// The test puts nothing into the directory it makes for each case, so what the probe asks for
// cannot be found there. Standard output must stay empty, since the report belongs on standard
// error alone.
TEST(FileExits, DefaultReportsAndExitCodes) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int want_exit;
    const char* want_err;
  };
  const Case cases[] = {
      {"OPEN of a missing file", {"open-missing"}, 5, "  OPEN: FILE NOT FOUND\r\n"},
      {"FNAME1 on a missing directory", {"fname1-bad-path"}, 17, "FNAME1: INVALID PATHNAME\r\n"},
  };
  for (const Case& c : cases) {
    torv_test::TempDir dir;
    torv_test::RunOptions options;
    options.cwd = dir.path();
    const RunResult got = torv_test::RunProbe(c.args, options);
    EXPECT_EQ(got.exit_code, c.want_exit) << c.name;
    EXPECT_EQ(got.err, c.want_err)
        << c.name << ": have " << Visible(got.err) << ", want " << Visible(c.want_err);
    EXPECT_EQ(got.out, "") << c.name;
  }
}

// All three bytes come back, so a CR in redirected input is plain data to GET. The read after them
// meets the end of the file, which ends the process with the message and exit code 255.
TEST(FileExits, GetMeetsTheEndOfRedirectedInput) {
  const RunResult got = RunProbeWithStdinFile({"get-stdin"}, "a\rZ");
  EXPECT_EQ(got.exit_code, 255);
  EXPECT_EQ(got.out, "a\rZ") << "have " << Visible(got.out);
  EXPECT_EQ(got.err, "   GET: End of File encountered\r\n") << "have " << Visible(got.err);
}

// The file holds 19 bytes and the text wanted is the 11 after the first four dots. The dots on
// both sides would show up in the message if the start or the length of the text were wrong.
TEST(FileExits, StopWithATextReadFromAFileUnit) {
  torv_test::TempDir dir;
  dir.Write("msg.txt", "....File unit 3....");
  torv_test::RunOptions options;
  options.cwd = dir.path();
  const RunResult got = torv_test::RunProbe({"stop-file-text"}, options);
  EXPECT_EQ(got.exit_code, 0);
  EXPECT_EQ(got.err, "File unit 3\r\n") << "have " << Visible(got.err);
  EXPECT_EQ(got.out, "");
}

}  // namespace
