// The 8 x 16 font of the window display's text screen: the characters of code page 437 that the
// text modes show, drawn for this project. Codes 20h-7Eh are drawn below as rows of "#" (ink) and
// "." (paper); the block elements, shades and box-drawing characters are built from their strokes;
// any other code shows as a small hollow box.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

inline constexpr int kTextFontWidth = 8;
inline constexpr int kTextFontHeight = 16;

// One glyph: 16 rows, bit 7 the leftmost pixel.
using TextGlyph = std::array<uint8_t, kTextFontHeight>;

// The glyph of a code page 437 character.
const TextGlyph& TextFontGlyph(uint8_t code);

}  // namespace platform
