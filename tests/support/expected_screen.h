// Test support: the screen a test expects, compared pixel for pixel (palette index and the DAC
// colour behind it) with a snapshot read back by ReadPng.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/gif_writer.h"
#include "tests/support/png_reader.h"

namespace torv_test {

// The snapshot files of a directory (NNNNNN.png), in their order.
std::vector<std::string> SnapshotFiles(const std::string& directory);

// Palette indices, and the DAC colours known to the test (those loaded since the mode set); the
// colour of an index nobody loaded is not compared.
struct ExpectedScreen {
  ExpectedScreen(uint16_t w, uint16_t h) : width(w), height(h), indices(size_t{w} * h, 0) {}

  // A colour as the DAC keeps it (the top 6 bits of each component) and the snapshot writes it
  // (each 6-bit value v as (v << 2) | (v >> 4)).
  static Rgb AsDac(Rgb colour);
  // Colours loaded into the DAC from index first.
  void Load(uint16_t first, const std::vector<Rgb>& colours);
  // w x h indices (row by row) put at (x, y), cut at the screen's edges.
  void Put(int x, int y, int w, int h, const std::vector<uint8_t>& pixels);
  void Fill(int x, int y, int w, int h, uint8_t index);
  uint8_t At(int x, int y) const { return indices[size_t(y) * width + size_t(x)]; }

  uint16_t width;
  uint16_t height;
  std::vector<uint8_t> indices;
  std::array<std::optional<Rgb>, 256> dac{};
};

// "" when the snapshot at path shows want; otherwise why not: the size, or the number of
// differing pixels and the first of them as "have X, want Y".
std::string CompareScreen(const std::string& path, const ExpectedScreen& want);

}  // namespace torv_test
