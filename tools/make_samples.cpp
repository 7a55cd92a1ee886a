// Writes the pictures of samples/ with the project's own GIF writer: a still test card, an
// interlaced photo-like landscape with a local colour table, and a looping animation with frame
// delays. Usage: make_samples DIR (scripts/make_samples.sh runs it into samples/).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/gif_writer.h"

namespace {

using torv_test::GifWriter;
using torv_test::GifImage;
using torv_test::Rgb;

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

// 640 x 480: eight colour bars, a grey ramp, a white grid every 40 pixels and a circle, in a
// global table of 8 bars + 32 greys.
std::string TestCard() {
  constexpr uint16_t kW = 640, kH = 480;
  std::vector<Rgb> table = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                            {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
  for (int i = 0; i < 32; ++i) {
    const auto level = static_cast<uint8_t>(i * 255 / 31);
    table.push_back({level, level, level});
  }
  GifImage image;
  image.width = kW;
  image.height = kH;
  image.pixels.resize(kW * kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      uint8_t p;
      if (y < 300) {
        p = static_cast<uint8_t>(x / (kW / 8));  // colour bars
      } else if (y < 380) {
        p = static_cast<uint8_t>(8 + x * 32 / kW);  // grey ramp
      } else {
        p = static_cast<uint8_t>(((x / 20 + y / 20) % 2) ? 8 : 39);  // checks
      }
      const double dx = x - kW / 2.0, dy = y - kH / 2.0;
      const double r = std::sqrt(dx * dx + dy * dy);
      if (std::fabs(r - 200) < 2 || x % 40 == 0 || y % 40 == 0) p = 0;  // circle and grid
      image.pixels[y * kW + x] = p;
    }
  }
  GifWriter gif;
  gif.Screen(kW, kH, table).Comment({"TORV test card"}).Image(image).Trailer();
  return gif.Bytes();
}

// 320 x 240, interlaced, a local table of 256 colours (6 x 7 x 6 levels and 4 greys): sky, sun,
// hills and a lake, with ordered dithering between the levels.
std::string Photo() {
  constexpr uint16_t kW = 320, kH = 240;
  std::vector<Rgb> table;
  for (int r = 0; r < 6; ++r) {
    for (int g = 0; g < 7; ++g) {
      for (int b = 0; b < 6; ++b) {
        table.push_back({static_cast<uint8_t>(r * 51), static_cast<uint8_t>(g * 255 / 6),
                         static_cast<uint8_t>(b * 51)});
      }
    }
  }
  while (table.size() < 256) table.push_back({128, 128, 128});
  static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  auto quantise = [&](double v, int levels, int x, int y) {
    const double scaled = v * (levels - 1) + (kBayer[y % 4][x % 4] / 16.0 - 0.5);
    const int level = static_cast<int>(std::lround(scaled));
    return level < 0 ? 0 : level >= levels ? levels - 1 : level;
  };
  GifImage image;
  image.width = kW;
  image.height = kH;
  image.interlaced = true;
  image.local_table = table;
  image.pixels.resize(kW * kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const double u = x / double(kW), v = y / double(kH);
      double r, g, b;
      const double hill = 0.55 + 0.08 * std::sin(u * 9.0) + 0.05 * std::sin(u * 23.0 + 1.0);
      const double sun = std::hypot(u - 0.72, v - 0.22);
      if (v > 0.78) {  // lake: the sky mirrored and darker
        const double w = 0.5 + 0.1 * std::sin(x * 0.3 + y * 1.7);
        r = 0.15 * w;
        g = 0.30 * w + 0.1;
        b = 0.55 * w + 0.2;
      } else if (v > hill) {  // hills: greens by height
        const double t = (v - hill) / (0.78 - hill);
        r = 0.15 + 0.2 * t;
        g = 0.55 - 0.25 * t + 0.05 * std::sin(x * 0.9) * std::cos(y * 0.7);
        b = 0.12;
      } else if (sun < 0.07) {
        r = 1.0;
        g = 0.92;
        b = 0.55;
      } else {  // sky: deep blue to pale at the horizon, warmer near the sun
        const double glow = std::exp(-sun * 6.0) * 0.5;
        r = 0.25 + 0.5 * v + glow;
        g = 0.45 + 0.4 * v + glow * 0.6;
        b = 0.95 - 0.2 * v;
      }
      auto clamp = [](double c) { return c < 0 ? 0.0 : c > 1 ? 1.0 : c; };
      const int ri = quantise(clamp(r), 6, x, y), gi = quantise(clamp(g), 7, x, y),
                bi = quantise(clamp(b), 6, x, y);
      image.pixels[y * kW + x] = static_cast<uint8_t>((ri * 7 + gi) * 6 + bi);
    }
  }
  GifWriter gif;
  gif.Screen(kW, kH).Image(image).Trailer();  // no global table: the image's own
  return gif.Bytes();
}

// 160 x 120, 12 frames of a ball bouncing over a floor, 8 hundredths each, looping with a
// count of 0 (DEF_LOOPS plays).
std::string Animation() {
  constexpr uint16_t kW = 160, kH = 120;
  const std::vector<Rgb> table = {{20, 20, 60}, {230, 60, 40}, {250, 200, 80}, {60, 160, 60}};
  GifWriter gif;
  gif.Screen(kW, kH, table).Loop(0);
  constexpr int kFrames = 12;
  for (int f = 0; f < kFrames; ++f) {
    const double t = f / double(kFrames);
    const double cx = 20 + 120 * t;
    const double cy = 95 - 70 * std::fabs(std::sin(t * 3.14159265 * 2));
    GifImage frame;
    frame.width = kW;
    frame.height = kH;
    frame.pixels.resize(kW * kH);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const double d = std::hypot(x - cx, y - cy);
        uint8_t p = y >= 105 ? 3 : 0;
        if (d < 10) p = d < 4 && x < cx && y < cy ? 2 : 1;
        frame.pixels[y * kW + x] = p;
      }
    }
    gif.GraphicControl(8).Image(frame);
  }
  gif.Trailer();
  return gif.Bytes();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_samples DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const bool ok = WriteFile(dir + "/testcard.gif", TestCard()) &&
                  WriteFile(dir + "/photo.gif", Photo()) &&
                  WriteFile(dir + "/anim.gif", Animation());
  if (!ok) std::fprintf(stderr, "make_samples: cannot write into %s\n", dir.c_str());
  return ok ? 0 : 1;
}
