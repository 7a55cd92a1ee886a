// The torv binary's command line as a user meets it: the usage screen, the parser's messages, the
// DOS version check, the name test and the over-long command line, byte for byte with exit codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace {

using torv_test::RunOptions;
using torv_test::RunResult;
using torv_test::RunTorv;
using torv_test::Visible;

// One line of the usage screen: nine blanks, the name, dots, the type and size, LF CR.
std::string UsageLine(const std::string& name, int dots, const std::string& type) {
  return std::string(9, ' ') + name + std::string(dots, '.') + type + "\n\r";
}

const std::string kUsage = std::string("\x1b[37;44m\x1b[H\x1b[JProgram: TORV\n\r") +
                           UsageLine("PFNAME", 26, "Z(66)") +
                           UsageLine("FILE_DELAY", 22, "U(2)") +
                           UsageLine("DEF_LOOPS", 23, "U(2)") +
                           UsageLine("MAX_LOOPS", 23, "U(2)") +
                           UsageLine("VGA", 29, "B(1)") +
                           UsageLine("VESA", 28, "B(1)") +
                           UsageLine("MAXWIDE", 25, "U(2)") +
                           UsageLine("NOWAIT", 26, "B(1)") +
                           UsageLine("ERASE", 27, "B(1)");

// An accepted command line goes on to the search, which finds no picture here.
const std::string kNotFound = "Specified file not found\r\n";

struct Case {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;
  std::string want_out;
  std::string want_err;
  int want_exit;
};

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    RunOptions options;
    options.env = c.env;
    const RunResult r = RunTorv(c.args, options);
    EXPECT_EQ(r.exit_code, c.want_exit) << c.name;
    EXPECT_EQ(r.out, c.want_out) << c.name << ":\nhave " << Visible(r.out) << "\nwant "
                                 << Visible(c.want_out);
    EXPECT_EQ(r.err, c.want_err) << c.name << ":\nhave " << Visible(r.err) << "\nwant "
                                 << Visible(c.want_err);
  }
}

TEST(Cli, UsageScreen) {
  RunCases({
      {"question mark", {"?"}, {}, kUsage, "", 1},
      // A typed "torv /?" has the three-character tail " /?": the slash separates and "?" is
      // the picture name. Only "TORV/?" typed without a blank gives the two-character tail, which
      // the in-process start-up tests cover.
      {"blank slash question mark", {"/?"}, {}, "", kNotFound, 0},
  });
}

TEST(Cli, ParserMessagesOnStandardOutputWithoutLineEnd) {
  RunCases({
      {"positional after named", {"MAXWIDE=800", "PICS"}, {},
       "Argument following BY_NAME must be BY_NAME.", "", 1},
      {"abbreviated name", {"PICS", "MAXW=800"}, {}, "Argument Name not found: MAXW", "", 1},
      {"longer name as typed", {"PICS", "maxWidth=800"}, {},
       "Argument Name not found: maxWidth", "", 1},
      {"unterminated literal", {"'PICS"}, {}, "Last Character literal is unterminated.", "", 1},
      {"given twice", {"PICS", "pfname=X"}, {}, "Argument or Alias already given: pfname", "", 1},
      {"not a number", {"PICS", "5s"}, {}, "Non-numeric value given for integer argument.", "",
       1},
      {"too large", {"PICS", "65536"}, {}, "Numeric value exceeds range for variable.", "", 1},
      {"not Boolean", {"PICS", "VGA=Y"}, {}, "Value given is not Boolean.", "", 1},
  });
}

TEST(Cli, DosVersionIsCheckedFirst) {
  RunCases({
      {"2.11 with the usage tail", {"?"}, {{"TORV_DOS_VERSION", "2.11"}},
       "DOS 3.0 or later required for VARN", "", 1},
      {"2.11 with a good line", {"PICS"}, {{"TORV_DOS_VERSION", "2.11"}},
       "DOS 3.0 or later required for VARN", "", 1},
      {"3.0 passes", {"PICS"}, {{"TORV_DOS_VERSION", "3.0"}}, "", kNotFound, 0},
  });
}

TEST(Cli, NameTestAndEnds) {
  const std::string arg125(125, 'A');
  const std::string arg126(126, 'A');
  RunCases({
      {"no arguments", {}, {}, "", "File name is required.\r\n", 0},
      {"empty literal", {"''"}, {}, "", "File name is required.\r\n", 0},
      {"blank question mark blank is a name", {"?", ""}, {}, "", kNotFound, 0},
      {"valid line", {"PICS\\*", "5"}, {}, "", kNotFound, 0},
      {"every option named", {"PFNAME=X", "FILE_DELAY=1", "DEF_LOOPS=1", "MAX_LOOPS=2",
                              "VGA=NO", "VESA=YES", "MAXWIDE=2000", "NOWAIT=ON", "ERASE=OFF"},
       {}, "", kNotFound, 0},
      {"tail of 126 characters", {arg125}, {}, "", kNotFound, 0},
      {"tail of 127 characters", {arg126}, {}, "",
       "torv: the command line is 127 characters long; DOS passes at most 126\n", 1},
  });
}

}  // namespace
