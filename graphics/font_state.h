// FontState: the current font and its line height, and what MeasureText leaves for DrawText.
#pragma once

#include <array>
#include <cstdint>

namespace graphics {

inline constexpr uint16_t kGlyphRowPixels = 32;  // the widest glyph

struct FontState {
  const uint8_t* font = nullptr;  // the current font (font format, graphics/fonts/README.md)
  uint16_t line_height = 18;
  // Counted by the last MeasureText.
  uint16_t spaces = 0;
  uint16_t others = 0;
  std::array<uint8_t, kGlyphRowPixels> row_buffer{};
};

}  // namespace graphics
