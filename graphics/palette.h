// Palette loading and colour conversion.
#pragma once

#include <cstdint>

namespace graphics {

struct Graphics;

inline constexpr uint8_t kOrderRgb = 0;  // any other order flag: blue, green, red

// Loads count entries of 3 bytes from entries into PaletteCopy and the DAC from index first,
// then rebuilds the colour tables. A count of 0 changes nothing.
void LoadPalette(Graphics& g, const uint8_t* entries, uint16_t first, uint16_t count,
                 uint8_t order);
// Rebuilds the colour tables of all 256 entries for the current pixel format.
void BuildColorTables(Graphics& g);

}  // namespace graphics
