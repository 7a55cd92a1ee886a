// Reading the font format (graphics/fonts/README.md): the line height, the glyph table and the
// glyph records. Every function is constexpr so that the fonts' metrics are checked at compile
// time with the same code the renderer reads them with.
#pragma once

#include <cstdint>

namespace graphics::fonts {

inline constexpr uint16_t kGlyphCodes = 256;
inline constexpr uint16_t kLineHeightBytes = 2;
inline constexpr uint16_t kGlyphTableBytes = kGlyphCodes * 2;
inline constexpr uint16_t kFontHeaderBytes = kLineHeightBytes + kGlyphTableBytes;  // 514
inline constexpr uint16_t kGlyphRecordHeaderBytes = 2;  // rows - 1; width - 1 and top - 2
inline constexpr uint16_t kMaxGlyphWidth = 32;           // 5 bits of width
inline constexpr uint16_t kMinTopOffset = 2;             // 3 bits of top offset, from 2
inline constexpr uint16_t kMaxTopOffset = 9;
inline constexpr uint16_t kMaxGlyphRows = 256;

constexpr uint16_t ReadWord(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

constexpr uint16_t LineHeight(const uint8_t* font) { return ReadWord(font); }

// The offset of code's glyph record from the start of the font; 0 when the font has none.
constexpr uint16_t GlyphOffset(const uint8_t* font, uint8_t code) {
  return ReadWord(font + kLineHeightBytes + 2 * code);
}

// One glyph record, unpacked.
struct Glyph {
  uint16_t rows = 0;    // 1-256 bitmap rows
  uint16_t width = 0;   // 1-32 pixels, the advance of x
  uint16_t top = 0;     // 2-9 blank scan lines above the bitmap
  const uint8_t* bitmap = nullptr;  // rows x BytesPerRow(width), top row first
};

constexpr uint16_t BytesPerRow(uint16_t width) { return static_cast<uint16_t>((width + 7) / 8); }

// The glyph of code, or a Glyph with no bitmap (rows 0, width 0) when the font has none.
constexpr Glyph FindGlyph(const uint8_t* font, uint8_t code) {
  const uint16_t offset = GlyphOffset(font, code);
  if (offset == 0) return Glyph{};
  const uint8_t* record = font + offset;
  Glyph glyph;
  glyph.rows = static_cast<uint16_t>(record[0] + 1);
  glyph.width = static_cast<uint16_t>((record[1] & 0x1F) + 1);
  glyph.top = static_cast<uint16_t>((record[1] >> 5) + kMinTopOffset);
  glyph.bitmap = record + kGlyphRecordHeaderBytes;
  return glyph;
}

// Pixel (column, row) of a glyph's bitmap: bit 7 of a row's first byte is its leftmost pixel.
constexpr bool GlyphPixel(const Glyph& glyph, uint16_t column, uint16_t row) {
  const uint8_t byte = glyph.bitmap[row * BytesPerRow(glyph.width) + column / 8];
  return ((byte << (column % 8)) & 0x80) != 0;
}

}  // namespace graphics::fonts
