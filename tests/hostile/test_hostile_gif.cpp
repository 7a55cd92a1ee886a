// Hostile GIF files against the walker and the decoder, in-process on one emulated PC that shows
// file after file as the slide show does (CLOSE, OPEN, StartFile, the block loop): every
// truncation of the three pictures of samples/, and files beyond the paged view's 32 MiB.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/dos_process.h"
#include "runtime/files/units.h"
#include "runtime/runtime.h"
#include "tests/support/gif_pc.h"
#include "tests/support/gif_writer.h"

namespace {

using torv_test::GifPc;
using torv_test::GifWriter;
using torv_test::GreyPalette;
using torv_test::GifImage;
using torv_test::MakePixels;
using torv_test::ReadSample;
using viewer::StreamEvent;

// The still test card, kept for the files beyond 32 MiB: global table, graphic control, bars.
std::string TestCard() {
  GifImage card;
  card.width = 64;
  card.height = 48;
  card.pixels = MakePixels(64, 48, [](uint16_t x, uint16_t y) {
    return static_cast<uint8_t>(x == 0 || y == 0 || x == 63 || y == 47 ? 15 : x / 8);
  });
  return GifWriter().Screen(64, 48, GreyPalette(16)).GraphicControl(0).Image(card).Trailer().Bytes();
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

// One sample and a part of its truncations (shard k of kShards takes every cut n with
// n % kShards == k), so that ctest runs the parts side by side.
struct TruncationCase {
  const char* sample;
  int shard;
};

constexpr int kShards = 4;

#ifdef TORV_SANITIZED
// Under the sanitizers a walk costs several times as much: every cut within the first 4 KiB (the
// header, the colour tables, the first sub-blocks and code splits) and every 8th cut of each
// shard after it; the fuzz targets take truncations of their own.
constexpr size_t kEveryCutBytes = 4096;
constexpr size_t kLaterCutStride = 8;
#else
constexpr size_t kEveryCutBytes = SIZE_MAX;
constexpr size_t kLaterCutStride = 1;
#endif

class EveryTruncation : public testing::TestWithParam<TruncationCase> {};

TEST_P(EveryTruncation, EndsCleanly) {
  const TruncationCase& c = GetParam();
  const std::string bytes = ReadSample(c.sample);
  ASSERT_GT(bytes.size(), 100u) << c.sample << " not found in " << TORV_SAMPLES;
  // The plain VGA: mode 13h for every picture, so that each mode set clears 256 KB only.
  GifPc pc(platform::VgaAdapter());
  const Outcome whole = Show(pc, bytes);
  ASSERT_EQ(whole.exit_code, -1) << c.sample;
  ASSERT_GT(whole.images, 0) << c.sample;
  for (size_t n = static_cast<size_t>(c.shard); n < bytes.size(); n += kShards) {
    if (n >= kEveryCutBytes && (n / kShards) % kLaterCutStride != 0) continue;
    const Outcome cut = Show(pc, bytes.substr(0, n));
    // Fewer than the three bytes of "GIF": the not-a-GIF end (STOP with return code 1);
    // otherwise the stream ends as at the trailer, with what the bytes hold drawn.
    const int want_exit = n < 3 ? 1 : -1;
    ASSERT_EQ(cut.exit_code, want_exit) << c.sample << " cut to " << n << " bytes: have exit "
                                        << cut.exit_code << ", want " << want_exit;
    EXPECT_LE(cut.images, whole.images) << c.sample << " cut to " << n << " bytes: have "
                                        << cut.images << " images, want at most "
                                        << whole.images;
  }
}

std::vector<TruncationCase> AllTruncationCases() {
  std::vector<TruncationCase> cases;
  for (const char* sample : {"anim.gif", "photo.gif", "testcard.gif"}) {
    for (int k = 0; k < kShards; ++k) cases.push_back({sample, k});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Samples, EveryTruncation, testing::ValuesIn(AllTruncationCases()),
                         [](const testing::TestParamInfo<TruncationCase>& info) {
                           std::string name = info.param.sample;
                           name = name.substr(0, name.find('.'));
                           return name + "_" + std::to_string(info.param.shard);
                         });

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
