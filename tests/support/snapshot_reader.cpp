/*
 * Reads snapshots back as palette indices and colours, models the screen a test expects, and
 * compares the two. ReadSnapshot reports failure through Snapshot::error, which CompareScreen
 * checks first and passes on. ExpectedScreen stores colours already reduced to the DAC's
 * precision, so they can be compared directly with the palette in the file.
 */
#include "tests/support/snapshot_reader.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace torv_test {

Snapshot ReadSnapshot(const std::string& path) {
  Snapshot shot;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    shot.error = "cannot open " + path;
    return shot;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    // Either pointer may be null here; libpng skips what was not created.
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    shot.error = "libpng could not start";
    return shot;
  }
  std::vector<png_bytep> rows;
  // With no handlers given, libpng's default one jumps back here on an error. rows is declared
  // above so that its destructor still runs on this return.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    // Drops a half-read picture, leaving only the error.
    shot = Snapshot{};
    shot.error = "libpng failed on " + path;
    return shot;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  shot.width = png_get_image_width(png, info);
  shot.height = png_get_image_height(png, info);
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE ||
      png_get_bit_depth(png, info) != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    shot.error = path + " is not an 8-bit indexed PNG";
    return shot;
  }
  png_colorp colours = nullptr;
  int count = 0;
  png_get_PLTE(png, info, &colours, &count);
  for (int i = 0; i < count; ++i) {
    shot.palette.push_back(Rgb{colours[i].red, colours[i].green, colours[i].blue});
  }
  shot.indices.resize(size_t{shot.width} * shot.height);
  rows.resize(shot.height);
  // Taken after the resize, which may move the buffer. At width 320, row 2 starts at index 640.
  for (uint32_t y = 0; y < shot.height; ++y) rows[y] = shot.indices.data() + size_t{y} * shot.width;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return shot;
}

std::vector<std::string> SnapshotFiles(const std::string& directory) {
  std::vector<std::string> files;
  std::error_code ignored;
  // With the error code, a directory that cannot be opened gives an empty list instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(directory, ignored)) {
    if (entry.path().extension() == ".png") files.push_back(entry.path().string());
  }
  // Directory order is unspecified. Sorting as text matches number order because the names are
  // zero-padded to one length.
  std::sort(files.begin(), files.end());
  return files;
}

Rgb ExpectedScreen::AsDac(Rgb colour) {
  Rgb out{};
  for (int c = 0; c < 3; ++c) {
    const uint8_t six = static_cast<uint8_t>(colour[c] >> 2);
    // Repeats the top two of the six bits at the bottom, so the full range is kept: 255 becomes 63
    // and then 255 again, while 128 becomes 32 and then 130.
    out[c] = static_cast<uint8_t>((six << 2) | (six >> 4));
  }
  return out;
}

void ExpectedScreen::Load(uint16_t first, const std::vector<Rgb>& colours) {
  // Colours past entry 255 are dropped: four loaded from 254 set only 254 and 255.
  for (size_t i = 0; i < colours.size() && first + i < dac.size(); ++i) {
    dac[first + i] = AsDac(colours[i]);
  }
}

void ExpectedScreen::Put(int x, int y, int w, int h, const std::vector<uint8_t>& pixels) {
  for (int row = 0; row < h; ++row) {
    for (int column = 0; column < w; ++column) {
      const int sx = x + column;
      const int sy = y + row;
      // Clips each pixel separately, so the source position stays right: at x = -2 with w = 5,
      // columns 2 to 4 land at 0 to 2. pixels must hold w * h entries.
      if (sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
      indices[size_t(sy) * width + size_t(sx)] = pixels[size_t(row) * size_t(w) + size_t(column)];
    }
  }
}

void ExpectedScreen::Fill(int x, int y, int w, int h, uint8_t index) {
  Put(x, y, w, h, std::vector<uint8_t>(size_t(w) * size_t(h), index));
}

std::string CompareScreen(const Snapshot& have, const ExpectedScreen& want) {
  if (!have.error.empty()) return have.error;
  std::ostringstream out;
  // Must come before the loop, since At() does not check its bounds.
  if (have.width != want.width || have.height != want.height) {
    out << "size: have " << have.width << "x" << have.height << ", want " << want.width << "x"
        << want.height;
    return out.str();
  }
  size_t differing = 0;
  std::string first;
  for (uint32_t y = 0; y < have.height; ++y) {
    for (uint32_t x = 0; x < have.width; ++x) {
      const uint8_t index = have.indices[size_t{y} * have.width + x];
      const uint8_t want_index = want.At(int(x), int(y));
      std::ostringstream one;
      // Different indices count as a difference even if their colours match. The colour is checked
      // only for equal indices with a loaded DAC entry, and an index beyond the file's palette
      // then fails.
      if (index != want_index) {
        one << "pixel (" << x << "," << y << "): have index " << int(index) << ", want "
            << int(want_index);
      } else if (want.dac[index] && (index >= have.palette.size() ||
                                     have.palette[index] != *want.dac[index])) {
        // A missing palette entry is reported as 0,0,0.
        const Rgb h = index < have.palette.size() ? have.palette[index] : Rgb{};
        const Rgb w = *want.dac[index];
        one << "pixel (" << x << "," << y << ") index " << int(index) << ": have colour "
            << int(h[0]) << "," << int(h[1]) << "," << int(h[2]) << ", want " << int(w[0]) << ","
            << int(w[1]) << "," << int(w[2]);
      } else {
        continue;
      }
      // Every difference is counted, but only the first in row order keeps its text.
      if (differing++ == 0) first = one.str();
    }
  }
  if (differing == 0) return "";
  out << differing << " pixels differ; first " << first;
  return out.str();
}

}  // namespace torv_test
