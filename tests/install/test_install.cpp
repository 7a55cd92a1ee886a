// cmake --install of this build into a scratch prefix, and with DESTDIR: exactly the program, its
// manual page, its desktop entry, the README, the licence and the samples; the installed program
// runs, and the manual page and the desktop entry pass their checkers where those are installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;

using torv_test::RunOptions;
using torv_test::RunProgram;
using torv_test::RunResult;
using torv_test::TempDir;
using torv_test::Visible;

const std::vector<std::string> kInstalled = {
    "bin/torv",
    "share/applications/torv.desktop",
    "share/doc/torv/LICENSE",
    "share/doc/torv/README.md",
    "share/doc/torv/samples/README.md",
    "share/doc/torv/samples/anim.gif",
    "share/doc/torv/samples/photo.gif",
    "share/doc/torv/samples/testcard.gif",
    "share/man/man1/torv.1",
};

// Every file below root, by its path from root, sorted.
std::vector<std::string> FilesBelow(const std::string& root) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_directory()) files.push_back(fs::relative(entry.path(), root).generic_string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

RunResult Install(const std::vector<std::string>& args, const RunOptions& options = {}) {
  std::vector<std::string> all = {"--install", TORV_BUILD_DIR};
  all.insert(all.end(), args.begin(), args.end());
  return RunProgram(TORV_CMAKE, all, options);
}

TEST(Install, PrefixAndDestdir) {
  TempDir prefix;
  const RunResult r = Install({"--prefix", prefix.path()});
  ASSERT_EQ(r.exit_code, 0) << Visible(r.out + r.err);
  EXPECT_EQ(FilesBelow(prefix.path()), kInstalled);
  EXPECT_EQ(torv_test::ReadFile(prefix.path() + "/share/doc/torv/samples/anim.gif"),
            torv_test::ReadSample("anim.gif"));
  const RunResult version = RunProgram(prefix.path() + "/bin/torv", {"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "torv 1.0.0\n");

  TempDir staging;
  RunOptions options;
  options.env = {{"DESTDIR", staging.path()}};
  const RunResult staged = Install({"--prefix", "/usr"}, options);
  ASSERT_EQ(staged.exit_code, 0) << Visible(staged.out + staged.err);
  std::vector<std::string> want;
  for (const std::string& file : kInstalled) want.push_back("usr/" + file);
  EXPECT_EQ(FilesBelow(staging.path()), want);
}

TEST(Install, ManualPageAndDesktopEntryPassTheirCheckers) {
  const std::string source = TORV_SOURCE_DIR;
  struct Check {
    const char* tool;
    std::string command;  // its output (standard error included) must be empty
  };
  const Check checks[] = {
      {"groff", "groff -man -Tutf8 -ww -z " + source + "/share/man/torv.1 2>&1"},
      {"desktop-file-validate",
       "desktop-file-validate " + source + "/share/applications/torv.desktop 2>&1"},
  };
  for (const Check& c : checks) {
    if (torv_test::ShellOutput(std::string("command -v ") + c.tool).empty()) {
      std::printf("skipped: %s is not installed\n", c.tool);
      continue;
    }
    EXPECT_EQ(torv_test::ShellOutput(c.command), "") << c.tool;
  }
  const std::string desktop = torv_test::ReadFile(source + "/share/applications/torv.desktop");
  for (const char* line : {"Exec=torv %F\n", "MimeType=image/gif;\n", "Terminal=false\n"}) {
    EXPECT_NE(desktop.find(line), std::string::npos) << line;
  }
}

}  // namespace
