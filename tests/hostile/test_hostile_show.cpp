// Hostile entries and names against the whole show of the real binary, headless with virtual
// time and no keys: what stands where a picture is expected (a directory, a FIFO, a dangling
// link, a file whose every read fails, one beyond 32 MiB, one without read permission), names of
// every length the command line carries, and small files that would run long if the viewer spent
// time on what nobody sees. Each ends with the exit code and the bytes a user would see, and
// none hangs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/expected_screen.h"
#include "tests/support/harness.h"
#include "tests/support/long_inputs.h"

namespace {

using torv_test::ReadFile;
using torv_test::ReadSample;
using torv_test::RunOptions;
using torv_test::RunResult;
using torv_test::RunTorv;
using torv_test::TempDir;
using torv_test::Visible;

// The show in dir, headless, with no keys (a pipe that has ended) and the marker file, so that
// it ends without the credits box.
RunResult Show(const TempDir& dir, const std::vector<std::string>& args) {
  dir.Write("NOSPLASH.STN", "");
  RunOptions options;
  options.cwd = dir.path();
  options.env = {{"TORV_DISPLAY", "none"}, {"TORV_CLOCK", "virtual"}};
  return RunTorv(args, options);
}

constexpr char kNotFound[] = "Specified file not found\r\n";
constexpr char kNotAGifOut[] = "File X.GIF is not in GIF format.\r\n";
constexpr char kNotAGifErr[] = "Return code          1\r\n";

TEST(HostileShow, EntriesWhereAPictureIsExpected) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> make;
    int exit_code;
    std::string out;
    std::string err;
  };
  const std::string big_tail(size_t{33} << 20, '\0');
  const Case cases[] = {
      // A directory does not match a search for files: as if there were no picture.
      {"directory X.GIF", [](const TempDir& d) { mkdir((d.path() + "/X.GIF").c_str(), 0755); }, 0,
       "", kNotFound},
      // A FIFO opens as a device with nothing to read: never a wait, not a GIF.
      {"FIFO X.GIF", [](const TempDir& d) { mkfifo((d.path() + "/X.GIF").c_str(), 0644); }, 1,
       kNotAGifOut, kNotAGifErr},
      {"dangling link",
       [](const TempDir& d) { symlink("nowhere.gif", (d.path() + "/X.GIF").c_str()); }, 0, "",
       kNotFound},
      // A file whose every read fails reads as empty pages: not a GIF.
      {"file that fails every read",
       [](const TempDir& d) { symlink("/proc/self/mem", (d.path() + "/X.GIF").c_str()); }, 1,
       kNotAGifOut, kNotAGifErr},
      // More than 32 MiB: the picture is shown; the view reads no further than 2^25.
      {"picture and 33 MiB of zeros",
       [&](const TempDir& d) { d.Write("X.GIF", ReadSample("testcard.gif") + big_tail); }, 0, "",
       ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    c.make(dir);
    const RunResult r = Show(dir, {"X", "0"});
    EXPECT_EQ(r.exit_code, c.exit_code)
        << c.name << ": have exit code " << r.exit_code << ", want " << c.exit_code;
    EXPECT_EQ(r.out, c.out) << c.name << ": have out \"" << Visible(r.out) << "\", want \""
                            << Visible(c.out) << "\"";
    EXPECT_EQ(r.err, c.err) << c.name << ": have err \"" << Visible(r.err) << "\", want \""
                            << Visible(c.err) << "\"";
  }
}

TEST(HostileShow, UnreadableByPermissions) {
  TempDir dir;
  dir.Write("X.GIF", ReadSample("anim.gif"));
  dir.Write("NOSPLASH.STN", "");
  chmod((dir.path() + "/X.GIF").c_str(), 0);
  RunOptions options;
  options.cwd = dir.path();
  options.env = {{"TORV_DISPLAY", "none"}, {"TORV_CLOCK", "virtual"}};
  if (geteuid() == 0) {
    // Permissions do not bind the superuser: the run is made as the user nobody, which must be
    // able to reach the directory and the binary (a first run without arguments shows it can).
    chmod(dir.path().c_str(), 0755);
    options.unprivileged = true;
    const RunResult probe = RunTorv({}, options);
    if (probe.exit_code != 0 || probe.err != "File name is required.\r\n") {
      GTEST_SKIP() << "the user nobody cannot run torv here (have exit " << probe.exit_code << ")";
    }
  }
  const RunResult r = RunTorv({"X", "0"}, options);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, kNotFound) << "have err \"" << Visible(r.err) << "\"";
}

// Names of every length the command line carries (123 characters and " 0"): PFNAME keeps 66 of
// them, and DOS cuts a name part to its 8 characters, so every name from 8 characters on that
// begins with the picture's name finds it, and shorter ones find nothing.
TEST(HostileShow, NamesOfEveryLengthUpToTheCommandLine) {
  TempDir dir;
  dir.Write("ABCDEFGH.GIF", ReadSample("anim.gif"));
  const std::string letters = "ABCDEFGH" + std::string(200, 'X');
  for (size_t n = 1; n <= 123; ++n) {
    const RunResult r = Show(dir, {letters.substr(0, n), "0"});
    const std::string want_err = n < 8 ? kNotFound : "";
    EXPECT_EQ(r.exit_code, 0) << "name of " << n << " characters: have exit " << r.exit_code;
    EXPECT_EQ(r.err, want_err) << "name of " << n << " characters: have err \""
                               << Visible(r.err) << "\"";
  }
}

// A path of directories as long as PFNAME allows: the directories' names come before the
// picture's in CUR_FILE (66 bytes), which is never overrun: a match whose whole name does not
// fit is passed over, and with none left the file-not-found step runs.
TEST(HostileShow, DeepPathsUpToTheNameField) {
  TempDir dir;
  std::string dos;
  std::string host;
  for (int i = 1; i <= 7; ++i) {
    dos += "DIRNAME" + std::to_string(i) + "\\";
    host += "DIRNAME" + std::to_string(i) + "/";
    std::filesystem::create_directories(dir.path() + "/" + host);
    dir.Write(host + "PIC.GIF", ReadSample("anim.gif"));
    const RunResult r = Show(dir, {dos + "PIC", "0"});
    const std::string want_err = dos.size() + 7 <= 66 ? "" : kNotFound;  // "PIC.GIF" after it
    EXPECT_EQ(r.exit_code, 0) << dos.size() + 3 << " characters: have exit " << r.exit_code;
    EXPECT_EQ(r.err, want_err) << dos.size() + 3 << " characters: have err \""
                               << Visible(r.err) << "\", want \"" << Visible(want_err) << "\"";
  }
}

// Inputs of a few MB that once ran for minutes, each against a short one that must show the
// same: an image 0 pixels wide whose codes fill the table and repeat its 4,091-byte string (no
// string of it is expanded now), and 10,000 frames of the longest delay in virtual time (the
// clock takes the ticks of a wait that no key can end at once). The snapshots, the exit code
// and both outputs are those of the short input.
TEST(HostileShow, LongInputsShowWhatTheirShortTwinsShow) {
  struct Case {
    const char* name;
    std::string long_input;
    std::string short_twin;
    bool snapshots;
  };
  const Case cases[] = {
      {"4.7 MB of code 4095 in an image 0 wide", torv_test::ZeroWidthFullTable(4700000),
       torv_test::ZeroWidthFullTable(0), true},
      {"20 frames of delay 65535", torv_test::LongDelays(20, 65535),
       torv_test::LongDelays(20, 1), true},
      {"10,000 frames of delay 65535", torv_test::LongDelays(10000, 65535),
       torv_test::LongDelays(10000, 1), false},
  };
  for (const Case& c : cases) {
    RunResult results[2];
    std::vector<std::string> shots[2];
    for (int i = 0; i < 2; ++i) {
      TempDir dir;
      TempDir shot_dir;
      dir.Write("X.GIF", i == 0 ? c.long_input : c.short_twin);
      dir.Write("NOSPLASH.STN", "");
      RunOptions options;
      options.cwd = dir.path();
      options.env = {{"TORV_DISPLAY", "none"}, {"TORV_CLOCK", "virtual"}};
      if (c.snapshots) options.env.emplace_back("TORV_SNAPSHOT", shot_dir.path());
      results[i] = RunTorv({"X", "0"}, options);
      for (const std::string& file : torv_test::SnapshotFiles(shot_dir.path())) {
        shots[i].push_back(ReadFile(file));
      }
    }
    EXPECT_EQ(results[0].exit_code, 0) << c.name;
    EXPECT_EQ(results[0].exit_code, results[1].exit_code) << c.name;
    EXPECT_EQ(results[0].out, results[1].out) << c.name << ": have out \""
                                              << Visible(results[0].out) << "\"";
    EXPECT_EQ(results[0].err, results[1].err) << c.name << ": have err \""
                                              << Visible(results[0].err) << "\"";
    EXPECT_FALSE(c.snapshots && shots[0].empty()) << c.name << ": no snapshot";
    EXPECT_TRUE(shots[0] == shots[1]) << c.name << ": the snapshots differ (" << shots[0].size()
                                      << " against " << shots[1].size() << ")";
  }
}

}  // namespace
