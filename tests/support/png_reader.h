// Test support: PNG files read back with libpng, to compare snapshots pixel for pixel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torv_test {

struct PngImage {
  uint32_t width = 0;
  uint32_t height = 0;
  bool indexed = false;          // palette image: pixels are indices
  std::vector<uint8_t> palette;  // red, green, blue of each palette entry
  std::vector<uint8_t> pixels;   // indices, or red, green, blue, row after row
};

// False (with the reason in *error) when the file cannot be read as an 8-bit indexed or RGB PNG.
bool ReadPng(const std::string& path, PngImage* image, std::string* error);

}  // namespace torv_test
