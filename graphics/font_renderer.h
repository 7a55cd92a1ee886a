// The bitmap-font text renderer: proportional fonts in graphics modes, console text in text modes.
// Strings are counted: a pointer to the first character, whose 16-bit length (little-endian) is
// in the two bytes just before it.
#pragma once

#include <cstdint>

namespace graphics {

struct Graphics;

void SetFont(Graphics& g, const uint8_t* font);
uint16_t MeasureText(Graphics& g, const uint8_t* text, uint16_t code_width);
void DrawText(Graphics& g, const uint8_t* text, uint16_t* x, uint16_t y, uint16_t colour,
              uint16_t background, uint16_t field_width);
void DrawGlyph(Graphics& g, uint16_t code, uint16_t* x, uint16_t y, uint8_t foreground,
               uint8_t background);

}  // namespace graphics
