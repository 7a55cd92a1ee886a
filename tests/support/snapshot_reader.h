// Test support: the PNG snapshots of the emulated PC read back with libpng, and the screen a test
// expects, compared pixel for pixel (palette index and the DAC colour behind it).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace torv_test {

using Rgb = std::array<uint8_t, 3>;

// One snapshot as written: an indexed picture of an 8-bit mode and its 256-entry palette.
struct Snapshot {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> indices;  // row by row
  std::vector<Rgb> palette;
  std::string error;  // why the file could not be read as an indexed PNG; empty when it could
};

Snapshot ReadSnapshot(const std::string& path);

// The snapshot files of a directory (NNNNNN.png), in their order.
std::vector<std::string> SnapshotFiles(const std::string& directory);

// The screen a test expects: palette indices, and the DAC colours it knows (those loaded since
// the mode set); the colour of an index nobody loaded is not compared.
struct ExpectedScreen {
  ExpectedScreen(uint16_t w, uint16_t h) : width(w), height(h), indices(size_t{w} * h, 0) {}

  // A colour of 8 bits a component as the DAC keeps it (top 6 bits) and the snapshot writes it.
  static Rgb AsDac(Rgb colour);
  // Colours loaded into the DAC from index first, red, green, blue.
  void Load(uint16_t first, const std::vector<Rgb>& colours);
  // width x height indices (row by row) put at (x, y), cut at the screen's edges.
  void Put(int x, int y, int w, int h, const std::vector<uint8_t>& pixels);
  void Fill(int x, int y, int w, int h, uint8_t index);
  uint8_t At(int x, int y) const { return indices[size_t(y) * width + size_t(x)]; }

  uint16_t width;
  uint16_t height;
  std::vector<uint8_t> indices;
  std::array<std::optional<Rgb>, 256> dac{};
};

// "" when have shows want; otherwise the size difference, or the number of differing pixels and
// the first of them as "have X, want Y".
std::string CompareScreen(const Snapshot& have, const ExpectedScreen& want);

}  // namespace torv_test
