// The terminal display's pictures as bytes: the fit with square pixels, half blocks that rewrite
// only changed cells, the graphics query's answers, and the kitty and sixel encodings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/terminal_picture.h"
#include "tests/support/harness.h"

namespace {

using platform::RgbPicture;
using torv_test::Visible;

TEST(TerminalPicture, FitKeepsSquarePixelsAndCentres) {
  struct Case {
    const char* name;
    int pw, ph, aw, ah;
    platform::Placement want;
  };
  const Case cases[] = {
      {"320x200 into 80x48 half-block pixels", 320, 200, 80, 48, {1, 0, 77, 48}},
      {"640x480 into 80x48", 640, 480, 80, 48, {8, 0, 64, 48}},
      {"wide picture into a tall area", 400, 100, 100, 100, {0, 37, 100, 25}},
      {"small picture is enlarged", 10, 10, 40, 20, {10, 0, 20, 20}},
      {"exact fit", 80, 50, 80, 50, {0, 0, 80, 50}},
      {"a one-pixel line never vanishes", 1000, 1, 80, 48, {0, 23, 80, 1}},
      {"empty picture", 0, 10, 80, 48, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const platform::Placement have = platform::FitPicture(c.pw, c.ph, c.aw, c.ah);
    EXPECT_TRUE(have.x == c.want.x && have.y == c.want.y && have.width == c.want.width &&
                have.height == c.want.height)
        << c.name << ": have " << have.x << "," << have.y << " " << have.width << "x"
        << have.height << ", want " << c.want.x << "," << c.want.y << " " << c.want.width << "x"
        << c.want.height;
  }
}

TEST(TerminalPicture, WholeScaleFitsTheDesktop) {
  struct Case {
    int pw, ph, aw, ah, want;
  };
  const Case cases[] = {
      {320, 200, 1920, 1080, 5}, {640, 480, 1920, 1080, 2}, {1024, 768, 1920, 1080, 1},
      {1280, 1024, 1024, 768, 1},  // too big for the desktop: still shown at 1
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::WholeScaleToFit(c.pw, c.ph, c.aw, c.ah), c.want)
        << c.pw << "x" << c.ph << " on " << c.aw << "x" << c.ah;
  }
}

TEST(TerminalPicture, ScalingAveragesTheSourcePixels) {
  // 2 x 2 pixels: white, black / black, white; shrunk to one pixel they average to grey 128.
  const std::vector<uint8_t> rgb = {255, 255, 255, 0, 0, 0, 0, 0, 0, 255, 255, 255};
  std::vector<uint8_t> out;
  platform::ScalePicture(RgbPicture{2, 2, rgb.data()}, 1, 1, platform::Placement{0, 0, 1, 1}, &out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], 128) << "have " << int{out[0]} << ", want 128";
}

TEST(TerminalPicture, HalfBlocksRewriteOnlyChangedCells) {
  // 2 x 2 pixels on a 2 x 1 grid: column 1 red over blue, column 2 green over green.
  std::vector<uint8_t> rgb = {255, 0, 0, 0, 255, 0,   // top row: red, green
                              0, 0, 255, 0, 255, 0};  // bottom row: blue, green
  platform::HalfBlockScreen screen;
  screen.Resize(2, 1);
  std::string first;
  screen.Render(RgbPicture{2, 2, rgb.data()}, &first);
  const std::string want_first =
      "\x1b[1;1H\x1b[48;2;0;0;255;38;2;255;0;0m\xe2\x96\x80"  // red over blue
      "\x1b[48;2;0;255;0m ";                                  // all green: a blank
  EXPECT_EQ(first, want_first) << "have " << Visible(first) << ", want " << Visible(want_first);

  std::string again;
  screen.Render(RgbPicture{2, 2, rgb.data()}, &again);
  EXPECT_EQ(again, "") << "unchanged picture: have " << Visible(again) << ", want nothing";

  rgb[5] = 0;  // top right pixel: green to black
  rgb[4] = 0;
  std::string changed;
  screen.Render(RgbPicture{2, 2, rgb.data()}, &changed);
  const std::string want_changed = "\x1b[1;2H\x1b[48;2;0;255;0;38;2;0;0;0m\xe2\x96\x80";
  EXPECT_EQ(changed, want_changed)
      << "have " << Visible(changed) << ", want " << Visible(want_changed);

  screen.Invalidate();
  std::string redrawn;
  screen.Render(RgbPicture{2, 2, rgb.data()}, &redrawn);
  EXPECT_NE(redrawn.find("\x1b[1;1H"), std::string::npos) << "after Invalidate every cell is drawn";
}

TEST(TerminalPicture, QueryAnswers) {
  struct Case {
    const char* name;
    std::string bytes;
    bool complete;
    platform::GraphicsSupport want;
  };
  using platform::GraphicsSupport;
  const Case cases[] = {
      {"nothing yet", "", false, GraphicsSupport::kHalfBlocks},
      {"plain terminal", "\x1b[?1;2c", true, GraphicsSupport::kHalfBlocks},
      {"sixel in the attributes", "\x1b[?62;4;22c", true, GraphicsSupport::kSixel},
      {"class 4 alone is no sixel", "\x1b[?4c", true, GraphicsSupport::kHalfBlocks},
      {"kitty answers first", "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c", true, GraphicsSupport::kKitty},
      {"kitty refusing the test image", "\x1b_Gi=31;ENOTSUPPORTED\x1b\\\x1b[?62c", true,
       GraphicsSupport::kHalfBlocks},
      {"half an answer", "\x1b[?62;4", false, GraphicsSupport::kHalfBlocks},
      {"a key typed before the answer", "a\x1b[?62;4c", true, GraphicsSupport::kSixel},
  };
  for (const Case& c : cases) {
    const platform::QueryAnswer have = platform::ParseQueryAnswer(c.bytes);
    EXPECT_EQ(have.complete, c.complete) << c.name;
    EXPECT_EQ(static_cast<int>(have.support), static_cast<int>(c.want)) << c.name;
  }
}

TEST(TerminalPicture, NoQueryInsideTmuxOrScreen) {
  struct Case {
    const char* term;
    const char* tmux;  // null: unset
    bool want;
  };
  const Case cases[] = {
      {"xterm-256color", nullptr, false},      {"tmux-256color", nullptr, true},
      {"tmux", nullptr, true},                 {"screen", nullptr, true},
      {"screen.xterm-256color", nullptr, true}, {"screen-256color", nullptr, true},
      {"screensaver", nullptr, false},         {"xterm", "/tmp/tmux-0/default,1,0", true},
      {"xterm", "", false},                    {nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::InsideMultiplexer(c.term, c.tmux), c.want)
        << "TERM " << (c.term ? c.term : "unset") << ", TMUX " << (c.tmux ? c.tmux : "unset");
  }
}

TEST(TerminalPicture, KittySendsRgbInChunks) {
  // 2048 pixels make 6144 bytes: two chunks of 3072 bytes, 4096 base64 characters each.
  std::vector<uint8_t> rgb(2048 * 3, 0);
  rgb[0] = 0xFF;  // "/wAA" starts the first chunk
  std::string out;
  platform::KittyPicture(RgbPicture{64, 32, rgb.data()}, 3, 2, 40, 20, &out);
  const std::string want_start =
      "\x1b_Ga=d,d=I,i=1,q=2\x1b\\\x1b[2;3H"
      "\x1b_Ga=T,f=24,i=1,p=1,q=2,C=1,s=64,v=32,c=40,r=20,m=1;/wAA";
  EXPECT_EQ(out.substr(0, want_start.size()), want_start)
      << "have " << Visible(out.substr(0, want_start.size())) << ", want " << Visible(want_start);
  const size_t second = out.find("\x1b_Gm=0;");
  ASSERT_NE(second, std::string::npos) << "no last chunk";
  EXPECT_EQ(out.size() - second, 7 + 4096 + 2u) << "the last chunk holds 4096 characters";
}

TEST(TerminalPicture, SixelBandsAndRuns) {
  // 5 x 7 pixels: black, a white pixel at (0, 0) and a white row at y = 6 (the second band).
  std::vector<uint8_t> rgb(5 * 7 * 3, 0);
  for (int c = 0; c < 3; ++c) rgb[c] = 255;
  for (int x = 0; x < 5; ++x) {
    for (int c = 0; c < 3; ++c) rgb[(6 * 5 + x) * 3 + c] = 255;
  }
  std::string out;
  platform::SixelPicture(RgbPicture{5, 7, rgb.data()}, &out);
  const std::string want =
      "\x1bP0;1;0q\"1;1;5;7"
      "#0;2;100;100;100#1;2;0;0;0"  // white first: it is the first pixel's colour
      "#0@$#1}!4~-"                 // band 1: white at row 0 of x 0; black elsewhere
      "#0!5@-"                      // band 2: the white row
      "\x1b\\";
  EXPECT_EQ(out, want) << "have " << Visible(out) << ", want " << Visible(want);
}

TEST(TerminalPicture, HalfBlocksIn256ColoursInsideAMultiplexer) {
  struct Case {
    const char* term;
    const char* colorterm;
    bool want;
  };
  const Case cases[] = {{"xterm-256color", nullptr, true},
                        {"xterm-kitty", "truecolor", true},
                        {nullptr, nullptr, true},
                        {"tmux-256color", nullptr, false},
                        {"screen", nullptr, false},
                        {"screen.xterm-256color", "", false},
                        {"tmux-256color", "truecolor", true},
                        {"screen", "24bit", true}};
  for (const Case& c : cases) {
    EXPECT_EQ(platform::TakesTrueColour(c.term, c.colorterm), c.want)
        << (c.term ? c.term : "(unset)") << " with COLORTERM "
        << (c.colorterm ? c.colorterm : "(unset)");
  }
  // Nearest colours: the cube's levels, the grey ramp, and back to themselves.
  EXPECT_EQ(platform::NearestPaletteColour(0xFF0000), 196);
  EXPECT_EQ(platform::NearestPaletteColour(0x000000), 16);
  EXPECT_EQ(platform::NearestPaletteColour(0x808080), 244);  // grey 128
  EXPECT_EQ(platform::NearestPaletteColour(0x5F87AF), 67);   // 95, 135, 175
  for (int i = 16; i < 256; ++i) {
    const uint8_t index = static_cast<uint8_t>(i);
    EXPECT_EQ(platform::NearestPaletteColour(platform::PaletteColour(index)), index) << i;
  }

  // Red over blue, then all green: one sequence for both colours, a blank for one.
  const std::vector<uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 255, 0};
  platform::HalfBlockScreen screen;
  screen.Resize(2, 1);
  screen.SetPalette256(true);
  std::string out;
  screen.Render(RgbPicture{2, 2, rgb.data()}, &out);
  const std::string want = "\x1b[1;1H\x1b[48;5;21;38;5;196m\xe2\x96\x80\x1b[48;5;46m ";
  EXPECT_EQ(out, want) << "have " << Visible(out) << ", want " << Visible(want);
}

}  // namespace
