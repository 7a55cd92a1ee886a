/*
 * Builds GIF files, through GifWriter, that cost a decoder or a wait far more than their size
 * suggests.
 */
#include "tests/support/long_inputs.h"

#include <cstdint>
#include <vector>

#include "tests/support/gif_writer.h"

namespace torv_test {

std::string ZeroWidthFullTable(size_t bytes) {
  constexpr uint16_t kClear = 4;
  constexpr uint16_t kEnd = 5;
  constexpr uint16_t kFirstEntry = 6;
  constexpr uint16_t kLastEntry = 4095;
  GifImage hidden;
  hidden.width = 0;
  hidden.height = 480;
  hidden.data.minimum_code_size = 2;
  // Codes of 12 bits after the table has filled: two codes in three bytes.
  const size_t repeats = bytes / 3 * 2;
  std::vector<uint16_t>& codes = hidden.data.raw_codes;
  codes.reserve(repeats + kLastEntry);
  codes.push_back(kClear);
  codes.push_back(0);
  // Each code names the entry the decoder is just about to define, the previous run plus one more
  // 0. Entry 6 is thus two zeros, entry 7 three, and entry c stands for c - 4.
  for (uint32_t c = kFirstEntry; c <= kLastEntry; ++c) codes.push_back(static_cast<uint16_t>(c));
  codes.insert(codes.end(), repeats, kLastEntry);
  codes.push_back(kEnd);
  GifImage shown;
  shown.width = 2;
  shown.height = 2;
  shown.pixels = {0, 1, 2, 3};
  return GifWriter()
      .Screen(640, 480, GreyPalette(4))
      .Image(hidden)
      .Image(shown)
      .Trailer()
      .Bytes();
}

std::string LongDelays(size_t frames, uint16_t delay_cs) {
  GifWriter gif;
  gif.Screen(1, 1, GreyPalette(2));
  GifImage dot;
  dot.width = 1;
  dot.height = 1;
  for (size_t i = 0; i < frames; ++i) {
    // Alternates index 0 and 1, so successive frames differ.
    dot.pixels = {static_cast<uint8_t>(i & 1)};
    gif.GraphicControl(delay_cs).Image(dot);
  }
  return gif.Trailer().Bytes();
}

}  // namespace torv_test
