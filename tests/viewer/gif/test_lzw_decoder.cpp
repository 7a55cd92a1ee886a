// The LZW decoder and row placement in-process: every drawing is compared pixel for pixel in
// video memory with the screen the test expects.
#include <gtest/gtest.h>

#include <random>

#include "runtime/files/units.h"
#include "tests/support/gif_pc.h"
#include "tests/support/gif_writer.h"
#include "viewer/gif/lzw_decoder.h"

namespace torv_test {
namespace {

using viewer::StreamEvent;
const std::vector<StreamEvent> kOneImage = {StreamEvent::kImageDone, StreamEvent::kEndOfStream};
const std::vector<StreamEvent> kNoImage = {StreamEvent::kEndOfStream};

// Pixels of w x h with values below 2^bits: noise with runs, so strings of every length occur.
std::vector<uint8_t> NoisyPixels(uint16_t w, uint16_t h, int bits, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> out(static_cast<size_t>(w) * h);
  uint8_t value = 0;
  for (auto& p : out) {
    if (random() % 3 == 0) value = static_cast<uint8_t>(random() & ((1u << bits) - 1));
    p = value;
  }
  return out;
}

// Pixels of w x h, each drawn anew from 256 values: strings of one or two bytes, nearly all.
std::vector<uint8_t> UniformNoise(uint16_t w, uint16_t h, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> out(static_cast<size_t>(w) * h);
  for (auto& p : out) p = static_cast<uint8_t>(random() >> 24);
  return out;
}

ImageData WithCodeSize(int m, bool end_code = true) {
  ImageData data;
  data.minimum_code_size = m;
  data.end_code = end_code;
  return data;
}

// A file of one image that fills its logical screen, with a global table.
std::string OneImageFile(const GifImage& image, uint16_t screen_w = 0, uint16_t screen_h = 0) {
  GifWriter gif;
  gif.Screen(screen_w ? screen_w : image.width, screen_h ? screen_h : image.height,
             GreyPalette(256));
  gif.Image(image).Trailer();
  return gif.Bytes();
}

// The screen a centred picture of the logical screen size gives in a mode of mw x mh.
Screen Expected(uint16_t mw, uint16_t mh, uint16_t sw, uint16_t sh, const GifImage& image) {
  Screen want(mw, mh);
  const uint16_t x0 = static_cast<uint16_t>((mw - std::min(sw, mw)) / 2);
  const uint16_t y0 = static_cast<uint16_t>((mh - std::min(sh, mh)) / 2);
  want.Paint(static_cast<uint16_t>(x0 + image.left), static_cast<uint16_t>(y0 + image.top),
             image.width, image.height, image.pixels);
  return want;
}

TEST(LzwDecoder, CodeSizesSubBlocksAndInterlace) {
  struct Case {
    int bits;
    std::vector<uint8_t> sub_blocks;
    bool interlaced;
  };
  std::vector<Case> cases;
  for (int bits = 1; bits <= 8; ++bits) {
    for (const auto& sizes : std::vector<std::vector<uint8_t>>{{255}, {1}, {2, 3, 1, 7}}) {
      cases.push_back({bits, sizes, false});
      cases.push_back({bits, sizes, true});
    }
  }
  for (const Case& c : cases) {
    GifImage image;
    image.width = 97;
    image.height = 61;  // 5,917 pixels: 8-bit noise reaches 12-bit codes
    image.pixels = NoisyPixels(image.width, image.height, c.bits, 7);
    image.interlaced = c.interlaced;
    image.data.minimum_code_size = c.bits;
    image.data.sub_block_sizes = c.sub_blocks;
    GifPc pc;
    const auto events = pc.Walk(OneImageFile(image));
    const std::string name = "m=" + std::to_string(c.bits) + " sub-blocks " +
                             std::to_string(c.sub_blocks[0]) + (c.interlaced ? " interlaced" : "");
    EXPECT_EQ(events, kOneImage) << name;
    EXPECT_EQ(CompareScreens(pc.ScreenNow(), Expected(320, 200, 97, 61, image)), "") << name;
    // With 8-bit pixels the codes reach 12 bits, so 1-byte sub-blocks split codes over three.
    if (c.bits == 8) {
      EXPECT_EQ(pc.v->decoder.code_width, 12) << name;
    }
  }
}

// An image of more pixels than the history of strings holds (600,000 against 256 KiB): the
// rows and the strings before each move go with it, and places of older strings are forgotten,
// with tables cleared as usual and with one table kept full to the end (its strings all made
// before the first move), plain and interlaced. Uniform noise of 8-bit pixels has short
// strings, which lose nothing at the moves, so the image keeps to the 64 KiB part of the history
// it starts with (nine moves or more); noise of 2-bit pixels in runs has long ones, whose places
// the moves lose, so the whole history is taken after the first move.
TEST(LzwDecoder, ImagesLargerThanTheHistory) {
  for (const int bits : {2, 8}) {
    for (const FullTable full : {FullTable::kClear, FullTable::kKeepGoing}) {
      for (const bool interlaced : {false, true}) {
        GifImage image;
        image.width = 1000;
        image.height = 600;
        image.pixels = bits == 2 ? NoisyPixels(image.width, image.height, bits, 5)
                                 : UniformNoise(image.width, image.height, 5);
        image.interlaced = interlaced;
        image.data.full_table = full;
        GifPc pc;
        const std::string name = std::to_string(bits) + " bits, " +
                                 (full == FullTable::kClear ? "clears" : "full table") +
                                 (interlaced ? ", interlaced" : "");
        EXPECT_EQ(pc.Walk(OneImageFile(image)), kOneImage) << name;
        EXPECT_EQ(CompareScreens(pc.ScreenNow(), Expected(pc.v->MODE_WIDTH, pc.v->MODE_HEIGHT,
                                                          1000, 600, image)),
                  "")
            << name;
        EXPECT_EQ(pc.v->decoder.history_in_use, bits == 2 ? viewer::kHistoryBytes : 0u) << name;
      }
    }
  }
}

// Once an image has taken the whole history, the images after it keep it: a second image of
// short strings, drawn over the first, shows right with it.
TEST(LzwDecoder, TheWholeHistoryStaysForLaterImages) {
  GifImage first;
  first.width = 1000;
  first.height = 600;
  first.pixels = NoisyPixels(first.width, first.height, 2, 9);
  GifImage second;
  second.left = 100;
  second.top = 50;
  second.width = 700;
  second.height = 500;
  second.pixels = UniformNoise(second.width, second.height, 10);
  GifWriter gif;
  gif.Screen(1000, 600, GreyPalette(256));
  gif.Image(first).Image(second).Trailer();
  GifPc pc;
  EXPECT_EQ(pc.Walk(gif.Bytes()), (std::vector<StreamEvent>{StreamEvent::kImageDone,
                                                              StreamEvent::kImageDone,
                                                              StreamEvent::kEndOfStream}));
  Screen want = Expected(pc.v->MODE_WIDTH, pc.v->MODE_HEIGHT, 1000, 600, first);
  const uint16_t x0 = static_cast<uint16_t>((pc.v->MODE_WIDTH - 1000) / 2);
  const uint16_t y0 = static_cast<uint16_t>((pc.v->MODE_HEIGHT - 600) / 2);
  want.Paint(static_cast<uint16_t>(x0 + second.left), static_cast<uint16_t>(y0 + second.top),
             second.width, second.height, second.pixels);
  EXPECT_EQ(CompareScreens(pc.ScreenNow(), want), "");
  EXPECT_EQ(pc.v->decoder.history_in_use, viewer::kHistoryBytes);
}

// The rows of an interlaced image appear in pass order: data that holds k rows draws the first k
// rows of the order.
TEST(LzwDecoder, InterlacedRowOrder) {
  for (uint16_t height : {1, 3, 8, 9}) {
    const std::vector<uint16_t> order = InterlacedRowOrder(height);
    for (uint16_t k = 0; k <= height; ++k) {
      const uint16_t width = 5;
      GifImage image;
      image.width = width;
      image.height = height;
      image.interlaced = true;
      // Row r is filled with r + 1, so the screen shows which rows were drawn.
      image.pixels = MakePixels(width, height, [](uint16_t, uint16_t y) { return y + 1; });
      // Only k stored rows reach the decoder: the data holds the first k rows in pass order,
      // then the end code.
      std::vector<uint8_t> stored;
      for (uint16_t i = 0; i < k; ++i) stored.insert(stored.end(), width, order[i] + 1);
      image.raw_data = EncodeImageData(stored, WithCodeSize(4));
      GifWriter gif;
      gif.Screen(width, height, GreyPalette(16)).Image(image).Trailer();
      const std::string file = gif.Bytes();
      GifPc pc;
      const auto events = pc.Walk(file);
      Screen want(320, 200);
      const uint16_t x0 = (320 - width) / 2, y0 = (200 - height) / 2;
      for (uint16_t i = 0; i < k; ++i) {
        for (uint16_t x = 0; x < width; ++x) {
          want.At(static_cast<uint16_t>(x0 + x), static_cast<uint16_t>(y0 + order[i])) =
              static_cast<uint8_t>(order[i] + 1);
        }
      }
      const std::string name = "height " + std::to_string(height) + ", rows " + std::to_string(k);
      EXPECT_EQ(events, kOneImage) << name;
      EXPECT_EQ(CompareScreens(pc.ScreenNow(), want), "") << name;
    }
  }
}

TEST(LzwDecoder, FullTableWithoutClearCode) {
  GifImage image;
  image.width = 300;
  image.height = 190;
  image.pixels = NoisyPixels(image.width, image.height, 8, 11);
  image.data.full_table = FullTable::kKeepGoing;
  GifPc pc;
  EXPECT_EQ(pc.Walk(OneImageFile(image)), kOneImage);
  EXPECT_EQ(pc.v->decoder.next_code, 4096);
  EXPECT_EQ(pc.v->decoder.code_width, 12);
  EXPECT_EQ(CompareScreens(pc.ScreenNow(), Expected(320, 200, 300, 190, image)), "");
}

// Raw code lists of m = 2: clear 4, end 5, first entry 6, codes 3 bits wide at first. A row is
// drawn only once it is complete.
TEST(LzwDecoder, RawCodes) {
  struct Case {
    const char* name;
    std::vector<uint16_t> codes;
    uint16_t width, height;
    std::vector<uint8_t> want;  // width x height, 0 where nothing was drawn
    std::vector<StreamEvent> events;
  };
  const Case cases[] = {
      {"code equal to the next code", {4, 1, 6, 7, 5}, 6, 1, {1, 1, 1, 1, 1, 1}, kOneImage},
      {"entry from two roots", {4, 2, 3, 6, 7, 5}, 6, 1, {2, 3, 2, 3, 3, 2}, kOneImage},
      {"no clear code first", {1, 2, 6, 5}, 4, 1, {1, 2, 1, 2}, kOneImage},
      {"clear keeps the column", {4, 1, 4, 2, 4, 3, 5}, 3, 1, {1, 2, 3}, kOneImage},
      {"code beyond the next code", {4, 1, 2, 3, 9, 5}, 2, 2, {1, 2, 0, 0}, kNoImage},
      {"code after the last row", {4, 1, 6, 7, 1, 1, 1, 5}, 8, 1, {1, 1, 1, 1, 1, 1, 1, 1},
       kNoImage},
      {"clear and end after the last row", {4, 1, 6, 7, 1, 1, 4, 5}, 8, 1,
       {1, 1, 1, 1, 1, 1, 1, 1}, kOneImage},
      {"string past the last row dropped", {4, 1, 6, 7, 8, 5}, 8, 1, {1, 1, 1, 1, 1, 1, 1, 1},
       kOneImage},
      {"string across rows", {4, 2, 6, 7, 5}, 2, 3, {2, 2, 2, 2, 2, 2}, kOneImage},
  };
  for (const Case& c : cases) {
    GifImage image;
    image.width = c.width;
    image.height = c.height;
    image.data.minimum_code_size = 2;
    image.data.raw_codes = c.codes;
    GifPc pc;
    const auto events = pc.Walk(OneImageFile(image));
    Screen want(320, 200);
    want.Paint(static_cast<uint16_t>((320 - c.width) / 2), static_cast<uint16_t>((200 - c.height) / 2),
               c.width, c.height, c.want);
    EXPECT_EQ(events, c.events) << c.name;
    EXPECT_EQ(CompareScreens(pc.ScreenNow(), want), "") << c.name;
  }
}

// A table filled by one run without a clear code: code 4095 stands for 4,091 bytes, the longest
// string of m = 2, and decodes.
TEST(LzwDecoder, LongestStringOfTheTable) {
  GifImage image;
  image.width = 4092;
  image.height = 2046;
  image.data.minimum_code_size = 2;
  image.data.raw_codes = {4, 1};
  for (uint16_t code = 6; code < 4096; ++code) image.data.raw_codes.push_back(code);
  image.data.raw_codes.push_back(5);
  GifPc pc;
  EXPECT_EQ(pc.Walk(OneImageFile(image)), kOneImage);
  EXPECT_EQ(viewer::EntryLength(pc.v->decoder.dictionary[4095]), 4091u);
  // 8,370,186 pixels fill 2,045 whole rows; the mode shows the top-left 1024 x 768 of them.
  EXPECT_EQ(pc.v->decoder.row, 2045u);
  EXPECT_EQ(CompareScreens(pc.ScreenNow(), Screen(1024, 768, 1)), "");
}

// Codes of m = 2 for a run of pixels of value 1: clear, a root, then each code the next code, so
// the strings grow one byte a code (2, 3, 4 ...), and roots for the rest.
std::vector<uint16_t> OnesCodes(uint32_t pixels) {
  std::vector<uint16_t> codes = {4, 1};
  uint32_t left = pixels - 1;
  for (uint16_t code = 6; code < 4096 && left >= code - 4u; ++code) {
    codes.push_back(code);
    left -= code - 4u;
  }
  codes.insert(codes.end(), left, 1);
  return codes;
}

// Rows below the screen are decoded without their bytes: the code stream's rules still hold
// there, and a second image after the first is found and drawn.
TEST(LzwDecoder, RowsBelowTheScreen) {
  constexpr uint16_t kWidth = 4;
  constexpr uint16_t kHeight = 800;  // the mode shows 768 rows
  constexpr uint32_t kPixels = uint32_t{kWidth} * kHeight;
  auto with = [](std::vector<uint16_t> codes, std::vector<uint16_t> after) {
    codes.insert(codes.end(), after.begin(), after.end());
    return codes;
  };
  // The codes then the code one beyond the next code, which the code width at that point holds.
  auto with_bad_code = [](std::vector<uint16_t> codes) {
    // After the clear code every code but the first makes an entry from 6 on.
    const uint16_t next = static_cast<uint16_t>(codes.size() + 4);
    uint16_t mask = 7;
    while (mask < next) mask = static_cast<uint16_t>(2 * mask + 1);
    EXPECT_GT(mask, next) << "the bad code would need a wider code";
    codes.push_back(static_cast<uint16_t>(next + 1));
    return codes;
  };
  const std::vector<StreamEvent> kTwoImages = {StreamEvent::kImageDone, StreamEvent::kImageDone,
                                               StreamEvent::kEndOfStream};
  struct Case {
    const char* name;
    std::vector<uint16_t> codes;
    bool interlaced;
    std::vector<StreamEvent> events;
  };
  const Case cases[] = {
      {"complete picture, then the second image", with(OnesCodes(kPixels), {5}), false,
       kTwoImages},
      {"the same interlaced", with(OnesCodes(kPixels), {5}), true, kTwoImages},
      {"clear and end after the last row", with(OnesCodes(kPixels), {4, 5}), false, kTwoImages},
      {"string past the last row dropped", with(OnesCodes(kPixels - 2), {6, 5}), false,
       kTwoImages},
      {"code beyond the next code below the screen", with_bad_code(OnesCodes(kPixels - 8)), false,
       {StreamEvent::kEndOfStream}},
      {"the same interlaced", with_bad_code(OnesCodes(kPixels - 8)), true,
       {StreamEvent::kEndOfStream}},
      {"code after the last row", with(OnesCodes(kPixels), {1, 5}), false,
       {StreamEvent::kEndOfStream}},
  };
  for (const Case& c : cases) {
    GifImage first;
    first.width = kWidth;
    first.height = kHeight;
    first.interlaced = c.interlaced;
    first.pixels.assign(kPixels, 1);  // what the codes stand for; the writer wants them
    first.data.minimum_code_size = 2;
    first.data.raw_codes = c.codes;
    GifImage second;
    second.width = kWidth;
    second.height = 8;
    second.pixels.assign(size_t{kWidth} * 8, 2);
    GifWriter gif;
    gif.Screen(kWidth, kHeight, GreyPalette(4));
    gif.Image(first).Image(second).Trailer();
    GifPc pc;
    EXPECT_EQ(pc.Walk(gif.Bytes()), c.events) << c.name;
    Screen want(1024, 768);
    const uint16_t x0 = (1024 - kWidth) / 2;
    want.Paint(x0, 0, kWidth, 768, std::vector<uint8_t>(size_t{kWidth} * 768, 1));
    if (c.events == kTwoImages) want.Paint(x0, 0, kWidth, 8, second.pixels);
    EXPECT_EQ(CompareScreens(pc.ScreenNow(), want), "") << c.name;
  }
}

TEST(LzwDecoder, MinimumCodeSizes) {
  struct Case {
    int written;  // the byte in the file
    int encoded;  // the code size the codes are made with
    std::vector<StreamEvent> events;
    bool drawn;
  };
  const Case cases[] = {
      {11, 11, kOneImage, true},  // 12-bit codes from the start
      {12, 11, kNoImage, false},  // codes of 13 bits would be needed: bad data
      {255, 8, kNoImage, false},
  };
  for (const Case& c : cases) {
    GifImage image;
    image.width = 50;
    image.height = 40;
    image.pixels = NoisyPixels(50, 40, 8, 3);
    image.data.minimum_code_size = c.written;
    image.data.encode_code_size = c.encoded;
    GifPc pc;
    EXPECT_EQ(pc.Walk(OneImageFile(image)), c.events) << "m=" << c.written;
    const Screen want = c.drawn ? Expected(320, 200, 50, 40, image) : Screen(320, 200);
    EXPECT_EQ(CompareScreens(pc.ScreenNow(), want), "") << "m=" << c.written;
  }
}

// Where the walker goes on after image data that ends unusually.
TEST(LzwDecoder, EndsOfImageData) {
  GifImage image;
  image.width = 16;
  image.height = 9;
  image.pixels = NoisyPixels(16, 9, 4, 5);
  image.data.minimum_code_size = 4;
  GifImage second = image;
  second.pixels = MakePixels(16, 9, [](uint16_t x, uint16_t) { return x; });

  {  // No end code: drawn whole, the walker goes on after the terminator to the next image.
    GifImage first = image;
    first.data.end_code = false;
    GifWriter gif;
    gif.Screen(16, 9, GreyPalette(16)).Image(first).Image(second).Trailer();
    GifPc pc;
    EXPECT_EQ(pc.Walk(gif.Bytes()), (std::vector<StreamEvent>{StreamEvent::kImageDone,
                                                              StreamEvent::kImageDone,
                                                              StreamEvent::kEndOfStream}));
    EXPECT_EQ(CompareScreens(pc.ScreenNow(), Expected(320, 200, 16, 9, second)), "");
  }
  {  // No end code and data cut short: drawn as far as it goes.
    GifImage first = image;
    first.data.end_code = false;
    std::vector<uint8_t> half(image.pixels.begin(), image.pixels.begin() + 16 * 4 + 5);
    first.raw_data = EncodeImageData(half, WithCodeSize(4, false));
    GifWriter gif;
    gif.Screen(16, 9, GreyPalette(16)).Image(first).Trailer();
    const std::string file = gif.Bytes();
    GifPc pc;
    EXPECT_EQ(pc.Walk(file), kOneImage);
    GifImage drawn = image;
    drawn.height = 4;
    drawn.pixels.resize(16 * 4);
    EXPECT_EQ(CompareScreens(pc.ScreenNow(), Expected(320, 200, 16, 9, drawn)), "");
  }
  {  // End code followed by more sub-blocks: the walker goes on one byte past the size byte
     // after the end code's sub-block, inside the extra data, where it meets a bad block type.
    GifImage first = image;
    first.data.sub_blocks_after_end = {std::string("\x07\x07\x07", 3), "more"};
    GifWriter gif;
    gif.Screen(16, 9, GreyPalette(16)).Image(first).Image(second).Trailer();
    const std::string file = gif.Bytes();
    // The first image's data without the extras: m, the code sub-blocks, the terminator.
    const std::string data = EncodeImageData(image.pixels, WithCodeSize(4));
    GifPc pc;
    EXPECT_EQ(pc.Walk(file), kOneImage);
    EXPECT_EQ(CompareScreens(pc.ScreenNow(), Expected(320, 200, 16, 9, image)), "");
    const size_t first_data = 13 + 3 * 16 + 10;  // header, global table, descriptor
    const size_t extra_start = first_data + data.size() - 1;  // the first extra's size byte
    // After the extra sub-block's size byte (at extra_start) the walker read the type 0x07 and
    // ended the stream.
    EXPECT_EQ(pc.v->FILE_POS, extra_start + 2);
  }
}

TEST(LzwDecoder, PlacementAndClipping) {
  struct Case {
    const char* name;
    uint16_t screen_w, screen_h;  // logical screen
    GifImage image;
    uint16_t mode_w, mode_h;
  };
  auto image = [](uint16_t left, uint16_t top, uint16_t w, uint16_t h) {
    GifImage picture;
    picture.left = left;
    picture.top = top;
    picture.width = w;
    picture.height = h;
    picture.pixels = NoisyPixels(w, h, 8, w * 31u + h);
    return picture;
  };
  const Case cases[] = {
      {"641 x 400 in 800 x 600", 641, 400, image(0, 0, 641, 400), 800, 600},
      {"101 wide: 269 columns left, 270 right", 101, 480, image(0, 0, 101, 480), 640, 480},
      {"2000 x 2000 cut to 1024 x 768", 2000, 2000, image(0, 0, 2000, 2000), 1024, 768},
      {"image at left 700 draws nothing", 640, 480, image(700, 10, 50, 50), 640, 480},
      {"image past the bottom edge", 640, 480, image(600, 470, 100, 30), 640, 480},
      {"image inside a larger screen", 320, 200, image(40, 30, 17, 9), 320, 200},
  };
  for (const Case& c : cases) {
    GifPc pc;
    const auto events = pc.Walk(OneImageFile(c.image, c.screen_w, c.screen_h));
    EXPECT_EQ(events, kOneImage) << c.name;
    EXPECT_EQ(CompareScreens(pc.ScreenNow(),
                             Expected(c.mode_w, c.mode_h, c.screen_w, c.screen_h, c.image)),
              "")
        << c.name;
  }
  GifPc pc;
  pc.Walk(OneImageFile(image(0, 0, 101, 480)));
  EXPECT_EQ(pc.v->X_OFFSET, 269);
}

}  // namespace
}  // namespace torv_test
