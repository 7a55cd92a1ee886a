// Hostile GIF files against the walker and the decoder, in-process on one emulated PC that shows
// file after file as the slide show does (CLOSE, OPEN, StartFile, the block loop): every
// truncation of three pictures, and files beyond the paged view's 32 MiB.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos_process.h"
#include "runtime/files/units.h"
#include "runtime/runtime.h"
#include "tests/support/gif_pc.h"
#include "tests/support/gif_writer.h"

namespace {

using torv_test::GifPc;
using torv_test::GifWriter;
using torv_test::GreyPalette;
using torv_test::ImageSpec;
using torv_test::MakePixels;
using viewer::StreamEvent;

// A still test card: global table, graphic control, bars and a frame.
std::string TestCard() {
  ImageSpec card;
  card.width = 64;
  card.height = 48;
  card.pixels = MakePixels(64, 48, [](uint16_t x, uint16_t y) {
    return static_cast<uint8_t>(x == 0 || y == 0 || x == 63 || y == 47 ? 15 : x / 8);
  });
  return GifWriter().Screen(64, 48, GreyPalette(16)).GraphicControl(0).Image(card).Trailer().Bytes();
}

// A photo-like picture: smooth gradients with noise, interlaced, with a local table of 256 and
// no global one, in sub-blocks of 7 bytes so that codes straddle them.
std::string InterlacedPhoto() {
  ImageSpec photo;
  photo.width = 40;
  photo.height = 30;
  photo.interlaced = true;
  photo.local_table = GreyPalette(256);
  uint32_t noise = 1;
  photo.pixels = MakePixels(40, 30, [&](uint16_t x, uint16_t y) {
    noise = noise * 1103515245u + 12345u;
    return static_cast<uint8_t>(x * 3 + y * 4 + ((noise >> 16) & 7));
  });
  photo.data.sub_block_sizes = {7};
  return GifWriter().Screen(40, 30).Comment({"photo-like"}).Image(photo).Trailer().Bytes();
}

// An animation: a loop extension and three frames with their delays.
std::string Animation() {
  GifWriter gif;
  gif.Screen(16, 16, GreyPalette(4)).Loop(2);
  for (uint16_t i = 0; i < 3; ++i) {
    ImageSpec frame;
    frame.left = static_cast<uint16_t>(4 * i);
    frame.top = i;
    frame.width = 8;
    frame.height = 8;
    frame.pixels = MakePixels(8, 8, [&](uint16_t x, uint16_t y) {
      return static_cast<uint8_t>((x + y + i) % 4);
    });
    gif.GraphicControl(static_cast<uint16_t>(10 * (i + 1))).Image(frame);
  }
  return gif.Trailer().Bytes();
}

struct Outcome {
  int exit_code = -1;  // -1: the walk reached the end of its stream
  int images = 0;
};

// One file shown on the PC: unit 1 closed if open, the file opened, its stream walked.
Outcome Show(GifPc& pc, const std::string& bytes) {
  if (pc.rt().units.units[1].handle != runtime::kUnitNotOpen) {
    runtime::CLOSE(pc.rt(), 1, 0, runtime::OwnLabels());
  }
  Outcome outcome;
  try {
    for (StreamEvent e : pc.Walk(bytes)) outcome.images += e == StreamEvent::kImageDone ? 1 : 0;
  } catch (const platform::ProgramExit& exit) {
    outcome.exit_code = exit.code;
  }
  return outcome;
}

TEST(HostileGif, EveryTruncationOfThreePicturesEndsCleanly) {
  struct Sample {
    const char* name;
    std::string bytes;
    int images;  // of the whole file
  };
  const Sample samples[] = {
      {"test card", TestCard(), 1},
      {"interlaced photo", InterlacedPhoto(), 1},
      {"animation", Animation(), 3},
  };
  for (const Sample& s : samples) {
    GifPc pc;
    const Outcome whole = Show(pc, s.bytes);
    ASSERT_EQ(whole.exit_code, -1) << s.name;
    ASSERT_EQ(whole.images, s.images) << s.name;
    int last_images = 0;
    for (size_t n = 0; n < s.bytes.size(); ++n) {
      const Outcome cut = Show(pc, s.bytes.substr(0, n));
      // Fewer than the three bytes of "GIF": the not-a-GIF end (STOP with return code 1);
      // otherwise the stream ends as at the trailer, with what the bytes hold drawn.
      const int want_exit = n < 3 ? 1 : -1;
      ASSERT_EQ(cut.exit_code, want_exit)
          << s.name << " cut to " << n << " bytes: have exit " << cut.exit_code << ", want "
          << want_exit;
      // More bytes never show fewer images, and no cut shows more than the whole file.
      EXPECT_GE(cut.images, last_images) << s.name << " cut to " << n << " bytes";
      EXPECT_LE(cut.images, s.images) << s.name << " cut to " << n << " bytes";
      last_images = cut.images;
    }
  }
}

// Files beyond 32 MiB: the paged view names offsets up to 2^25 - 1, so the walk reads no further.
TEST(HostileGif, FilesBeyondThirtyTwoMegabytes) {
  constexpr size_t kBeyond = (size_t{1} << 25) + 4096;
  const std::string card = TestCard();
  // A picture, then zeros up past 32 MiB: the stream ends after the image.
  std::string trailing = card.substr(0, card.size() - 1);
  trailing.resize(kBeyond, '\0');
  // A comment extension of 255-byte sub-blocks running past 32 MiB, and an image behind it that
  // the view cannot reach.
  GifWriter front;
  front.Screen(64, 48, GreyPalette(16)).Raw("\x21\xFE");
  std::string far = front.Bytes();
  const std::string sub_block = '\xFF' + std::string(255, 'c');
  while (far.size() < kBeyond) far += sub_block;
  far += '\0';
  far += card.substr(card.find('\x2C'));

  GifPc pc;
  const Outcome a = Show(pc, trailing);
  EXPECT_EQ(a.exit_code, -1);
  EXPECT_EQ(a.images, 1) << "picture before the zeros: have " << a.images << " images, want 1";
  const Outcome b = Show(pc, far);
  EXPECT_EQ(b.exit_code, -1);
  EXPECT_EQ(b.images, 0) << "image beyond 32 MiB: have " << b.images << " images, want 0";
}

}  // namespace
