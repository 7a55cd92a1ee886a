// The end of the show in-process: the marker file, the splash over the last picture or in entry
// 1's mode after the report, its box cut to small screens, its wait, and the end in text mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "graphics/palette.h"
#include "graphics/scanline_writer.h"
#include "graphics/vesa_modes.h"
#include "platform/pc/video_adapter.h"
#include "tests/support/expected_screen.h"
#include "tests/support/harness.h"
#include "tests/support/show_fixtures.h"
#include "viewer/splash.h"
#include "viewer/viewer.h"

namespace {

using torv_test::ExpectedScreen;
using torv_test::Rgb;
using torv_test::TempDir;
using torv_test::TestPc;
using torv_test::TestPcOptions;

// Each test builds one of these first, makes its TestPc from options, runs EndShow inside it, then
// reads the pictures left in shots. The run must therefore stay alive until ExpectSnapshots has
// looked at the files. Both arguments have defaults: the SVGA adapter and no keys.
struct SplashRun {
  explicit SplashRun(const platform::AdapterDescription& adapter = platform::SvgaAdapter(),
                     const std::string& keys = "") {
    options.snapshot_directory = shots.path();
    options.adapter = adapter;
    // Without keys the stdin kind stays at its default; with keys, stdin becomes a pipe that holds
    // them before the show starts.
    if (!keys.empty()) {
      options.stdin_kind = torv_test::StdinKind::kPipe;
      options.stdin_bytes = keys;
    }
  }
  TempDir shots;
  TestPcOptions options;
};

// Compares the snapshot files with the wanted screens in order, first with first. An extra or a
// lacking snapshot fails as well as a wrong picture.
void ExpectSnapshots(const TempDir& shots, const std::vector<ExpectedScreen>& want,
                     const std::string& name) {
  const std::vector<std::string> files = torv_test::SnapshotFiles(shots.path());
  // A differing count must stop here, as the loop below indexes want by the number of files.
  // ASSERT leaves only this helper; the calling test goes on.
  ASSERT_EQ(files.size(), want.size())
      << name << ": have " << files.size() << " snapshots, want " << want.size();
  for (size_t i = 0; i < files.size(); ++i) {
    // CompareScreen gives an empty string for a match, so a failure prints its text.
    EXPECT_EQ(torv_test::CompareScreen(files[i], want[i]), "") << name << ": snapshot " << i + 1;
  }
}

viewer::VideoMode Entry(uint16_t mode, uint16_t width, uint16_t height) {
  return viewer::VideoMode{mode, width, height, 8};
}

TEST(Splash, AfterTheReportInEntry1sMode) {
  struct Case {
    const char* name;
    viewer::VideoMode entry1;
  };
  const Case cases[] = {
      {"mode 0x13: box over columns 16-303, rows 60-139", Entry(0x13, 320, 200)},
      {"640 x 480: box over columns 176-463, rows 200-279", Entry(0x101, 640, 480)},
  };
  for (const Case& c : cases) {
    SplashRun run;
    TestPc t(run.options);
    graphics::Graphics g(*t.rt);
    viewer::ViewerState v;
    v.ModeList.entries[0] = c.entry1;
    v.ModeList.count = 1;
    v.CUR_MODE = 3;  // the report was the last thing shown
    // Puts the adapter in the same mode that CUR_MODE claims.
    graphics::SetVideoMode(g, 3);
    // The lambda captures by reference, so the changes EndShow makes to g and v can be checked
    // after the exit.
    EXPECT_EQ(t.RunToExit([&] { viewer::EndShow(*t.rt, g, v); }), 0) << c.name;
    // CUR_MODE and MODE_WIDTH still describe the splash's mode, although the adapter itself is
    // back in mode 3.
    EXPECT_EQ(v.CUR_MODE, c.entry1.mode) << c.name;
    EXPECT_EQ(v.MODE_WIDTH, c.entry1.width) << c.name;
    EXPECT_EQ(g.screen.current_mode, 3) << c.name << ": the program ends in text mode";
    ExpectedScreen want(c.entry1.width, c.entry1.height);
    torv_test::DrawSplash(want, c.entry1.mode);
    ExpectSnapshots(run.shots, {want}, c.name);
    // The frame's corners, as the box's place says.
    const int left = c.entry1.width / 2 - 144;
    // Half of the 288 x 80 box is taken from the screen's centre. For 320 x 200, left = 160 - 144
    // = 16 and top = 100 - 40 = 60, so the last column is 16 + 287 = 303 and the last row 60 + 79
    // = 139.
    const int top = c.entry1.height / 2 - 40;
    // These look at the expected screen, not the snapshot: they tie DrawSplash to the places named
    // in the cases.
    EXPECT_EQ(want.At(left, top), 1) << c.name;
    EXPECT_EQ(want.At(left + 287, top + 79), 1) << c.name;
    EXPECT_EQ(want.At(left - 1, top), 0) << c.name;
    EXPECT_EQ(t.Stdout() + t.Stderr(), "") << c.name;
  }
}

TEST(Splash, OverTheLastPictureWhichStaysAroundTheBox) {
  SplashRun run;
  TestPc t(run.options);
  graphics::Graphics g(*t.rt);
  viewer::ViewerState v;
  // Entry 1 differs on purpose from the mode on screen: a switch to it would leave 0x13 in
  // CUR_MODE.
  v.ModeList.entries[0] = Entry(0x13, 320, 200);
  v.ModeList.count = 2;
  v.CUR_MODE = graphics::SetVideoMode(g, 0x101);
  // SetVideoMode is not given v, so the picture's size is filled in by hand.
  v.MODE_WIDTH = 640;
  v.MODE_HEIGHT = 480;
  // The picture: every row of indices 0-7 repeating, with colours of its own.
  std::vector<uint8_t> row(640);
  for (size_t x = 0; x < row.size(); ++x) row[x] = static_cast<uint8_t>(x % 8);
  std::vector<Rgb> colours;
  std::vector<uint8_t> palette;
  for (uint8_t i = 0; i < 8; ++i) {
    // Red rises and blue falls with the index: entry 3 is (96, 200, 159).
    colours.push_back(Rgb{static_cast<uint8_t>(i * 32), 200, static_cast<uint8_t>(255 - i * 32)});
    palette.insert(palette.end(), {colours.back().r, colours.back().g, colours.back().b});
  }
  graphics::LoadPalette(g, palette.data(), 0, 8, graphics::kOrderRgb);
  for (uint16_t y = 0; y < 480; ++y) graphics::PutByteRow(g, 0, y, row.data(), 640);

  EXPECT_EQ(t.RunToExit([&] { viewer::EndShow(*t.rt, g, v); }), 0);
  EXPECT_EQ(v.CUR_MODE, 0x101) << "no mode is set for the splash over a picture";
  ExpectedScreen want(640, 480);
  // The order matters: the splash's colours and box must come after the picture's, or entries 0-3
  // and the box's pixels would be overwritten.
  want.Load(0, colours);
  for (int y = 0; y < 480; ++y) want.Put(0, y, 640, 1, row);
  torv_test::DrawSplash(want, 0x101);  // entries 0-3 change colour around the box too
  ExpectSnapshots(run.shots, {want}, "over the picture");
}

TEST(Splash, TheBoxIsCutToAScreenSmallerThanIt) {
  platform::AdapterDescription card;
  card.kind = platform::AdapterKind::kCustom;
  // The first screen is too narrow for the 288 x 80 box but high enough; the second is too small
  // both ways.
  card.modes = {{0x120, 160, 120, 8, false}, {0x121, 256, 64, 8, false}};
  for (const viewer::VideoMode& entry : {Entry(0x120, 160, 120), Entry(0x121, 256, 64)}) {
    SplashRun run(card);
    TestPc t(run.options);
    graphics::Graphics g(*t.rt);
    viewer::ViewerState v;
    v.ModeList.entries[0] = entry;
    v.ModeList.count = 1;
    v.CUR_MODE = 3;
    const std::string name = std::to_string(entry.width) + "x" + std::to_string(entry.height);
    EXPECT_EQ(t.RunToExit([&] { viewer::EndShow(*t.rt, g, v); }), 0) << name;
    ExpectedScreen want(entry.width, entry.height);
    torv_test::DrawSplash(want, entry.mode, card);
    ExpectSnapshots(run.shots, {want}, name);
  }
}

TEST(Splash, WaitsTenSecondsOrUntilAKey) {
  struct Case {
    const char* name;
    std::string keys;
    // The timer's count at exit, which starts from 0 and covers the whole of EndShow.
    uint32_t want_ticks;
  };
  // Ten seconds at about 18.2 ticks a second are 182 ticks, and the wait ends one tick later, at
  // 183. A key already in the pipe ends it before any tick.
  const Case cases[] = {
      {"no key: t = 182, 183 ticks", "", 183},
      {"a key ends it at the first poll", "q", 0},
      {"Enter too", "\x1b[13z", 0},
  };
  for (const Case& c : cases) {
    SplashRun run(platform::SvgaAdapter(), c.keys);
    TestPc t(run.options);
    graphics::Graphics g(*t.rt);
    viewer::ViewerState v;
    v.ModeList.entries[0] = Entry(0x13, 320, 200);
    v.ModeList.count = 1;
    v.CUR_MODE = 3;
    EXPECT_EQ(t.RunToExit([&] { viewer::EndShow(*t.rt, g, v); }), 0) << c.name;
    EXPECT_EQ(t.pc->timer.base_count, c.want_ticks) << c.name;
  }
}

TEST(Splash, TheMarkerFileEndsTheShowInTextMode) {
  SplashRun run;
  TestPc t(run.options);
  // The file goes into the test PC's own directory, so it can be written only once t exists, and
  // must be there before EndShow runs.
  t.dir.Write("nosplash.stn", "");
  graphics::Graphics g(*t.rt);
  viewer::ViewerState v;
  v.ModeList.entries[0] = Entry(0x13, 320, 200);
  v.ModeList.count = 1;
  // Starting in a graphics mode makes the check for mode 3 below prove that EndShow set it.
  v.CUR_MODE = graphics::SetVideoMode(g, 0x13);
  EXPECT_EQ(t.RunToExit([&] { viewer::EndShow(*t.rt, g, v); }), 0);
  EXPECT_EQ(g.screen.current_mode, 3);
  EXPECT_EQ(v.CUR_MODE, 0x13) << "the text mode's number is not kept";
  EXPECT_TRUE(torv_test::SnapshotFiles(run.shots.path()).empty()) << "no splash is drawn";
  EXPECT_EQ(t.pc->timer.base_count, 0u) << "no wait";
  EXPECT_EQ(t.Stdout() + t.Stderr(), "");
}

}  // namespace
