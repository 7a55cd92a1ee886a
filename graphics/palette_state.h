// PaletteCopy and ColorTables: the palette as last loaded, and the pixel value of every index in
// the current pixel format (2- and 3-byte modes), with the shift pairs of packed colour.
#pragma once

#include <array>
#include <cstdint>

namespace graphics {

inline constexpr uint16_t kPaletteColors = 256;

struct PaletteState {
  // Red, green, blue per entry, 0-255 as the caller gave them.
  std::array<uint8_t, kPaletteColors * 3> palette_copy{};
  // 2-byte pixels: 256 16-bit values (the first 512 bytes, low byte first); 3-byte pixels: three
  // tables of 256 bytes, table k giving byte k of the pixel. Also the staging area of the 6-bit
  // DAC values during LoadPalette.
  alignas(2) std::array<uint8_t, kPaletteColors * 3> color_tables{};
  // Packed colour: right shift (8 - mask size) and left shift (field position) for red, green
  // and blue in that order.
  std::array<uint8_t, 6> shift_pairs{};
};

}  // namespace graphics
