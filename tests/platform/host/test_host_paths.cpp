// The host form through the real binary: pictures named by host paths (a list as the shell
// expands it, a directory, a quoted pattern), the long options against the DOS form's values,
// --help and --version, and the host paths that name no picture.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/host/host_command_line.h"
#include "tests/support/expected_screen.h"
#include "tests/support/harness.h"
#include "tests/support/show_fixtures.h"

namespace {

using torv_test::Colours;
using torv_test::ExpectedScreen;
using torv_test::FourColourTile;
using torv_test::GifImage;
using torv_test::RunOptions;
using torv_test::RunResult;
using torv_test::RunTorv;
using torv_test::Show;
using torv_test::SimpleGif;
using torv_test::TempDir;
using torv_test::Visible;

// BIOS mode 13h, 320 x 200 in 256 colours. The expected splash is drawn for the same mode whose
// size Still uses.
constexpr uint16_t kVgaMode = 0x13;

// A 2 x 2 still of the four colours of seed, as the show draws it in mode 0x13.
ExpectedScreen Still(uint8_t seed) {
  // A tile this small leaves the rest of the screen as the constructor set it, so a picture drawn
  // off its centred place fails the comparison too.
  ExpectedScreen screen(320, 200);
  torv_test::DrawImage(screen, torv_test::Centre(320, 2), torv_test::Centre(200, 2),
                       FourColourTile(), Colours(seed));
  return screen;
}

// Takes the same tile and palette as Still(seed), so a file written with StillGif(n) must come out
// as Still(n). Only the seed tells two pictures apart, which is why files whose order matters need
// different seeds.
std::string StillGif(uint8_t seed) {
  return SimpleGif(2, 2, Colours(seed), {FourColourTile()});
}

// The pictures of a show, then the splash over the last one.
void ExpectStills(const Show& show, const std::vector<uint8_t>& seeds, const std::string& name) {
  // Needs at least one seed, since back() on an empty vector is undefined.
  std::vector<ExpectedScreen> want;
  for (uint8_t seed : seeds) want.push_back(Still(seed));
  // The splash goes over a copy, so the last still is expected plain as well. Seeds {2, 1, 3} want
  // four snapshots: 2, 1, 3, and 3 again under the splash.
  want.push_back(want.back());
  torv_test::DrawSplash(want.back(), kVgaMode);
  const std::vector<std::string> files = show.Snapshots();
  // Ends this helper before the loop can index past want. A failed ASSERT returns from the helper
  // only, so the calling test goes on.
  ASSERT_EQ(files.size(), want.size()) << name << ": have " << files.size() << " snapshots, want "
                                       << want.size() << "; " << show.Describe();
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(torv_test::CompareScreen(files[i], want[i]), "") << name << ": snapshot " << i + 1;
  }
}

// Runs one command line that mixes relative, absolute and repeated paths, and reads the order back
// from the seeds of the snapshots.
TEST(HostPaths, AListAsTheShellExpandsItInTheGivenOrder) {
  Show show;
  // Write returns the path it wrote, which serves as the absolute argument. Directory and file
  // name both hold blanks, so splitting an argument at blanks would break the path.
  const std::string holiday =
      show.dir.Write("my pictures/A long holiday name with blanks.gif", StillGif(1));
  show.dir.Write("zoo/zebra.gif", StillGif(2));
  show.dir.Write("zoo/ant.GIF", StillGif(3));
  // Out of name order, one absolute, one file twice (shown once), as a shell or a file manager
  // may hand them over.
  show.Run({"zoo/zebra.gif", holiday, "zoo/ant.GIF", "./zoo/zebra.gif", "--delay", "0"});
  EXPECT_EQ(show.result.exit_code, 0) << show.Describe();
  EXPECT_EQ(show.result.out + show.result.err, "") << show.Describe();
  // Seed 2 is zebra, 1 the holiday picture, 3 ant. The fourth path spells zebra differently but is
  // the same file, so it adds no snapshot.
  ExpectStills(show, {2, 1, 3}, "list");
}

TEST(HostPaths, DirectoriesAndPatternsInNameOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<uint8_t> want;  // the stills shown, by seed
  };
  // The pattern case leaves out seed 1: the set [bc] holds lower-case letters only, so B.GIF does
  // not match it, while c.Gif and cat.gif do.
  const Case cases[] = {
      // Upper case sorts before lower case, as in the bytes of the names.
      {"a directory: its *.gif in any case", {"pics", "--delay=0"}, {1, 2, 3}},
      {"a directory with a trailing slash, and a file after it",
       {"--delay=0", "pics/", "one.gif"},
       {1, 2, 3, 4}},
      {"a quoted pattern", {"--delay=0", "pics/[bc]*"}, {2, 3}},
      {"-- before paths", {"--delay", "0", "--", "pics"}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    Show show;
    // The bytes of the names give the order B.GIF, c.Gif, cat.gif: 'B' comes before 'c', and '.'
    // before 'a' in the second place. The seeds 1, 2, 3 follow it.
    show.dir.Write("pics/B.GIF", StillGif(1));
    show.dir.Write("pics/c.Gif", StillGif(2));
    show.dir.Write("pics/cat.gif", StillGif(3));
    // No case wants seed 9, so showing this file would make one snapshot too many and fail the
    // count.
    show.dir.Write("pics/.hidden.gif", StillGif(9));  // hidden
    show.dir.Write("pics/notes.txt", "not a picture, not named *.gif");
    show.dir.Write("pics/sub.gif/deep.gif", StillGif(9));  // a directory, not entered
    // Lies outside pics, so it appears just in the case that names it, after the directory's three
    // pictures.
    show.dir.Write("one.gif", StillGif(4));
    show.Run(c.args);
    EXPECT_EQ(show.result.exit_code, 0) << c.name << ": " << show.Describe();
    ExpectStills(show, c.want, c.name);
  }
}

// Runs each setting twice, once in each form, and compares the two runs with each other instead of
// with drawn screens. The DOS form is the reference.
TEST(HostPaths, LongOptionsAreTheDosFormsValues) {
  // An animation that plays DEF_LOOPS times (loop count 0), and a still of a larger logical
  // screen: each host form gives the same snapshots, byte for byte, as its DOS form.
  struct Case {
    const char* name;
    std::vector<std::string> host;
    std::vector<std::string> dos;
  };
  // The DOS values go by position, so reaching NO in the VGA case means filling in loops 3 and max
  // loops 5. The host form leaves those two out and must still give the same snapshots.
  const Case cases[] = {
      {"loops", {"--loops", "2", "--delay", "0", "./spin.gif"}, {"SPIN", "0", "2"}},
      {"max loops", {"--max-loops=1", "--delay=0", "./spin.gif"}, {"SPIN", "0", "3", "1"}},
      {"no VGA: the next mode",
       {"--no-vga", "--delay", "0", "./spin.gif"},
       {"SPIN", "0", "3", "5", "NO"}},
      {"no VESA, no VGA: no mode",
       {"--no-vesa", "--no-vga", "./spin.gif"},
       {"SPIN", "FILE_DELAY=0", "VGA=NO", "VESA=NO"}},
      {"max width", {"--max-width", "300", "./big.gif"}, {"BIG", "MAXWIDE=300"}},
      {"no erase, last setting wins",
       {"--erase", "--delay", "0", "--no-erase", "./big.gif", "./spin.gif"},
       {"*", "0", "ERASE=NO"}},
      {"nowait, vga, vesa",
       {"--nowait", "--vga", "--vesa", "--delay", "0", "./spin.gif"},
       {"SPIN", "0", "NOWAIT=YES"}},
  };
  for (const Case& c : cases) {
    // Index 0 holds the host form's run and index 1 the DOS form's, in the order of the loop
    // below.
    std::vector<std::vector<std::string>> shots;
    std::vector<std::string> outputs;
    for (const std::vector<std::string>& args : {c.host, c.dos}) {
      Show show;
      torv_test::GifWriter gif;
      // The second frame has the tile's shape but pixel value 0 throughout, so the two frames of
      // the animation can be told apart.
      GifImage dark = FourColourTile();
      dark.pixels = {0, 0, 0, 0};
      gif.Screen(2, 2, Colours(5)).Loop(0);
      gif.GraphicControl(0).Image(FourColourTile()).GraphicControl(0).Image(dark).Trailer();
      // The DOS forms call this file SPIN, so they also rely on it being found without its
      // extension and in another case.
      show.dir.Write("spin.gif", gif.Bytes());
      // The logical screen is 400 wide, more than the 300 that the max width case allows, while
      // the picture itself is 300 x 200.
      show.dir.Write("big.gif", SimpleGif(400, 300, Colours(6), {FourColourTile(300, 200)}));
      show.Run(args);
      std::vector<std::string> bytes;
      // Keeps contents, not file names, because the two runs belong to separate Show objects.
      for (const std::string& file : show.Snapshots()) bytes.push_back(torv_test::ReadFile(file));
      shots.push_back(bytes);
      // Joins exit code and both streams into one string to compare. A silent success reads "0 |".
      outputs.push_back(std::to_string(show.result.exit_code) + " " + show.result.out + "|" +
                        show.result.err);
    }
    // Two runs that both showed nothing would compare equal, so a DOS run with no snapshots must
    // at least report an error or a nonzero exit code.
    EXPECT_FALSE(shots[1].empty() && outputs[1] == "0 |") << c.name << ": the DOS form shows";
    EXPECT_EQ(outputs[0], outputs[1]) << c.name;
    EXPECT_EQ(shots[0].size(), shots[1].size()) << c.name;
    // EXPECT_TRUE keeps the raw bytes of the snapshots out of the failure message.
    EXPECT_TRUE(shots[0] == shots[1]) << c.name << ": the snapshots differ";
  }
}

TEST(HostPaths, HelpAndVersion) {
  // The text comes from the linked function and is compared with the binary's output below, so the
  // test keeps no second copy of it.
  const std::string usage = platform::HostUsage();
  // With start position 0, rfind can match only at the very beginning, so this tests a prefix.
  EXPECT_EQ(usage.rfind("Usage: torv [OPTION]... FILE|DIRECTORY|'PATTERN'...\n", 0), 0u);
  for (const char* named : {"--delay", "--loops", "--max-loops", "--max-width", "--no-vga",
                            "--no-vesa", "--no-erase", "--nowait", "--dos", "TORV_DISPLAY",
                            "TORV_SNAPSHOT", "TORV_CLOCK", "TORV_ADAPTER", "Enter", "Exit codes"}) {
    EXPECT_NE(usage.find(named), std::string::npos) << named;
  }
  struct Case {
    std::vector<std::string> args;
    std::string want_out;
  };
  // In the third case the file does not exist, yet the help is printed with exit code 0: --help
  // wins over the paths beside it.
  const Case cases[] = {
      {{"--help"}, usage},
      {{"-h"}, usage},
      {{"--delay", "5", "--help", "nothing.gif"}, usage},
      {{"--version"}, "torv 1.0.0\n"},
  };
  for (const Case& c : cases) {
    const RunResult r = RunTorv(c.args);
    EXPECT_EQ(r.exit_code, 0) << c.args[0];
    EXPECT_EQ(r.out, c.want_out) << c.args[0] << ": have " << Visible(r.out);
    EXPECT_EQ(r.err, "") << c.args[0];
  }
}

TEST(HostPaths, PathsThatNameNoPicture) {
  TempDir dir;
  dir.Write("notes.gif", "plain text named like a picture");
  dir.Write("GI", "GI");  // shorter than the signature
  dir.Write("pics/good.gif", StillGif(1));
  // Comes before good.gif in name order. Naming the directory must fail on this file with nothing
  // on standard output.
  dir.Write("pics/bad.gif", "JFIF");
  dir.Write("pics/sub.gif/x", "");  // a directory named like a picture
  // An empty directory needs its own mkdir, as each Write leaves a file behind.
  mkdir((dir.path() + "/empty").c_str(), 0755);
  dir.Write("texts/a.txt", "");
  struct Case {
    std::vector<std::string> args;
    std::string want_err;
  };
  // An option that takes a value takes the next argument whatever it looks like, so "pics" and
  // "-1" are reported as bad values, not as a path or an option. 65536 is one past the accepted
  // range.
  const Case cases[] = {
      {{"./missing.gif"}, "torv: ./missing.gif: No such file or directory\n"},
      {{"pics/good.gif", "pics/missing.gif"},
       "torv: pics/missing.gif: No such file or directory\n"},
      {{"--", "missing.gif"}, "torv: missing.gif: No such file or directory\n"},
      {{"notes.gif"}, "torv: notes.gif: not a GIF file\n"},
      {{"./GI"}, "torv: ./GI: not a GIF file\n"},
      {{"pics"}, "torv: pics/bad.gif: not a GIF file\n"},
      {{"empty"}, "torv: empty: no GIF files in this directory\n"},
      {{"texts/"}, "torv: texts/: no GIF files in this directory\n"},
      {{"texts/*"}, "torv: texts/*: no GIF file matches\n"},
      {{"pics/*.png"}, "torv: pics/*.png: no GIF file matches\n"},
      {{"--", "pics/*/"}, "torv: pics/*/: no GIF file matches\n"},
      {{"/dev/null"}, "torv: /dev/null: not a GIF file (not a regular file)\n"},
      {{"--delay", "pics"},
       "torv: --delay takes a number of seconds from 0 to 65535 (have \"pics\")\n"},
      {{"--loops=65536", "pics"},
       "torv: --loops takes a number from 0 to 65535 (have \"65536\")\n"},
      {{"--max-width", "-1", "pics"},
       "torv: --max-width takes a number of pixels from 0 to 65535 (have \"-1\")\n"},
      {{"pics", "--delay"}, "torv: --delay needs a value: a number of seconds from 0 to 65535\n"},
      {{"--no-vga=yes", "pics"}, "torv: --no-vga takes no value\n"},
      {{"--slow", "pics"}, "torv: unknown option --slow (see torv --help)\n"},
      {{"--delay=1", "-x", "pics"}, "torv: unknown option -x (see torv --help)\n"},
      {{"--delay", "3"}, "torv: no picture named (see torv --help)\n"},
      {{"pics", "--dos"},
       "torv: --dos comes first, and the DOS command tail after it: torv --dos 'PICS\\*' 5\n"},
  };
  for (const Case& c : cases) {
    RunOptions options;
    options.cwd = dir.path();
    // No display and a virtual clock, so a case accepted by mistake opens no window.
    options.env = {{"TORV_DISPLAY", "none"}, {"TORV_CLOCK", "virtual"}};
    const RunResult r = RunTorv(c.args, options);
    EXPECT_EQ(r.exit_code, 1) << c.args[0];
    EXPECT_EQ(r.out, "") << c.args[0];
    EXPECT_EQ(r.err, c.want_err) << c.args[0] << ": have " << Visible(r.err);
  }
}

// Calls IsHostForm inside the test process, so the relative names are looked up from this
// process's own working directory.
TEST(HostPaths, WhichFormTheArgumentsAre) {
  TempDir dir;
  dir.Write("CARD.GIF", "GIF89a");
  dir.Write("PICS/A.GIF", "GIF89a");
  dir.Write("X,5", "");
  char cwd[4096];
  // The old directory must be known before the change, or it could not be restored at the end.
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  struct Case {
    std::vector<std::string> args;
    bool want_host;
  };
  // Pairs of cases show what decides: CARD.GIF alone is a host path, but with 5 after it a DOS
  // tail; missing.gif is DOS, but ./missing.gif is host.
  const Case cases[] = {
      // DOS forms that mean something, and the parser's errors the DOS suite checks.
      {{"?"}, false},
      {{"/?"}, false},
      {{"PICS\\*", "5"}, false},
      {{"CARD"}, false},
      {{"CARD.GIF", "5"}, false},
      {{"PICS", "5s"}, false},
      {{"X", "FILE_DELAY=5"}, false},
      {{"C:\\PICS\\*"}, false},
      {{"*/5"}, false},
      {{"X/5"}, false},
      {{"missing.gif"}, false},
      {{""}, false},
      {{}, false},
      {{"--dos", "./CARD.GIF"}, false},
      // Host forms.
      {{"CARD.GIF"}, true},
      {{"PICS"}, true},
      {{"X,5"}, true},  // a file of that name: --dos X,5 gives the DOS form
      {{"PICS/", "CARD.GIF"}, true},
      {{"PICS/*.GIF"}, true},
      {{"./missing.gif"}, true},
      {{dir.path() + "/PICS/A.GIF"}, true},
      {{"missing.gif", "--delay", "5"}, true},
      {{"--", "CARD"}, true},
      {{"-h"}, true},
      {{"--version"}, true},
  };
  for (const Case& c : cases) {
    std::string shown;
    // Brackets make an empty argument visible: {""} prints as [], and an empty list prints
    // nothing.
    for (const std::string& a : c.args) shown += "[" + a + "]";
    EXPECT_EQ(platform::IsHostForm(c.args), c.want_host) << shown;
  }
  // The working directory belongs to the whole process, so later tests would inherit it. The loop
  // uses EXPECT, not ASSERT, so a failed case still reaches this line.
  ASSERT_EQ(chdir(cwd), 0);
}

}  // namespace
