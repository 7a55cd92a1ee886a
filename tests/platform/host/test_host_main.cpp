// The host's end of the program: TORV_DOS_VERSION read strictly, and a refused setting reported on
// standard error with exit code 1 before the program runs.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/harness.h"

namespace {

TEST(HostMain, DosVersionSetting) {
  struct Case {
    const char* value;
    std::string want_out;  // what the program writes (the DOS version check's message or none)
    std::string want_err;
    int want_exit;
  };
  const auto refused = [](const std::string& value) {
    return "torv: TORV_DOS_VERSION must be M.N, such as 5.0 (have \"" + value + "\")\n";
  };
  const std::string too_old = "DOS 3.0 or later required for VARN";
  // An accepted version lets the program run: it searches for PICS.GIF and finds none.
  const std::string runs = "Specified file not found\r\n";
  const Case cases[] = {
      {"3.0", "", runs, 0},
      {"255.255", "", runs, 0},
      {"10.0", "", runs, 0},
      {"0.0", too_old, "", 1},
      {"2.99", too_old, "", 1},
      {"5", "", refused("5"), 1},
      {"5.", "", refused("5."), 1},
      {".5", "", refused(".5"), 1},
      {"5.0.1", "", refused("5.0.1"), 1},
      {"256.0", "", refused("256.0"), 1},
      {"5.256", "", refused("5.256"), 1},
      {"99999999999.0", "", refused("99999999999.0"), 1},
      {"-0.0", "", refused("-0.0"), 1},
      {"+5.0", "", refused("+5.0"), 1},
      {" 5.0", "", refused(" 5.0"), 1},
      {"5.0 ", "", refused("5.0 "), 1},
      {"", "", refused(""), 1},
  };
  for (const Case& c : cases) {
    torv_test::RunOptions options;
    options.env = {{"TORV_DOS_VERSION", c.value}};
    const torv_test::RunResult r = torv_test::RunTorv({"PICS"}, options);
    EXPECT_EQ(r.exit_code, c.want_exit) << "\"" << c.value << "\": have " << r.exit_code
                                        << ", want " << c.want_exit;
    EXPECT_EQ(r.out, c.want_out) << "\"" << c.value << "\": have " << torv_test::Visible(r.out)
                                 << ", want " << torv_test::Visible(c.want_out);
    EXPECT_EQ(r.err, c.want_err) << "\"" << c.value << "\": have " << torv_test::Visible(r.err)
                                 << ", want " << torv_test::Visible(c.want_err);
  }
}

}  // namespace
