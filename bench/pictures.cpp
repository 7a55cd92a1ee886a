/*
 * Makes the benchmark's GIFs in memory from computed palette indices, together with a checksum of
 * those indices. Each generator fills whole frames by formula or from a fixed-seed random sequence
 * and hands them to FromImages, which encodes and sums them. The result is kept in a function's
 * static on first use, so later calls build nothing, and the bytes and the checksum of a picture
 * come from the same build. The public functions return copies of the bytes; PixelChecksum finds
 * the matching sum by name.
 */
#include "bench/pictures.h"

#include <cmath>
#include <random>
#include <vector>

#include "tests/support/gif_writer.h"

namespace torv_bench {

namespace {

using torv_test::GifWriter;
using torv_test::GifImage;

// The same start and prime as in giflib_decode.c; the two programs' checksums can be compared only
// while both pairs agree.
constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

// checksum starts at the FNV offset, so Sum can fold frame after frame into it without a separate
// first step.
struct Made {
  std::string bytes;
  uint64_t checksum = kFnvOffset;
};

// Carries on from the value passed in, so several frames hash as one run of bytes and their order
// counts. The product wraps modulo 2^64, as FNV-1a requires.
void Sum(uint64_t& checksum, const std::vector<uint8_t>& pixels) {
  for (uint8_t p : pixels) checksum = (checksum ^ p) * kFnvPrime;
}

// The frames on a screen of w x h with a grey table of colours entries; more than one frame: each
// after a graphic control of delay 0.
Made FromImages(uint16_t w, uint16_t h, const std::vector<std::vector<uint8_t>>& frames,
                uint16_t colours = 256) {
  // Each frame must hold w x h indices, all below colours. The sum is taken from these source
  // pixels and not from the encoded bytes, so a decoder that arrives at it has reproduced the
  // input.
  GifWriter gif;
  gif.Screen(w, h, torv_test::GreyPalette(colours));
  Made m;
  for (const std::vector<uint8_t>& pixels : frames) {
    GifImage image;
    image.width = w;
    image.height = h;
    image.pixels = pixels;
    // A single picture gets no graphic control block.
    if (frames.size() > 1) gif.GraphicControl(0);
    gif.Image(image);
    Sum(m.checksum, pixels);
  }
  gif.Trailer();
  m.bytes = gif.Bytes();
  return m;
}

const Made& Still() {
  static const Made made = [] {
    constexpr uint16_t kSide = 2048;
    std::vector<uint8_t> pixels(static_cast<size_t>(kSide) * kSide);
    std::mt19937 random(1);
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        // v stays within 0.05 to 0.95, so v * 250 lies between 12.5 and 237.5 and the noise cannot
        // push p out of a byte.
        const double v = 0.5 + 0.25 * std::sin(x / 97.0) * std::cos(y / 131.0) +
                         0.2 * std::sin((x + y) / 310.0);
        // Cast before the subtraction, because random() is unsigned and would wrap below zero. Of
        // the values -2 to 2 only the two ends change p: about one pixel in five goes up by 1, one
        // in five down by 1, and the rest keep the smooth value.
        const int noise = static_cast<int>(random() % 5) - 2;
        int p = static_cast<int>(v * 250) + (noise == 2 ? 1 : noise == -2 ? -1 : 0);
        pixels[static_cast<size_t>(y) * kSide + x] =
            static_cast<uint8_t>(p < 0 ? 0 : p > 255 ? 255 : p);
      }
    }
    return FromImages(kSide, kSide, {pixels});
  }();
  return made;
}

// Frames of 320 x 240 in 64 colours: rings that move sideways, over vertical bands.
Made MovingRings(int count) {
  // All frames are held unpacked until FromImages has encoded them, 76,800 bytes each; only the
  // encoded bytes outlive the call.
  constexpr uint16_t kW = 320, kH = 240;
  std::vector<std::vector<uint8_t>> frames(count, std::vector<uint8_t>(kW * kH));
  for (int f = 0; f < count; ++f) {
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        // The centre sways up to 100 pixels to either side of x = 160, so it stays on the screen.
        const double d = std::hypot(x - 160.0 - 100 * std::sin(f / 20.0), y - 120.0);
        // The index rises by 1 every 6 pixels of distance and by 1 each frame, and by 3 from one
        // 40-pixel band to the next. At the centre in frame 0, x = 160 gives 0 + 4 * 3 = 12. The
        // remainder keeps it inside the 64-entry table.
        frames[f][y * kW + x] =
            static_cast<uint8_t>((static_cast<int>(d / 6 + f) + (x / 40) * 3) % 64);
      }
    }
  }
  return FromImages(kW, kH, frames, 64);
}

const Made& Animation() {
  static const Made made = MovingRings(200);
  return made;
}

// Its first 200 frames are those of Animation; building it takes 76.8 MB of indices for a while.
const Made& Frames1000() {
  static const Made made = MovingRings(1000);
  return made;
}

const Made& Noise() {
  static const Made made = [] {
    constexpr uint16_t kW = 4000, kH = 3000;
    std::vector<uint8_t> pixels(static_cast<size_t>(kW) * kH);
    std::mt19937 random(4000);
    // The top 8 of the generator's 32 bits, so all 256 indices are equally likely and LZW finds
    // few repeated strings.
    for (uint8_t& p : pixels) p = static_cast<uint8_t>(random() >> 24);
    return FromImages(kW, kH, {pixels});
  }();
  return made;
}

const Made& Photo() {
  static const Made made = [] {
    constexpr uint16_t kSide = 2000;
    std::vector<uint8_t> pixels(static_cast<size_t>(kSide) * kSide);
    std::mt19937 random(2000);
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        const double v = 0.5 + 0.3 * std::sin(x / 83.0) * std::cos(y / 121.0) +
                         0.15 * std::sin((x - y) / 270.0);
        // Noise of -3 to 3 on a base of 12 to 237: p runs from 9 to 240 at most.
        const int p = static_cast<int>(v * 250) + static_cast<int>(random() % 7) - 3;
        pixels[static_cast<size_t>(y) * kSide + x] =
            static_cast<uint8_t>(p < 0 ? 0 : p > 255 ? 255 : p);
      }
    }
    return FromImages(kSide, kSide, {pixels});
  }();
  return made;
}

const Made& Anim640() {
  static const Made made = [] {
    constexpr uint16_t kW = 640, kH = 480;
    std::vector<std::vector<uint8_t>> frames(100, std::vector<uint8_t>(kW * kH));
    for (int f = 0; f < 100; ++f) {
      for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
          const double d = std::hypot(x - 320.0 - 200 * std::sin(f / 15.0), y - 240.0);
          // The cast to a byte wraps the sum modulo 256, which suits the full table: f = 90, d =
          // 150, x = 320 gives 50 + 180 + 80 = 310, stored as 54.
          frames[f][static_cast<size_t>(y) * kW + x] =
              static_cast<uint8_t>(static_cast<int>(d / 3 + f * 2) + (x / 64) * 16);
        }
      }
    }
    return FromImages(kW, kH, frames);
  }();
  return made;
}

// Uniform random indices over 256 colours, side x side.
Made NoiseOf(uint16_t side, uint32_t seed) {
  std::vector<uint8_t> pixels(static_cast<size_t>(side) * side);
  std::mt19937 random(seed);
  for (uint8_t& p : pixels) p = static_cast<uint8_t>(random() >> 24);
  return FromImages(side, side, {pixels});
}

// Smooth gradients over 256 colours with a little noise, side x side.
Made GradientOf(uint16_t side, uint32_t seed) {
  std::vector<uint8_t> pixels(static_cast<size_t>(side) * side);
  std::mt19937 random(seed);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const double v = 0.5 + 0.3 * std::sin(x / 53.0) * std::cos(y / 71.0) + 0.15 * std::sin((x - y) / 170.0);
      // The noise is -1, 0 or 1, less than in Photo, so neighbouring pixels are more often equal.
      const int p = static_cast<int>(v * 250) + static_cast<int>(random() % 3) - 1;
      pixels[static_cast<size_t>(y) * side + x] = static_cast<uint8_t>(p < 0 ? 0 : p > 255 ? 255 : p);
    }
  }
  return FromImages(side, side, {pixels});
}

// frames of 640 x 480 made by pixel(frame, x, y).
template <typename Pixel>
Made Frames640(int frames, uint16_t colours, Pixel pixel) {
  // pixel must return an index below colours, since its result is stored unchecked.
  constexpr uint16_t kW = 640, kH = 480;
  std::vector<std::vector<uint8_t>> all(frames, std::vector<uint8_t>(kW * kH));
  for (int f = 0; f < frames; ++f) {
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) all[f][static_cast<size_t>(y) * kW + x] = pixel(f, x, y);
    }
  }
  return FromImages(kW, kH, all, colours);
}

// Each frame is one index throughout, from 0 in the first to 19 * 7 = 133 in the last, so no two
// frames are alike.
const Made& Solid() {
  static const Made made =
      Frames640(20, 256, [](int f, int, int) { return static_cast<uint8_t>(f * 7); });
  return made;
}

const Made& Stripes() {
  static const Made made = Frames640(20, 256, [](int f, int x, int) {
    // Stripes 16 pixels wide that move 3 pixels left a frame: x = 15 is 10 in frame 0, but 18 / 16
    // = 1 makes it 200 in frame 1. Only two indices occur, though the table has 256 entries.
    return static_cast<uint8_t>(((x + 3 * f) / 16) % 2 == 0 ? 10 : 200);
  });
  return made;
}

// Two colours, a photograph's soft shapes ordered-dithered: long runs with short breaks.
const Made& TwoColour() {
  static const Made made = [] {
    constexpr uint8_t kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return Frames640(60, 2, [&](int f, int x, int y) {
      const double v = 0.5 + 0.45 * std::sin((x + 4 * f) / 90.0) * std::cos((y - 2 * f) / 70.0);
      // A pixel is 1 where the brightness exceeds its cell's threshold: v = 0.5 gives 8, which
      // passes the cells 0 to 7, half of them. As v * 16 stays between 0.8 and 15.2, cell 0 is 1
      // throughout and cell 15 is 0.
      return static_cast<uint8_t>(v * 16 > kBayer[y % 4][x % 4] + 0.5 ? 1 : 0);
    });
  }();
  return made;
}

const Made& Noise1M() {
  static const Made made = NoiseOf(1024, 1024);
  return made;
}
const Made& Gradient1M() {
  static const Made made = GradientOf(1024, 1025);
  return made;
}
const Made& Noise025M() {
  static const Made made = NoiseOf(512, 512);
  return made;
}
const Made& Gradient025M() {
  static const Made made = GradientOf(512, 513);
  return made;
}
const Made& Dot() {
  // One frame of one pixel, index 1, the last entry of a two-colour table.
  static const Made made = FromImages(1, 1, {{1}}, 2);
  return made;
}

}  // namespace

std::string SolidFrames() { return Solid().bytes; }
std::string StripeFrames() { return Stripes().bytes; }
std::string TwoColourFrames() { return TwoColour().bytes; }
std::string Noise1MStill() { return Noise1M().bytes; }
std::string Gradient1MStill() { return Gradient1M().bytes; }
std::string Noise025MStill() { return Noise025M().bytes; }
std::string Gradient025MStill() { return Gradient025M().bytes; }
std::string DotStill() { return Dot().bytes; }
std::string ThousandFrames() { return Frames1000().bytes; }

std::string NoiseStill() { return Noise().bytes; }
std::string PhotoStill() { return Photo().bytes; }
std::string Animation640() { return Anim640().bytes; }

std::string LargeStill() { return Still().bytes; }
std::string LongAnimation() { return Animation().bytes; }

// The names are those gen_bench_gifs gives its files, without the extension. Asking for a sum
// builds the picture if nothing has done so yet.
uint64_t PixelChecksum(const std::string& name) {
  if (name == "noise") return Noise().checksum;
  if (name == "photo") return Photo().checksum;
  if (name == "anim640") return Anim640().checksum;
  if (name == "solid") return Solid().checksum;
  if (name == "stripes") return Stripes().checksum;
  if (name == "twotone") return TwoColour().checksum;
  if (name == "noise1m") return Noise1M().checksum;
  if (name == "grad1m") return Gradient1M().checksum;
  if (name == "noise025") return Noise025M().checksum;
  if (name == "grad025") return Gradient025M().checksum;
  if (name == "dot") return Dot().checksum;
  if (name == "frames1k") return Frames1000().checksum;
  // "anim" has no test of its own and is answered by the last branch, as is any name not listed; a
  // new picture therefore needs its own line above.
  return name == "still" ? Still().checksum : Animation().checksum;
}

}  // namespace torv_bench
