// The GIF stream walker in-process: extensions, loop counts, colour tables, the not-a-GIF and
// no-palette ends, and files cut at every byte.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "runtime/files/units.h"
#include "tests/support/gif_pc.h"
#include "tests/support/gif_writer.h"
#include "viewer/slide_show.h"

namespace torv_test {
namespace {

using viewer::StreamEvent;
const std::vector<StreamEvent> kOneImage = {StreamEvent::kImageDone, StreamEvent::kEndOfStream};
const std::vector<StreamEvent> kNoImage = {StreamEvent::kEndOfStream};

GifImage Stripes(uint16_t w, uint16_t h, uint16_t left = 0, uint16_t top = 0) {
  GifImage image;
  image.left = left;
  image.top = top;
  image.width = w;
  image.height = h;
  image.pixels = MakePixels(w, h, [](uint16_t x, uint16_t y) { return (x / 3 + y) % 7 + 1; });
  return image;
}

// The 6-bit DAC value of an 8-bit colour component.
uint8_t Dac6(uint8_t value) { return value >> 2; }

TEST(GifWalker, ExtensionsAreSkipped) {
  struct Case {
    const char* name;
    std::function<void(GifWriter&)> extension;
  };
  const Case cases[] = {
      {"comment of three sub-blocks",
       [](GifWriter& g) { g.Comment({"a comment", std::string(255, 'x'), "end"}); }},
      {"plain text",
       [](GifWriter& g) { g.PlainText({std::string("\x00\x00\x00\x00\x10\x00\x10\x00\x08\x08\x01\x00", 12), "TEXT"}); }},
      {"unknown label", [](GifWriter& g) { g.Extension(0x99, {"\x2C\x2C\x3B", "zz"}); }},
      {"label 0x00 without sub-blocks", [](GifWriter& g) { g.Raw(std::string("\x21\x00", 2)); }},
      {"application without a loop", [](GifWriter& g) { g.Extension(0xFF, {"SOMEAPP 1.0", "ab"}); }},
      {"graphic control of size 0", [](GifWriter& g) { g.Raw(std::string("\x21\xF9\x00", 3)); }},
  };
  for (const Case& c : cases) {
    const GifImage image = Stripes(20, 10);
    GifWriter gif;
    gif.Screen(20, 10, GreyPalette(8));
    c.extension(gif);
    gif.Image(image).Trailer();
    GifPc pc;
    EXPECT_EQ(pc.Walk(gif.Bytes()), kOneImage) << c.name;
    Screen want(320, 200);
    want.Paint(150, 95, 20, 10, image.pixels);
    EXPECT_EQ(CompareScreens(pc.ScreenNow(), want), "") << c.name;
  }
}

// The delay of a graphic control extension stays in force for the images after it and the
// next file.
TEST(GifWalker, FrameDelayCarriesOver) {
  GifWriter gif;
  gif.Screen(4, 4, GreyPalette(8)).GraphicControl(50);
  for (int i = 0; i < 3; ++i) gif.Image(Stripes(4, 4));
  gif.Trailer();
  GifPc pc;
  pc.BuildModes();
  pc.Open("A.GIF", gif.Bytes());
  viewer::StartFile(pc.rt(), pc.g, *pc.v);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(viewer::WalkBlocks(pc.rt(), pc.g, *pc.v), StreamEvent::kImageDone);
    EXPECT_EQ(pc.v->FRAME_DELAY, 50) << "image " << i;
  }
  EXPECT_EQ(viewer::WalkBlocks(pc.rt(), pc.g, *pc.v), StreamEvent::kEndOfStream);

  GifWriter next;
  next.Screen(4, 4, GreyPalette(8)).Image(Stripes(4, 4)).GraphicControl(7).Image(Stripes(4, 4));
  pc.Open("B.GIF", next.Trailer().Bytes());
  viewer::StartFile(pc.rt(), pc.g, *pc.v);
  EXPECT_EQ(viewer::WalkBlocks(pc.rt(), pc.g, *pc.v), StreamEvent::kImageDone);
  EXPECT_EQ(pc.v->FRAME_DELAY, 50);
  EXPECT_EQ(viewer::WalkBlocks(pc.rt(), pc.g, *pc.v), StreamEvent::kImageDone);
  EXPECT_EQ(pc.v->FRAME_DELAY, 7);
}

TEST(GifWalker, LoopCounts) {
  struct Case {
    uint16_t count;      // in the file
    uint16_t max_loops;  // DEF_LOOPS stays 3
    int32_t want_loops;
  };
  const Case cases[] = {{0, 5, 3}, {1, 5, 1}, {3, 5, 3}, {10, 5, 5},
                        {0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {10, 0, 0}};
  for (const Case& c : cases) {
    GifWriter gif;
    gif.Screen(4, 4, GreyPalette(8)).Comment({"before"}).Loop(c.count);
    const uint32_t after_loop = static_cast<uint32_t>(gif.Size());
    // A second loop extension changes neither the count nor the restart position.
    gif.Image(Stripes(4, 4)).Loop(2).Image(Stripes(4, 4)).Trailer();
    GifPc pc;
    pc.v->MAX_LOOPS = c.max_loops;
    pc.BuildModes();
    pc.Open("L.GIF", gif.Bytes());
    viewer::StartFile(pc.rt(), pc.g, *pc.v);
    EXPECT_EQ(viewer::WalkBlocks(pc.rt(), pc.g, *pc.v), StreamEvent::kImageDone);
    const std::string name = "count " + std::to_string(c.count) + ", MAX_LOOPS " +
                             std::to_string(c.max_loops);
    EXPECT_EQ(pc.v->LOOP_COUNT, c.want_loops) << name;
    EXPECT_EQ(pc.v->RESTART_POS, c.want_loops != 0 ? after_loop : 0u) << name;
    EXPECT_EQ(viewer::WalkBlocks(pc.rt(), pc.g, *pc.v), StreamEvent::kImageDone);
    EXPECT_EQ(pc.v->LOOP_COUNT, c.want_loops) << name;
    EXPECT_EQ(pc.v->RESTART_POS, c.want_loops != 0 ? after_loop : 0u) << name;
  }
}

// Loop extensions after the restart position are read again at every play; if they set the
// count again the plays would never run out (and with no image between them, the show would
// spin without ever reading a key). The count of the first one stands.
TEST(GifWalker, LaterLoopExtensionsDoNotRenewThePlays) {
  struct Case {
    const char* name;
    std::function<void(GifWriter&)> blocks;
    int want_images;
  };
  const Case cases[] = {
      {"two loop extensions and no image", [](GifWriter& g) { g.Loop(3).Loop(3); }, 0},
      {"a loop extension before every image",
       [](GifWriter& g) { g.Loop(3).Image(Stripes(4, 4)).Loop(3).Image(Stripes(4, 4)); }, 6},
      {"a later count of 0 (DEF_LOOPS)",
       [](GifWriter& g) { g.Loop(2).Image(Stripes(4, 4)).Loop(0); }, 2},
  };
  for (const Case& c : cases) {
    GifWriter gif;
    gif.Screen(4, 4, GreyPalette(8));
    c.blocks(gif);
    gif.Trailer();
    GifPc pc;
    pc.BuildModes();
    pc.Open("L.GIF", gif.Bytes());
    viewer::StartFile(pc.rt(), pc.g, *pc.v);
    int images = 0;
    viewer::ShowStep step = viewer::ShowStep::kWalking;
    for (int round = 0; round < 100 && step == viewer::ShowStep::kWalking; ++round) {
      if (viewer::WalkBlocks(pc.rt(), pc.g, *pc.v) == StreamEvent::kImageDone) {
        ++images;
      } else {
        step = viewer::EndOfStream(*pc.v);
      }
    }
    EXPECT_EQ(step, viewer::ShowStep::kNextFile) << c.name << ": the plays never ran out";
    EXPECT_EQ(images, c.want_images) << c.name << ": have " << images << " images drawn, want "
                                     << c.want_images;
  }
}

TEST(GifWalker, ColourTables) {
  const std::vector<Rgb> global = {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}};
  const std::vector<Rgb> local = {{4, 8, 12}, {16, 20, 24}, {28, 32, 36}, {40, 44, 48}, {252, 0, 4}};
  GifImage with_local = Stripes(6, 6);
  with_local.local_table = local;
  GifWriter gif;
  gif.Screen(6, 6, global).Image(with_local).Image(Stripes(6, 6)).Trailer();
  GifPc pc;
  pc.BuildModes();
  pc.Open("C.GIF", gif.Bytes());
  viewer::StartFile(pc.rt(), pc.g, *pc.v);
  EXPECT_EQ(pc.v->GCT_SIZE, 4);
  EXPECT_EQ(pc.v->FILE_POS, 13u + 3 * 4);
  EXPECT_EQ(viewer::WalkBlocks(pc.rt(), pc.g, *pc.v), StreamEvent::kImageDone);
  for (uint8_t i = 0; i < local.size(); ++i) {
    const Rgb have = pc.Dac(i);
    EXPECT_EQ(have.r, Dac6(local[i].r)) << "local entry " << int{i};
    EXPECT_EQ(have.g, Dac6(local[i].g)) << "local entry " << int{i};
    EXPECT_EQ(have.b, Dac6(local[i].b)) << "local entry " << int{i};
  }
  EXPECT_EQ(viewer::WalkBlocks(pc.rt(), pc.g, *pc.v), StreamEvent::kImageDone);
  for (uint8_t i = 0; i < global.size(); ++i) {
    EXPECT_EQ(pc.Dac(i).r, Dac6(global[i].r)) << "global entry " << int{i};
    EXPECT_EQ(pc.Dac(i).b, Dac6(global[i].b)) << "global entry " << int{i};
  }
  // Entries 4-7 of the local table stay from the first image: only the global table's 4 entries
  // were loaded.
  EXPECT_EQ(pc.Dac(4).r, Dac6(252));
}

TEST(GifWalker, HeaderAndTrailerOnly) {
  GifWriter gif;
  gif.Screen(640, 480, GreyPalette(2), "GIF87a").Trailer();
  GifPc pc;
  EXPECT_EQ(pc.Walk(gif.Bytes()), kNoImage);
  EXPECT_EQ(pc.v->CUR_MODE, 0x101);
  EXPECT_EQ(CompareScreens(pc.ScreenNow(), Screen(640, 480)), "");
}

TEST(GifWalker, NotAGif) {
  for (const std::string& bytes : {std::string("GIX89a"), std::string("GI"), std::string()}) {
    GifPc pc;
    pc.BuildModes();
    pc.v->CUR_MODE = 0x101;
    pc.Open("PHOTO.GIF", bytes);
    const int code = pc.test.RunToExit([&] { viewer::StartFile(pc.rt(), pc.g, *pc.v); });
    EXPECT_EQ(code, 1) << Visible(bytes);
    EXPECT_EQ(Visible(pc.test.Stdout()), "File PHOTO.GIF is not in GIF format.\\x0D\\x0A");
    EXPECT_EQ(Visible(pc.test.Stderr()), "Return code " + std::string(9, ' ') + "1\\x0D\\x0A");
    EXPECT_EQ(pc.v->CUR_MODE, 0x101);
    EXPECT_EQ(pc.g.screen.current_mode, 3);
  }
}

TEST(GifWalker, NoPalette) {
  GifWriter gif;
  gif.Screen(8, 8).Image(Stripes(8, 8)).Trailer();
  GifPc pc;
  const int code = pc.test.RunToExit([&] { pc.Walk(gif.Bytes()); });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Visible(pc.test.Stderr()), "No Palette specified\\x0D\\x0A");
  EXPECT_EQ(pc.test.Stdout(), "");
  EXPECT_EQ(pc.g.screen.current_mode, 0x13);  // the picture's mode stays
}

// A file cut at any byte ends its stream, and nothing at or beyond its end is read: the unit's
// recorded size, which every read beyond the end would raise, stays the file's size.
TEST(GifWalker, CutAtEveryByte) {
  GifImage first = Stripes(30, 20);
  first.local_table = GreyPalette(16);
  GifImage second = Stripes(30, 20, 0, 0);
  second.interlaced = true;
  second.data.sub_block_sizes = {1, 2};
  GifWriter gif;
  gif.Screen(30, 20, GreyPalette(8)).Loop(0).GraphicControl(10).Comment({"note", "more"});
  gif.Image(first).GraphicControl(20).Image(second).Trailer();
  const std::string file = gif.Bytes();
  for (size_t n = 3; n <= file.size(); ++n) {
    GifPc pc;
    const auto events = pc.Walk(file.substr(0, n));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), StreamEvent::kEndOfStream) << "cut at " << n;
    EXPECT_LE(events.size(), 3u) << "cut at " << n;
    EXPECT_EQ(runtime::UnitRecordedSize(pc.rt(), 1), n) << "cut at " << n;
  }
}

// Cut inside the header, the global table, the local table and the image data: the rows drawn
// are a leading run of the picture's rows and the rest stays blank.
TEST(GifWalker, CutsDrawLeadingRows) {
  GifImage image = Stripes(40, 30);
  image.local_table = GreyPalette(8);
  GifWriter gif;
  gif.Screen(40, 30, GreyPalette(4)).Image(image).Trailer();
  const std::string file = gif.Bytes();
  const size_t data = gif.LastImageDataPosition();
  struct Case {
    const char* name;
    size_t cut;
    std::vector<StreamEvent> events;
    uint16_t rows_min, rows_max;  // whole rows drawn
  };
  const Case cases[] = {
      {"inside the logical screen", 9, kNoImage, 0, 0},
      {"inside the global table", 13 + 5, kNoImage, 0, 0},
      {"inside the image descriptor", 13 + 12 + 4, kNoImage, 0, 0},
      {"inside the local table", data - 7, kNoImage, 0, 0},
      {"at the minimum code size", data, kNoImage, 0, 0},
      {"inside the image data", data + 40, kOneImage, 1, 29},
      {"before the terminator", file.size() - 2, kOneImage, 30, 30},
  };
  for (const Case& c : cases) {
    GifPc pc;
    EXPECT_EQ(pc.Walk(file.substr(0, c.cut)), c.events) << c.name;
    const Screen have = pc.ScreenNow();
    const uint16_t x0 = (320 - 40) / 2, y0 = (200 - 30) / 2;
    Screen full(320, 200);
    full.Paint(x0, y0, 40, 30, image.pixels);
    // The first blank row of the picture; every row after it must be blank too.
    uint16_t drawn = 0;
    while (drawn < 30 && have.At(x0, static_cast<uint16_t>(y0 + drawn)) != 0) ++drawn;
    Screen want(320, 200);
    want.Paint(x0, y0, 40, drawn, std::vector<uint8_t>(image.pixels.begin(),
                                                       image.pixels.begin() + 40 * drawn));
    EXPECT_EQ(CompareScreens(have, want), "") << c.name;
    EXPECT_GE(drawn, c.rows_min) << c.name;
    EXPECT_LE(drawn, c.rows_max) << c.name;
  }
}

// Damaged files: bytes changed at random in a file of every kind of block. Each walk ends (the
// stream's end, or the program's end at a damaged signature or a lost colour table), and nothing
// beyond the file is read; the sanitizer build checks every access on the way.
TEST(GifWalker, RandomDamage) {
  GifImage plain = Stripes(33, 21);
  plain.local_table = GreyPalette(32);
  GifImage interlaced = Stripes(40, 17, 3, 2);
  interlaced.interlaced = true;
  interlaced.data.sub_block_sizes = {1, 5, 2};
  GifWriter gif;
  gif.Screen(40, 25, GreyPalette(8)).Loop(2).GraphicControl(3).Comment({"x", "yz"});
  gif.Image(plain).PlainText({"abc"}).Image(interlaced).Trailer();
  const std::string file = gif.Bytes();
  std::mt19937 random(2024);
  for (int round = 0; round < 150; ++round) {
    std::string bytes = file;
    const int changes = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < changes; ++i) {
      bytes[random() % bytes.size()] = static_cast<char>(random() & 0xFF);
    }
    GifPc pc;
    std::vector<StreamEvent> events;
    const int code = pc.test.RunToExit([&] { events = pc.Walk(bytes); });
    EXPECT_TRUE(code == -1 || code == 0 || code == 1) << "round " << round << ": exit " << code;
    if (code == -1) {
      ASSERT_FALSE(events.empty());
      EXPECT_EQ(events.back(), StreamEvent::kEndOfStream) << "round " << round;
    }
    EXPECT_EQ(runtime::UnitRecordedSize(pc.rt(), 1), bytes.size()) << "round " << round;
  }
}

// Every picture of samples/ runs to its end: its images drawn, then the end of the stream.
TEST(GifWalker, Samples) {
  struct Case {
    const char* file;
    size_t images;
    uint16_t mode;
  };
  const Case cases[] = {{"testcard.gif", 1, 0x101}, {"photo.gif", 1, 0x101}, {"anim.gif", 12, 0x13}};
  for (const Case& c : cases) {
    const std::string bytes = ReadSample(c.file);
    ASSERT_FALSE(bytes.empty()) << c.file << " not found in " << TORV_SAMPLES;
    GifPc pc;
    const auto events = pc.Walk(bytes);
    std::vector<StreamEvent> want(c.images, StreamEvent::kImageDone);
    want.push_back(StreamEvent::kEndOfStream);
    EXPECT_EQ(events, want) << c.file;
    EXPECT_EQ(pc.v->CUR_MODE, c.mode) << c.file;
  }
  GifPc pc;
  pc.Walk(ReadSample("anim.gif"));
  EXPECT_EQ(pc.v->LOOP_COUNT, 3);
  EXPECT_EQ(pc.v->FRAME_DELAY, 8);
}

}  // namespace
}  // namespace torv_test
