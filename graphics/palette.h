// Palette loading and colour conversion.
#pragma once

#include <cstdint>

namespace graphics {

struct Graphics;

inline constexpr uint8_t kOrderRgb = 0;  // any other order flag: blue, green, red
inline constexpr uint8_t kOrderBgr = 1;

// One component shifted right then left as a 16-bit pixel field. Shifts past the value's width
// (bad mask sizes or field positions) give 0 instead of undefined shifts: wrong colours, no fault.
inline uint16_t PackComponent(uint8_t value, uint8_t right, uint8_t left) {
  if (right >= 8 || left >= 16) return 0;
  return static_cast<uint16_t>((value >> right) << left);
}

// A colour as a 16-bit pixel through the shift pairs (right and left shift for red, green,
// blue); low bits are dropped, not rounded.
inline uint16_t PackColor16(const uint8_t* shifts, uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<uint16_t>(PackComponent(red, shifts[0], shifts[1]) |
                               PackComponent(green, shifts[2], shifts[3]) |
                               PackComponent(blue, shifts[4], shifts[5]));
}

// Loads count entries of 3 bytes from entries into PaletteCopy and the DAC from index first,
// then rebuilds the colour tables. A count of 0 changes nothing.
void LoadPalette(Graphics& g, const uint8_t* entries, uint16_t first, uint16_t count,
                 uint8_t order);
// Rebuilds the colour tables of all 256 entries for the current pixel format.
void BuildColorTables(Graphics& g);

}  // namespace graphics
