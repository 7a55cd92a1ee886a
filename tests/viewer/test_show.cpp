// The whole show through the real binary, headless with virtual time: every snapshot compared
// pixel for pixel with the screen it should show, and the exit code, standard output and
// standard error byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/expected_screen.h"
#include "tests/support/harness.h"
#include "tests/support/show_fixtures.h"

namespace {

using torv_test::Centre;
using torv_test::Colours;
using torv_test::DrawImage;
using torv_test::DrawSplash;
using torv_test::ExpectedScreen;
using torv_test::FourColourTile;
using torv_test::GifImage;
using torv_test::Rgb;
using torv_test::Show;
using torv_test::SimpleGif;

// Goes both to DrawSplash and to Report, which prints it as hex without a prefix, so 0x13 reads
// "13" in the expected text.
constexpr uint16_t kVgaMode = 0x13;
constexpr uint16_t kMode640 = 0x101;

// Compares every snapshot of the show with the screens wanted, in order.
void ExpectScreens(const Show& show, const std::vector<ExpectedScreen>& want,
                   const std::string& name) {
  const std::vector<std::string> files = show.Snapshots();
  // The count is checked first because want[i] below would read past the end if there were more
  // files than screens. A failed ASSERT leaves this helper only, and the calling test carries on.
  ASSERT_EQ(files.size(), want.size()) << name << ": have " << files.size() << " snapshots, want "
                                       << want.size() << "; " << show.Describe();
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string diff = torv_test::CompareScreen(files[i], want[i]);
    // EXPECT rather than ASSERT lets the loop go on, so one run reports each differing snapshot;
    // the number in the message counts from 1.
    EXPECT_EQ(diff, "") << name << ": snapshot " << i + 1;
  }
}

// A still of the four colours in mode 0x13, drawn in the middle of the screen.
ExpectedScreen VgaStill(const std::vector<Rgb>& colours, uint16_t logical_w = 2,
                        uint16_t logical_h = 2, const GifImage& tile = FourColourTile()) {
  // It is the logical screen that is centred, not the tile. A 2 x 2 logical screen puts its corner
  // at ((320 - 2) / 2, (200 - 2) / 2) = (159, 99), and the tile is drawn relative to that.
  ExpectedScreen screen(320, 200);
  DrawImage(screen, Centre(320, logical_w), Centre(200, logical_h), tile, colours);
  return screen;
}

// Takes the screen by value, so the caller's copy stays without the splash and can still serve as
// the snapshot expected before it.
ExpectedScreen WithSplash(ExpectedScreen screen, uint16_t mode) {
  DrawSplash(screen, mode);
  return screen;
}

// The picture report's bytes for a 2 x 2 picture in mode 0x13 (output is not the console, so
// the cursor moves as ANSI sequences).
std::string Report(const std::string& name, uint16_t mode, const std::string& mode_size) {
  // Eight bytes are enough: a 16-bit mode number gives at most four hex digits and the terminating
  // null.
  char mode_hex[8];
  std::snprintf(mode_hex, sizeof mode_hex, "%X", mode);
  // Both 2x2 texts are fixed, so this fits 2 x 2 pictures alone. The mode and its size come in
  // separately because a repeated report shows mode 3 next to the size of the mode before it.
  return "\x1b[10;20H      File Name:  " + name + "\r\n" + "\x1b[11;20H      File Size:  2x2\r\n" +
         "\x1b[15;20H     Video Mode:  " + mode_hex + "\r\n" +
         "\x1b[16;20H     Video Size:  " + mode_size + "x256\r\n" +
         "\x1b[19;20H Displayed Area:  2x2\r\n";
}

// The plain course of a show without keys: the argument CAT finds cat.gif, one snapshot is taken
// of the picture, and a second once the splash lies over it with the picture still underneath.
TEST(Show, AStillThenTheSplashOverIt) {
  Show show;
  show.dir.Write("cat.gif", SimpleGif(2, 2, Colours(1), {FourColourTile()}));
  show.Run({"CAT", "0"});
  EXPECT_EQ(show.result.exit_code, 0) << show.Describe();
  // Joining the two streams checks with one comparison that both are empty.
  EXPECT_EQ(show.result.out + show.result.err, "") << show.Describe();
  const ExpectedScreen still = VgaStill(Colours(1));
  ExpectScreens(show, {still, WithSplash(still, kVgaMode)}, "still");
}

TEST(Show, TheSplashIn640x480OverThePicture) {
  Show show;
  // A logical screen of 640 x 480 chooses mode 0x101; the tile sits at (600, 400) in it.
  show.dir.Write("big.gif", SimpleGif(640, 480, Colours(2), {FourColourTile(600, 400)}));
  show.Run({"BIG", "0"});
  EXPECT_EQ(show.result.exit_code, 0) << show.Describe();
  // The logical screen is exactly as large as the mode, so its corner is (0, 0) and the tile's own
  // offset of (600, 400) is its place on the screen.
  ExpectedScreen still(640, 480);
  DrawImage(still, 0, 0, FourColourTile(600, 400), Colours(2));
  ExpectScreens(show, {still, WithSplash(still, kMode640)}, "640x480");
}

TEST(Show, KeysFromRedirectedInput) {
  // Two files; the first is an animation of two images, so that a key at its first image's wait
  // shows what it skips. The first key of the input is dropped by the key read at the start, and
  // the keys that follow end the waits one after the other.
  enum class Screens { kAll, kSkipA2, kEndAtA1 };
  // The screens are named by an enum because the expected pictures are the same for all cases; the
  // switch below turns the name into the list of snapshots.
  struct Case {
    const char* name;
    std::string keys;
    Screens want_screens;
    bool want_report;
  };
  const Case cases[] = {
      {"no key: every image, then the splash", "", Screens::kAll, false},
      {"the key typed before the start is dropped", "x", Screens::kAll, false},
      {"Enter (ESC [ 13 z) skips the rest of the file", "x\x1b[13z", Screens::kSkipA2, false},
      // After the report the next file sets its mode again.
      {"? shows the report, then the next file", "x?", Screens::kSkipA2, true},
      {"any other key ends the show", "x ", Screens::kEndAtA1, false},
      {"a line feed is any other key", "x\n", Screens::kEndAtA1, false},
      {"an arrow key too", "x\x1b[A", Screens::kEndAtA1, false},
  };
  const std::vector<Rgb> a = Colours(10);
  const std::vector<Rgb> b = Colours(20);
  GifImage second = FourColourTile();
  // One colour index for all four pixels makes the second image differ from the four-coloured
  // first, so a snapshot tells whether it was drawn.
  second.pixels = {3, 3, 3, 3};
  const ExpectedScreen a1 = VgaStill(a);
  // Starts from a1 because the second image is drawn over the first without clearing; it has the
  // same size and place and so covers it.
  ExpectedScreen a2 = a1;
  DrawImage(a2, Centre(320, 2), Centre(200, 2), second, a);
  const ExpectedScreen b1 = VgaStill(b);
  for (const Case& c : cases) {
    // A new Show for each case gives empty directories; snapshots left from an earlier case would
    // spoil the count.
    Show show;
    show.dir.Write("a.gif", SimpleGif(2, 2, a, {FourColourTile(), second}, 0));
    show.dir.Write("b.gif", SimpleGif(2, 2, b, {FourColourTile()}));
    show.Run({"*", "0"}, c.keys);
    EXPECT_EQ(show.result.exit_code, 0) << c.name << ": " << show.Describe();
    EXPECT_EQ(show.result.err, "") << c.name << ": " << show.Describe();
    // Only the "?" case writes anything. The report gives the name in upper case although the file
    // was written as a.gif.
    EXPECT_EQ(show.result.out, c.want_report ? Report("A.GIF", kVgaMode, "320x200") : "")
        << c.name << ": " << show.Describe();
    switch (c.want_screens) {
      case Screens::kAll:
        ExpectScreens(show, {a1, a2, b1, WithSplash(b1, kVgaMode)}, c.name);
        break;
      // B still appears, so the key skips the rest of one file and not the show; the splash then
      // lies over B.
      case Screens::kSkipA2:
        ExpectScreens(show, {a1, b1, WithSplash(b1, kVgaMode)}, c.name);
        break;
      // B is never drawn, so the splash lies over the first image of A.
      case Screens::kEndAtA1:
        ExpectScreens(show, {a1, WithSplash(a1, kVgaMode)}, c.name);
        break;
    }
  }
}

// Skipping the last file leaves no next one, so the show ends as it does when the wait runs out:
// with the splash over the picture and exit code 0.
TEST(Show, EnterOnTheLastFileEndsTheShow) {
  Show show;
  show.dir.Write("cat.gif", SimpleGif(2, 2, Colours(8), {FourColourTile()}));
  show.Run({"CAT", "0"}, "x\x1b[13z");
  EXPECT_EQ(show.result.exit_code, 0) << show.Describe();
  EXPECT_EQ(show.result.out + show.result.err, "") << show.Describe();
  const ExpectedScreen still = VgaStill(Colours(8));
  ExpectScreens(show, {still, WithSplash(still, kVgaMode)}, "Enter on the last file");
}

TEST(Show, TheEndOfRedirectedInputEndsTheProgram) {
  Show show;
  show.dir.Write("cat.gif", SimpleGif(2, 2, Colours(3), {FourColourTile()}));
  // The first key read takes the "x"; the image wait's poll finds the file's end. That poll
  // reads from the page the first read brought in, no DOS read, yet it is a look at the
  // keyboard: the picture it found on the screen is in the snapshots.
  show.Run({"CAT", "0"}, "x", true);
  EXPECT_EQ(show.result.exit_code, 255) << show.Describe();
  EXPECT_EQ(show.result.err, "   GET: End of File encountered\r\n") << show.Describe();
  EXPECT_EQ(show.result.out, "") << show.Describe();
  ExpectScreens(show, {VgaStill(Colours(3))}, "end of input");
}

TEST(Show, KeysInAFileLeaveASnapshotOfEveryPictureLookedAt) {
  // Two stills; the keys are there before they are looked for, so no look waits. Each look finds
  // the picture that stands on the screen; the marker file leaves out the splash but in the last
  // case, where the end of the input comes at the splash's look.
  struct Case {
    const char* name;
    std::string keys;
    bool marker;
    int want_exit;
    int want_screens;  // 1: a, 2: a and b, 3: a and the splash over it
  };
  const Case cases[] = {
      {"Enter, then a key that ends the show", "Z\x1b[13zx", true, 0, 2},
      {"a key that ends the show at the first picture", "Zx", true, 0, 1},
      {"the end of the input at the second picture", "Z\x1b[13z", true, 255, 2},
      {"the end of the input at the splash", "Zx", false, 255, 3},
  };
  const ExpectedScreen a = VgaStill(Colours(4));
  const ExpectedScreen b = VgaStill(Colours(5));
  for (const Case& c : cases) {
    Show show;
    show.dir.Write("a.gif", SimpleGif(2, 2, Colours(4), {FourColourTile()}));
    show.dir.Write("b.gif", SimpleGif(2, 2, Colours(5), {FourColourTile()}));
    if (c.marker) show.dir.Write("NOSPLASH.STN", "");
    show.Run({"*", "0"}, c.keys, true);
    EXPECT_EQ(show.result.exit_code, c.want_exit) << c.name << ": " << show.Describe();
    switch (c.want_screens) {
      case 1: ExpectScreens(show, {a}, c.name); break;
      case 2: ExpectScreens(show, {a, b}, c.name); break;
      default: ExpectScreens(show, {a, WithSplash(a, kVgaMode)}, c.name); break;
    }
  }
}

// With no byte at all, the key read at the start already meets the end of the input. The message
// and exit code match those of an end met later, during an image wait.
TEST(Show, AnEmptyInputFileEndsAtTheFirstKeyRead) {
  Show show;
  show.dir.Write("cat.gif", SimpleGif(2, 2, Colours(3), {FourColourTile()}));
  show.Run({"CAT", "0"}, "", true);
  EXPECT_EQ(show.result.exit_code, 255) << show.Describe();
  EXPECT_EQ(show.result.err, "   GET: End of File encountered\r\n") << show.Describe();
  EXPECT_TRUE(show.Snapshots().empty()) << "nothing is drawn before the first key read";
}

TEST(Show, QuestionMarkDuringTheReportShowsItAgainWithMode3) {
  Show show;
  show.dir.Write("cat.gif", SimpleGif(2, 2, Colours(4), {FourColourTile()}));
  // The "x" goes to the read at the start, the first "?" ends the image wait and brings up the
  // report, and the second is read while that report is showing.
  show.Run({"CAT", "0"}, "x??");
  EXPECT_EQ(show.result.exit_code, 0) << show.Describe();
  // The first report has left the screen in text mode, so the second names mode 3, yet it still
  // gives the picture's 320x200 as the video size.
  EXPECT_EQ(show.result.out,
            Report("CAT.GIF", kVgaMode, "320x200") + Report("CAT.GIF", 3, "320x200"))
      << show.Describe();
  // The show ends from the report: the splash sets entry 1's mode, which clears the screen.
  ExpectedScreen cleared(320, 200);
  ExpectScreens(show, {VgaStill(Colours(4)), WithSplash(cleared, kVgaMode)}, "report twice");
}

// The number of plays is the file's count, or the third argument when that count is 0, held to at
// most the fourth argument: 10 with a limit of 4 gives 4. A limit of 0 still leaves one play.
TEST(Show, ALoopingAnimationPlaysItsCountThenGoesOn) {
  struct Case {
    const char* name;
    uint16_t loop_count;
    std::string max_loops;
    int want_plays;
  };
  const Case cases[] = {
      {"count 2", 2, "5", 2},
      {"count 0 plays DEF_LOOPS (3)", 0, "5", 3},
      {"count 10 is capped by MAX_LOOPS", 10, "4", 4},
      {"MAX_LOOPS 0: a still's single play", 3, "0", 1},
  };
  for (const Case& c : cases) {
    Show show;
    const std::vector<Rgb> colours = Colours(30);
    // An image of colour 0 throughout ends each play, so the next play's first image changes the
    // screen again and the plays can be counted in the snapshots.
    GifImage dark = FourColourTile();
    dark.pixels = {0, 0, 0, 0};
    torv_test::GifWriter gif;
    gif.Screen(2, 2, colours).Loop(c.loop_count);
    gif.GraphicControl(0).Image(FourColourTile()).GraphicControl(0).Image(dark).Trailer();
    show.dir.Write("spin.gif", gif.Bytes());
    show.Run({"SPIN", "0", "3", c.max_loops});
    EXPECT_EQ(show.result.exit_code, 0) << c.name << ": " << show.Describe();
    const ExpectedScreen lit = VgaStill(colours);
    ExpectedScreen off = lit;
    DrawImage(off, 159, 99, dark, colours);
    std::vector<ExpectedScreen> want;
    // Each play adds two snapshots: a count of 2 gives lit, off, lit, off, and with the splash
    // five in all.
    for (int play = 0; play < c.want_plays; ++play) {
      want.push_back(lit);
      want.push_back(off);
    }
    // The last image of the last play is the dark one, so the splash lies over that.
    want.push_back(WithSplash(off, kVgaMode));
    ExpectScreens(show, want, c.name);
  }
}

TEST(Show, EraseOffDrawsTheNextPictureOverThePrevious) {
  struct Case {
    const char* name;
    std::string erase;
    bool want_kept;
  };
  const Case cases[] = {{"ERASE on: cleared", "YES", false}, {"ERASE off: kept", "NO", true}};
  for (const Case& c : cases) {
    Show show;
    // Both choose mode 0x13; the second, of a larger logical screen, sits further up and left.
    show.dir.Write("a.gif", SimpleGif(2, 2, Colours(40), {FourColourTile()}));
    // The 20 x 20 logical screen has its corner at (150, 90), against (159, 99) for the first
    // file. The two tiles do not overlap, so a kept first picture stays visible in full beside the
    // second.
    show.dir.Write("b.gif", SimpleGif(20, 20, Colours(50), {FourColourTile()}));
    // Arguments go by position and the erase setting is the ninth, so the eight before it have to
    // be written out.
    show.Run({"*", "0", "3", "5", "YES", "YES", "1024", "NO", c.erase});
    EXPECT_EQ(show.result.exit_code, 0) << c.name << ": " << show.Describe();
    const ExpectedScreen a = VgaStill(Colours(40));
    // The second picture is drawn on a copy of the first screen when that is kept, and on a blank
    // one when it is cleared.
    ExpectedScreen b = c.want_kept ? a : ExpectedScreen(320, 200);
    DrawImage(b, Centre(320, 20), Centre(200, 20), FourColourTile(), Colours(50));
    ExpectScreens(show, {a, b, WithSplash(b, kVgaMode)}, c.name);
  }
}

TEST(Show, AWildcardInASubdirectoryShowsEveryMatchInOrder) {
  Show show;
  // Written in the order c, a, b, so that showing them as a, b, c proves an order by name and not
  // by creation. The .txt beside them and e.gif in the current directory must not turn up.
  show.dir.Write("pics/c.gif", SimpleGif(2, 2, Colours(3), {FourColourTile()}));
  show.dir.Write("pics/a.gif", SimpleGif(2, 2, Colours(1), {FourColourTile()}));
  show.dir.Write("pics/b.gif", SimpleGif(2, 2, Colours(2), {FourColourTile()}));
  show.dir.Write("pics/d.txt", "not a picture");
  show.dir.Write("e.gif", SimpleGif(2, 2, Colours(5), {FourColourTile()}));
  // Both question marks are used up at the first file: one for its report and one for the repeat.
  // The show then goes on, because further files match, and b and c run without keys.
  show.Run({"pics\\*", "0"}, "x??");
  EXPECT_EQ(show.result.exit_code, 0) << show.Describe();
  // The report names the file with the pattern's directory.
  EXPECT_EQ(show.result.out,
            Report("pics\\A.GIF", kVgaMode, "320x200") + Report("pics\\A.GIF", 3, "320x200"))
      << show.Describe();
  // B stands alone on its screen: after the report in text mode the graphics mode is set anew, and
  // nothing of A remains.
  ExpectScreens(show,
                {VgaStill(Colours(1)), VgaStill(Colours(2)), VgaStill(Colours(3)),
                 WithSplash(VgaStill(Colours(3)), kVgaMode)},
                "wildcard");
}

// The marker is looked for in the current directory and not beside the pictures, which is why the
// picture lies in a subdirectory here. What counts is that it can be opened as a file; its content
// is empty in each case.
TEST(Show, TheMarkerFileInTheCurrentDirectoryLeavesOutTheSplash) {
  struct Case {
    const char* name;
    std::string marker;
    bool want_splash;
  };
  const Case cases[] = {
      {"no marker", "", true},
      {"marker in the current directory", "NOSPLASH.STN", false},
      {"marker in lower case", "nosplash.stn", false},
      {"marker beside the pictures only", "pics/NOSPLASH.STN", true},
      {"a directory of that name cannot be opened", "NOSPLASH.STN/x", true},
  };
  for (const Case& c : cases) {
    Show show;
    show.dir.Write("pics/cat.gif", SimpleGif(2, 2, Colours(6), {FourColourTile()}));
    // A path with a slash makes the directories it needs, so NOSPLASH.STN/x produces a directory
    // with the marker's name.
    if (!c.marker.empty()) show.dir.Write(c.marker, "");
    show.Run({"pics\\cat", "0"});
    EXPECT_EQ(show.result.exit_code, 0) << c.name << ": " << show.Describe();
    EXPECT_EQ(show.result.out + show.result.err, "") << c.name << ": " << show.Describe();
    const ExpectedScreen still = VgaStill(Colours(6));
    if (c.want_splash) {
      ExpectScreens(show, {still, WithSplash(still, kVgaMode)}, c.name);
    } else {
      ExpectScreens(show, {still}, c.name);
    }
  }
}

// Ends at which no picture was shown. Exit code 1 belongs to the file that is not a GIF; the
// others end with 0, so the message and the stream it goes to are what tell them apart.
TEST(Show, FailureEnds) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> card;
    std::string bytes;  // of cat.gif
    int want_exit;
    std::string want_out;
    std::string want_err;
  };
  const std::string still = SimpleGif(2, 2, Colours(9), {FourColourTile()});
  // Screen gets no palette and neither does the image, so the file has no colours to show its
  // pixels with.
  const std::string no_palette =
      torv_test::GifWriter().Screen(2, 2).Image(FourColourTile()).Trailer().Bytes();
  const std::string not_found = "Specified file not found\r\n";
  const std::string no_modes =
      "There are no Video modes available to TORV.\r\n"
      "This indicates either no VESA support,\r\n"
      "or no 16 or 24 bit color modes.\r\n";
  // In the case with VGA and VESA off, DOG matches no file, yet the message is about modes: the
  // mode list is built and found empty before the search. The vga card offers nothing but mode
  // 0x13, so turning VGA off alone empties its list.
  const Case cases[] = {
      {"no match", {"DOG", "0"}, {}, still, 0, "", not_found},
      {"CAT.GIF searches CAT.GIF.GIF", {"CAT.GIF"}, {}, still, 0, "", not_found},
      {"not a GIF",
       {"CAT"},
       {},
       "JFIF image",
       1,
       "File CAT.GIF is not in GIF format.\r\n",
       "Return code          1\r\n"},
      {"no palette", {"CAT"}, {}, no_palette, 0, "", "No Palette specified\r\n"},
      {"VGA and VESA off: no mode, no search",
       {"DOG", "0", "3", "5", "NO", "NO"},
       {},
       still,
       0,
       no_modes,
       ""},
      {"the vga card without VGA",
       {"CAT", "0", "3", "5", "NO"},
       {{"TORV_ADAPTER", "vga"}},
       still,
       0,
       no_modes,
       ""},
  };
  for (const Case& c : cases) {
    Show show;
    show.dir.Write("cat.gif", c.bytes);
    show.Run(c.args, "", false, c.card);
    EXPECT_EQ(show.result.exit_code, c.want_exit) << c.name << ": " << show.Describe();
    EXPECT_EQ(show.result.out, c.want_out) << c.name << ": " << show.Describe();
    EXPECT_EQ(show.result.err, c.want_err) << c.name << ": " << show.Describe();
    EXPECT_TRUE(show.Snapshots().empty()) << c.name << ": nothing is drawn, no splash";
  }
}

TEST(Show, AFileThatIsNotAGifEndsTheWholeShow) {
  Show show;
  show.dir.Write("a.gif", SimpleGif(2, 2, Colours(11), {FourColourTile()}));
  // The third letter breaks the GIF signature. The file sits between two good ones, so the test
  // shows what happens both before and after it.
  show.dir.Write("b.gif", "GIR89a");
  show.dir.Write("c.gif", SimpleGif(2, 2, Colours(12), {FourColourTile()}));
  show.Run({"*", "0"});
  EXPECT_EQ(show.result.exit_code, 1) << show.Describe();
  EXPECT_EQ(show.result.out, "File B.GIF is not in GIF format.\r\n") << show.Describe();
  EXPECT_EQ(show.result.err, "Return code          1\r\n") << show.Describe();
  // A was already shown when b was opened, so files are not checked ahead of the show. C is never
  // reached and no splash follows.
  ExpectScreens(show, {VgaStill(Colours(11))}, "a, then the end at b");
}

}  // namespace
