// Whole files through the whole show: every sample picture through the real binary, and every
// truncation of an animation in-process, each running to its end (in the sanitizer build with no
// report, which would end the run with another exit code and text on standard error).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "tests/support/gif_writer.h"
#include "tests/support/harness.h"
#include "tests/support/show_fixtures.h"
#include "viewer/viewer.h"

namespace {

using torv_test::Visible;

const std::string kSamples = TORV_SAMPLES;

TEST(ShowFiles, EverySampleRunsToTheSplash) {
  std::vector<std::filesystem::path> samples;
  for (const auto& entry : std::filesystem::directory_iterator(kSamples)) {
    if (entry.path().extension() == ".gif") samples.push_back(entry.path());
  }
  ASSERT_FALSE(samples.empty()) << "no samples in " << kSamples;
  for (const std::filesystem::path& sample : samples) {
    torv_test::TempDir shots;
    torv_test::RunOptions options;
    options.env = {
        {"TORV_DISPLAY", "none"}, {"TORV_CLOCK", "virtual"}, {"TORV_SNAPSHOT", shots.path()}};
    options.cwd = sample.parent_path().string();
    const torv_test::RunResult r = torv_test::RunTorv({sample.stem().string(), "0"}, options);
    const std::string name = sample.filename().string();
    EXPECT_EQ(r.exit_code, 0) << name << ": " << Visible(r.err);
    EXPECT_EQ(r.out + r.err, "") << name << ": " << Visible(r.out + r.err);
    // Every image drawn, and the splash.
    EXPECT_GE(torv_test::SnapshotFiles(shots.path()).size(), 2u) << name;
  }
}

TEST(ShowFiles, TheSampleShowLeavesASnapshotPerImageAndOneOfTheSplash) {
  torv_test::TempDir shots;
  torv_test::RunOptions options;
  options.env = {
      {"TORV_DISPLAY", "none"}, {"TORV_CLOCK", "virtual"}, {"TORV_SNAPSHOT", shots.path()}};
  options.cwd = kSamples;
  const torv_test::RunResult r = torv_test::RunTorv({"*"}, options);
  EXPECT_EQ(r.exit_code, 0) << Visible(r.err);
  EXPECT_EQ(r.out + r.err, "") << Visible(r.out + r.err);
  // anim.gif: 12 frames played DEF_LOOPS (3) times; photo.gif and testcard.gif one image each.
  EXPECT_EQ(torv_test::SnapshotFiles(shots.path()).size(), 36u + 1u + 1u + 1u);
}

// An animation with most of what a file can hold: a comment, a loop extension, frame delays,
// local and global tables, an interlaced image and one split into one-byte sub-blocks.
std::string RichAnimation() {
  using torv_test::GifImage;
  torv_test::GifWriter gif;
  gif.Screen(6, 5, torv_test::GreyPalette(4)).Comment({"made for the truncation test"}).Loop(2);
  GifImage plain;
  plain.width = 6;
  plain.height = 5;
  for (int i = 0; i < 30; ++i) plain.pixels.push_back(static_cast<uint8_t>(i % 4));
  gif.GraphicControl(3).Image(plain);
  GifImage laced = plain;
  laced.interlaced = true;
  laced.local_table = torv_test::Colours(7);
  gif.GraphicControl(1).Image(laced);
  GifImage split = torv_test::FourColourTile(2, 2);
  split.data.sub_block_sizes = {1};
  gif.Image(split);
  return gif.Trailer().Bytes();
}

TEST(ShowFiles, EveryTruncationOfAnAnimationEndsItsShow) {
  const std::string whole = RichAnimation();
  for (size_t length = 0; length <= whole.size(); ++length) {
    torv_test::TestPcOptions options;
    options.command_tail = " CUT 0";
    torv_test::TestPc t(options);
    t.dir.Write("cut.gif", whole.substr(0, length));
    graphics::Graphics g(*t.rt);
    viewer::ViewerState v;
    const int code = t.RunToExit([&] { viewer::ViewerMain(*t.rt, g, v); });
    const std::string err = t.Stderr();
    if (length < 3) {
      // Not even the signature: the not-a-GIF end.
      EXPECT_EQ(code, 1) << length << " bytes: " << Visible(err);
      EXPECT_EQ(err, "Return code          1\r\n") << length << " bytes";
    } else {
      EXPECT_EQ(code, 0) << length << " bytes: " << Visible(err);
      EXPECT_TRUE(err.empty() || err == "No Palette specified\r\n")
          << length << " bytes: " << Visible(err);
    }
  }
}

}  // namespace
