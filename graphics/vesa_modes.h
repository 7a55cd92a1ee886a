// VESA mode enumeration and mode set.
#pragma once

#include <cstdint>

namespace graphics {

struct Graphics;

// One usable video mode: a VESA mode number, or a BIOS mode number below 256 (8 bytes).
struct VideoMode {
  uint16_t mode = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t bits_per_pixel = 0;
};

// Appends the adapter's graphics modes with min_bits <= BitsPerPixel <= max_bits to table at
// *count, *count + 1, ..., never past capacity entries, then sorts the whole table (width, height
// ascending, bits per pixel descending; equal entries keep their order).
void ListVesaModes(Graphics& g, VideoMode* table, uint16_t* count, uint16_t capacity,
                   uint8_t min_bits, uint8_t max_bits);

// Sets a VESA or BIOS mode and describes the mode in effect afterwards in ScreenState; returns
// its number (which differs from mode when it could not be set).
uint16_t SetVideoMode(Graphics& g, uint16_t mode);

}  // namespace graphics
