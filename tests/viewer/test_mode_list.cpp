// The mode list over the cards of the show's cases, and the mode choice per file.
#include <gtest/gtest.h>

#include <sstream>

#include "graphics/vesa_modes.h"
#include "tests/support/gif_pc.h"
#include "tests/support/gif_writer.h"
#include "viewer/mode_list.h"

namespace torv_test {
namespace {

using platform::AdapterDescription;
using platform::AdapterKind;
using platform::AdapterMode;

AdapterMode Mode(uint16_t number, uint16_t w, uint16_t h, uint8_t bits = 8) {
  AdapterMode mode;
  mode.number = number;
  mode.width = w;
  mode.height = h;
  mode.bits_per_pixel = bits;
  return mode;
}

AdapterDescription Card(std::vector<AdapterMode> modes) {
  AdapterDescription card;
  card.kind = AdapterKind::kCustom;
  card.modes = std::move(modes);
  card.memory_kb = 8192;
  return card;
}

// "0x13 320x200, 0x101 640x480, ..."
std::string Describe(const viewer::ModeList& list) {
  std::ostringstream out;
  for (uint16_t i = 0; i < list.count; ++i) {
    const viewer::VideoMode& m = list.entries[i];
    out << (i ? ", " : "") << "0x" << std::hex << m.mode << std::dec << " " << m.width << "x"
        << m.height;
  }
  return out.str();
}

TEST(ModeList, BuildAndFilter) {
  const AdapterDescription standard = platform::SvgaAdapter();  // 640x400 ... 1280x1024
  const AdapterDescription odd = Card({Mode(0x120, 512, 384), Mode(0x121, 400, 300),
                                       Mode(0x122, 320, 240), Mode(0x123, 1600, 1200),
                                       Mode(0x124, 640, 480, 16), Mode(0x125, 640, 480)});
  struct Case {
    const char* name;
    AdapterDescription card;
    std::string tail;
    std::string want;
  };
  const Case cases[] = {
      {"defaults", standard, "", "0x13 320x200, 0x101 640x480, 0x103 800x600, 0x105 1024x768"},
      {"MAXWIDE 1280", standard, " MAXWIDE=1280",
       "0x13 320x200, 0x101 640x480, 0x103 800x600, 0x105 1024x768"},
      {"VGA=NO keeps entry 1 although it is not 4:3", standard, " VGA=NO",
       "0x100 640x400, 0x101 640x480, 0x103 800x600, 0x105 1024x768"},
      {"VESA=NO", standard, " VESA=NO", "0x13 320x200"},
      {"MAXWIDE 300 keeps mode 0x13 only", standard, " MAXWIDE=300", "0x13 320x200"},
      {"320x240 kept, 400 and 512 wide dropped, 1600 too wide, 16-bit not listed", odd,
       " MAXWIDE=1280", "0x13 320x200, 0x122 320x240, 0x125 640x480"},
      {"no VESA BIOS", platform::VgaAdapter(), "", "0x13 320x200"},
  };
  for (const Case& c : cases) {
    GifPc pc(c.card, " X" + c.tail);
    viewer::ReadOptions(pc.rt(), *pc.v);
    pc.BuildModes();
    EXPECT_EQ(Describe(pc.v->ModeList), c.want) << c.name;
  }
}

// A card with more 8-bit 4:3 modes than the list holds: the smallest fill it, nothing beyond it
// is written.
TEST(ModeList, MoreModesThanTheListHolds) {
  std::vector<AdapterMode> modes;
  for (uint16_t k = 149; k >= 80; --k) {  // 70 modes, widest first: 596x447 down to 320x240
    modes.push_back(Mode(static_cast<uint16_t>(0x100 + k), 4 * k, 3 * k));
  }
  GifPc pc(Card(modes));
  pc.BuildModes();
  // 0x13 and the 63 smallest of the card fill the 64 places; 400x300 and 512x384 then go.
  const viewer::ModeList& list = pc.v->ModeList;
  ASSERT_EQ(list.count, 62);
  EXPECT_EQ(list.entries[0].mode, 0x13);
  EXPECT_EQ(list.entries[1].width, 320);
  EXPECT_EQ(list.entries[61].width, 4 * 142);
  for (uint8_t byte : pc.v->CUR_FILE) EXPECT_EQ(byte, 0);
}

TEST(ModeList, NoModeLeft) {
  GifPc pc(platform::SvgaAdapter(), " X VGA=NO VESA=NO");
  const int code = pc.test.RunToExit([&] {
    viewer::ReadOptions(pc.rt(), *pc.v);
    pc.BuildModes();
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Visible(pc.test.Stdout()),
            "There are no Video modes available to TORV.\\x0D\\x0A"
            "This indicates either no VESA support,\\x0D\\x0A"
            "or no 16 or 24 bit color modes.\\x0D\\x0A");
  EXPECT_EQ(pc.test.Stderr(), "");
  EXPECT_EQ(pc.g.screen.current_mode, 3);
}

std::string StillFile(uint16_t w, uint16_t h, uint8_t colour) {
  GifImage image;
  image.width = w;
  image.height = h;
  image.pixels.assign(static_cast<size_t>(w) * h, colour);
  GifWriter gif;
  gif.Screen(w, h, GreyPalette(8)).Image(image).Trailer();
  return gif.Bytes();
}

TEST(ModeChoice, SmallestModeThatHolds) {
  struct Case {
    uint16_t w, h;
    uint16_t want_mode, want_w, want_h;
  };
  const Case cases[] = {{320, 200, 0x13, 320, 200},     {321, 200, 0x101, 640, 480},
                        {640, 480, 0x101, 640, 480},    {641, 400, 0x103, 800, 600},
                        {2000, 2000, 0x105, 1024, 768}, {0, 0, 0x13, 320, 200}};
  for (const Case& c : cases) {
    GifPc pc;
    pc.BuildModes();
    pc.v->PIC_WIDTH = c.w;
    pc.v->PIC_HEIGHT = c.h;
    viewer::ChooseMode(pc.rt(), pc.g, *pc.v);
    EXPECT_EQ(pc.v->CUR_MODE, c.want_mode) << c.w << "x" << c.h;
    EXPECT_EQ(pc.v->MODE_WIDTH, c.want_w) << c.w << "x" << c.h;
    EXPECT_EQ(pc.v->MODE_HEIGHT, c.want_h) << c.w << "x" << c.h;
  }
}

// Two files of the same mode: ERASE clears the screen between them; without it the second is
// drawn over the first.
TEST(ModeChoice, Erase) {
  for (bool erase : {true, false}) {
    GifPc pc(platform::SvgaAdapter(), erase ? " X" : " X ERASE=NO");
    viewer::ReadOptions(pc.rt(), *pc.v);
    pc.Walk(StillFile(300, 200, 5), "A.GIF");
    pc.Walk(StillFile(100, 50, 6), "B.GIF");
    Screen want(320, 200);
    if (!erase) want.Paint(10, 0, 300, 200, std::vector<uint8_t>(300 * 200, 5));
    want.Paint(110, 75, 100, 50, std::vector<uint8_t>(100 * 50, 6));
    EXPECT_EQ(CompareScreens(pc.ScreenNow(), want), "") << (erase ? "ERASE" : "ERASE=NO");
  }
}

// A mode the adapter refuses: CUR_MODE takes what is in effect, and the picture is placed and
// cut by that mode; in text mode nothing is drawn.
TEST(ModeChoice, RefusedMode) {
  GifPc pc;
  pc.BuildModes();
  pc.v->ModeList.entries[1] = viewer::VideoMode{0x1FF, 640, 480, 8};  // not on the card
  pc.Walk(StillFile(600, 400, 3), "A.GIF");
  EXPECT_EQ(pc.v->CUR_MODE, 3);
  EXPECT_EQ(pc.v->MODE_WIDTH, 0);
  EXPECT_EQ(pc.v->SHOW_WIDTH, 0);
  EXPECT_EQ(pc.v->SHOW_HEIGHT, 0);

  pc.Walk(StillFile(100, 100, 4), "B.GIF");  // mode 0x13
  pc.Walk(StillFile(600, 300, 7), "C.GIF");  // refused while 0x13 is in effect
  EXPECT_EQ(pc.v->CUR_MODE, 0x13);
  EXPECT_EQ(pc.v->MODE_WIDTH, 320);
  EXPECT_EQ(pc.v->MODE_HEIGHT, 200);
  Screen want(320, 200);
  want.Paint(110, 50, 100, 100, std::vector<uint8_t>(100 * 100, 4));  // B, not cleared
  want.Paint(0, 0, 320, 200, std::vector<uint8_t>(320 * 200, 7));     // C, cut to the mode
  EXPECT_EQ(CompareScreens(pc.ScreenNow(), want), "");
}

// With VGA=NO on a card whose narrowest mode is 1600 wide, entry 1 stays; rows are cut at the
// 1280 columns ROW_BUFFER holds.
TEST(ModeChoice, EntryOneWiderThanTheRowBuffer) {
  GifPc pc(Card({Mode(0x130, 1600, 1200)}), " X VGA=NO");
  viewer::ReadOptions(pc.rt(), *pc.v);
  pc.BuildModes();
  ASSERT_EQ(Describe(pc.v->ModeList), "0x130 1600x1200");
  GifImage image;
  image.width = 1500;
  image.height = 20;
  image.pixels = MakePixels(1500, 20, [](uint16_t x, uint16_t y) { return (x + y) % 5 + 1; });
  GifWriter gif;
  gif.Screen(1500, 20, GreyPalette(8)).Image(image).Trailer();
  pc.Walk(gif.Bytes());
  EXPECT_EQ(pc.v->SHOW_WIDTH, 1280);
  Screen want(1600, 1200);
  std::vector<uint8_t> cut;
  for (uint16_t y = 0; y < 20; ++y) {
    cut.insert(cut.end(), image.pixels.begin() + y * 1500, image.pixels.begin() + y * 1500 + 1280);
  }
  want.Paint(50, 590, 1280, 20, cut);
  EXPECT_EQ(CompareScreens(pc.ScreenNow(), want), "");
}

}  // namespace
}  // namespace torv_test
