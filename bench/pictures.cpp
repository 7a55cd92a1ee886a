/*
 * Computes grey test pictures from formulas and fixed-seed random numbers, encodes them as GIF
 * streams in memory and hashes the pixels that went in. Each picture has a builder that fills its
 * frames and passes them to FromImages, which returns the bytes and the checksum together. The
 * result stays in a function-local static, so the first request for either pays for the build and
 * later ones reuse it.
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

constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

// Keeps the encoded stream with the hash of its source pixels; the raw frames are dropped once the
// build ends.
struct Made {
  std::string bytes;
  uint64_t checksum = kFnvOffset;
};

// Continues from the checksum passed in, so the frames of an animation form one running hash and
// their order matters. The product wraps modulo 2^64, as FNV-1a requires.
void Sum(uint64_t& checksum, const std::vector<uint8_t>& pixels) {
  for (uint8_t p : pixels) checksum = (checksum ^ p) * kFnvPrime;
}

// The frames on a screen of w x h with a grey table of colours entries; more than one frame: each
// after a graphic control of delay 0.
Made FromImages(uint16_t w, uint16_t h, const std::vector<std::vector<uint8_t>>& frames,
                uint16_t colours = 256) {
  GifWriter gif;
  gif.Screen(w, h, torv_test::GreyPalette(colours));
  Made m;
  for (const std::vector<uint8_t>& pixels : frames) {
    GifImage image;
    image.width = w;
    image.height = h;
    image.pixels = pixels;
    if (frames.size() > 1) gif.GraphicControl(0);
    gif.Image(image);
    // Hashes the pixels before encoding, so a decoder that arrives at the same value confirms the
    // encoder as well as itself.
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
        // v stays between 0.05 and 0.95, which puts v * 250 between 12 and 237.
        const double v = 0.5 + 0.25 * std::sin(x / 97.0) * std::cos(y / 131.0) +
                         0.2 * std::sin((x + y) / 310.0);
        // The cast comes before the subtraction so that the result can be negative: -2 to 2. Just
        // the two extremes move a pixel, by one level, so about two pixels in five change.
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

const Made& Animation() {
  static const Made made = [] {
    constexpr uint16_t kW = 320, kH = 240;
    constexpr int kFrames = 200;
    std::vector<std::vector<uint8_t>> frames(kFrames, std::vector<uint8_t>(kW * kH));
    for (int f = 0; f < kFrames; ++f) {
      for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
          const double d = std::hypot(x - 160.0 - 100 * std::sin(f / 20.0), y - 120.0);
          // The remainder keeps each index within the 64-entry palette passed below. At x 160, y
          // 120, frame 0 gives 0 + 4 * 3 = 12 and frame 1 gives 1 + 12 = 13.
          frames[f][y * kW + x] =
              static_cast<uint8_t>((static_cast<int>(d / 6 + f) + (x / 40) * 3) % 64);
        }
      }
    }
    return FromImages(kW, kH, frames, 64);
  }();
  return made;
}

const Made& Noise() {
  static const Made made = [] {
    constexpr uint16_t kW = 4000, kH = 3000;
    std::vector<uint8_t> pixels(static_cast<size_t>(kW) * kH);
    std::mt19937 random(4000);
    // Takes the top 8 of the generator's 32 bits, giving LZW few repeated strings to find.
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
          // The narrowing cast wraps modulo 256, so a sum of 300 is stored as 44.
          frames[f][static_cast<size_t>(y) * kW + x] =
              static_cast<uint8_t>(static_cast<int>(d / 3 + f * 2) + (x / 64) * 16);
        }
      }
    }
    return FromImages(kW, kH, frames);
  }();
  return made;
}

}  // namespace

std::string NoiseStill() { return Noise().bytes; }
std::string PhotoStill() { return Photo().bytes; }
std::string Animation640() { return Anim640().bytes; }

std::string LargeStill() { return Still().bytes; }
std::string LongAnimation() { return Animation().bytes; }

uint64_t PixelChecksum(const std::string& name) {
  if (name == "noise") return Noise().checksum;
  if (name == "photo") return Photo().checksum;
  if (name == "anim640") return Anim640().checksum;
  // Any name not matched above gets the animation's checksum, not an error.
  return name == "still" ? Still().checksum : Animation().checksum;
}

}  // namespace torv_bench
