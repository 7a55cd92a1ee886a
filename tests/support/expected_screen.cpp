/*
 * Builds up in memory the screen a test expects and checks a snapshot picture against it. A test
 * puts rectangles of palette indices and loads DAC colours, and CompareScreen then walks the
 * picture and the model together. Loaded colours pass through AsDac on the way in, so they can be
 * compared directly with the picture's palette.
 */
#include "tests/support/expected_screen.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace torv_test {

namespace {

std::string Show(Rgb c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

}  // namespace

std::vector<std::string> SnapshotFiles(const std::string& directory) {
  std::vector<std::string> files;
  // With the error code, a directory that cannot be opened gives an empty list instead of an
  // exception.
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(directory, ignored)) {
    if (entry.path().extension() == ".png") files.push_back(entry.path().string());
  }
  // Directory iteration has no fixed order; names of equal length sort as their numbers do.
  std::sort(files.begin(), files.end());
  return files;
}

Rgb ExpectedScreen::AsDac(Rgb colour) {
  const auto six = [](uint8_t v) {
    // 200 becomes 50 here and comes back as 200 | 3 = 203, while 255 becomes 63 and comes back as
    // 255.
    const uint8_t d = static_cast<uint8_t>(v >> 2);
    return static_cast<uint8_t>((d << 2) | (d >> 4));
  };
  return Rgb{six(colour.r), six(colour.g), six(colour.b)};
}

void ExpectedScreen::Load(uint16_t first, const std::vector<Rgb>& colours) {
  for (size_t i = 0; i < colours.size() && first + i < dac.size(); ++i) {
    dac[first + i] = AsDac(colours[i]);
  }
}

void ExpectedScreen::Put(int x, int y, int w, int h, const std::vector<uint8_t>& pixels) {
  for (int row = 0; row < h; ++row) {
    for (int column = 0; column < w; ++column) {
      const int sx = x + column;
      const int sy = y + row;
      // A clipped pixel is skipped by itself, so the source index below still steps by the full w
      // and the visible part keeps its place.
      if (sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
      indices[size_t(sy) * width + size_t(sx)] = pixels[size_t(row) * size_t(w) + size_t(column)];
    }
  }
}

void ExpectedScreen::Fill(int x, int y, int w, int h, uint8_t index) {
  Put(x, y, w, h, std::vector<uint8_t>(size_t(w) * size_t(h), index));
}

std::string CompareScreen(const std::string& path, const ExpectedScreen& want) {
  PngImage have;
  std::string error;
  if (!ReadPng(path, &have, &error)) return error;
  if (!have.indexed) return path + ": not an indexed picture";
  std::ostringstream out;
  // Sizes must agree before the loop, which uses the picture's coordinates to index the model.
  if (have.width != want.width || have.height != want.height) {
    out << "size: have " << have.width << "x" << have.height << ", want " << want.width << "x"
        << want.height;
    return out.str();
  }
  size_t differing = 0;
  std::string first;
  for (uint32_t y = 0; y < have.height; ++y) {
    for (uint32_t x = 0; x < have.width; ++x) {
      const uint8_t index = have.pixels[size_t{y} * have.width + x];
      const uint8_t want_index = want.At(int(x), int(y));
      const std::string at = "pixel (" + std::to_string(x) + "," + std::to_string(y) + ")";
      std::string one;
      if (index != want_index) {
        one = at + ": have index " + std::to_string(index) + ", want " + std::to_string(want_index);
      } else if (want.dac[index]) {
        const size_t p = size_t{index} * 3;
        // An index past the end of the picture's palette counts as black.
        const Rgb h = p + 2 < have.palette.size()
                          ? Rgb{have.palette[p], have.palette[p + 1], have.palette[p + 2]}
                          : Rgb{};
        const Rgb w = *want.dac[index];
        if (h.r == w.r && h.g == w.g && h.b == w.b) continue;
        one = at + " index " + std::to_string(index) + ": have colour " + Show(h) + ", want " +
              Show(w);
      } else {
        continue;
      }
      if (differing++ == 0) first = one;
    }
  }
  if (differing == 0) return "";
  out << differing << " pixels differ; first " << first;
  return out.str();
}

}  // namespace torv_test
