// The banked scan-line writer: runs of pixels into the frame buffer of the current mode, through
// the video window. No writer clips; the caller keeps the run on the screen.
#pragma once

#include <cstdint>

namespace graphics {

struct Graphics;

// count bytes copied unchanged (one palette index each in an 8-bit mode).
void PutByteRow(Graphics& g, uint16_t x, uint16_t y, const uint8_t* bytes, uint16_t count);
// count palette indices converted to the current pixel format; the transparent index is skipped.
void PutPixelRow(Graphics& g, uint16_t x, uint16_t y, const uint8_t* indices, uint16_t count);
// count 3-byte pixels (blue, green, red); nothing in 1-byte modes.
void PutColorRow(Graphics& g, uint16_t x, uint16_t y, const uint8_t* pixels, uint16_t count);
// count pixels of one palette index; nothing when index is the transparent index.
void FillPixelRow(Graphics& g, uint16_t x, uint16_t y, uint16_t index, uint16_t count);
void SetTransparentIndex(Graphics& g, uint16_t index);

}  // namespace graphics
