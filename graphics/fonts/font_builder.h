// Turns a font drawing into the font format at compile time.
//
// A drawing is text, one glyph after another:
//
//   glyph 'A' top 3        the character in quotes (or its decimal code), then the top offset
//   ..##....               one line per bitmap row, top row first: '#' foreground, '.' background;
//   .#..#...               every row as wide as the glyph (its width, the advance of x)
//
// Blank lines and lines starting with "//" are skipped, and a header may end with a "//"
// comment. CheckDrawing finds the first fault of a drawing (its line number with it), so a
// static_assert on it stops the build; BuildFont then lays the glyphs out in drawing order.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "graphics/fonts/font_format.h"

namespace graphics::fonts {

// One glyph of a drawing: its header and where its rows are in the text.
struct GlyphDrawing {
  uint16_t code = 0;
  uint16_t top = 0;
  uint16_t width = 0;
  uint16_t rows = 0;
  std::string_view text;  // the drawing
  size_t first_row = 0;   // offset of the first row's first character in text

  // Rows are width characters and a line end apart.
  constexpr bool Pixel(uint16_t column, uint16_t row) const {
    return text[first_row + static_cast<size_t>(row) * (width + 1u) + column] == '#';
  }
};

class DrawingReader {
 public:
  constexpr explicit DrawingReader(std::string_view text) : text_(text) {}

  // Reads the next glyph; false at the end of the drawing or at a fault (fault() says which).
  constexpr bool Next(GlyphDrawing& glyph) {
    while (pos_ < text_.size()) {
      const std::string_view line = Line();
      if (IsBlank(line) || line.starts_with("//")) {
        Advance(line);
        continue;
      }
      if (!line.starts_with("glyph ")) return Fail("a line that is neither a header nor a row");
      if (!ReadHeader(line.substr(6), glyph)) return false;
      Advance(line);
      glyph.text = text_;
      glyph.first_row = pos_;
      glyph.width = 0;
      glyph.rows = 0;
      while (pos_ < text_.size()) {
        const std::string_view row = Line();
        if (!IsRow(row)) break;
        if (glyph.rows == 0) {
          if (row.size() > kMaxGlyphWidth) return Fail("a glyph wider than 32 pixels");
          glyph.width = static_cast<uint16_t>(row.size());
        } else if (row.size() != glyph.width) {
          return Fail("a row of another width than the glyph's first");
        }
        if (glyph.rows == kMaxGlyphRows) return Fail("a glyph of more than 256 rows");
        ++glyph.rows;
        Advance(row);
      }
      if (glyph.rows == 0) return Fail("a glyph without rows");
      return true;
    }
    return false;
  }

  constexpr const char* fault() const { return fault_; }
  constexpr uint32_t line_number() const { return line_number_; }

 private:
  constexpr std::string_view Line() const {
    const size_t end = text_.find('\n', pos_);
    return text_.substr(pos_, end == std::string_view::npos ? std::string_view::npos : end - pos_);
  }
  constexpr void Advance(std::string_view line) {
    pos_ += line.size() + 1;
    ++line_number_;
  }
  static constexpr bool IsBlank(std::string_view line) {
    return line.find_first_not_of(' ') == std::string_view::npos;
  }
  static constexpr bool IsRow(std::string_view line) {
    return !line.empty() && line.find_first_not_of(".#") == std::string_view::npos;
  }
  constexpr bool Fail(const char* fault) {
    fault_ = fault;
    return false;
  }
  static constexpr bool ReadNumber(std::string_view& s, uint16_t& value) {
    size_t digits = 0;
    uint32_t v = 0;
    while (digits < s.size() && digits < 4 && s[digits] >= '0' && s[digits] <= '9') {
      v = v * 10 + static_cast<uint32_t>(s[digits] - '0');
      ++digits;
    }
    if (digits == 0 || v > 0xFFFF) return false;
    value = static_cast<uint16_t>(v);
    s.remove_prefix(digits);
    return true;
  }
  // After "glyph ": 'c' or a decimal code, " top ", a decimal offset, then nothing or a comment.
  constexpr bool ReadHeader(std::string_view s, GlyphDrawing& glyph) {
    if (s.size() >= 3 && s[0] == '\'' && s[2] == '\'') {
      glyph.code = static_cast<uint8_t>(s[1]);
      s.remove_prefix(3);
    } else if (!ReadNumber(s, glyph.code) || glyph.code >= kGlyphCodes) {
      return Fail("a header without a character or a code below 256");
    }
    if (!s.starts_with(" top ")) return Fail("a header without \" top \"");
    s.remove_prefix(5);
    if (!ReadNumber(s, glyph.top) || glyph.top < kMinTopOffset || glyph.top > kMaxTopOffset) {
      return Fail("a top offset outside 2-9");
    }
    const size_t rest = s.find_first_not_of(' ');
    if (rest != std::string_view::npos && !s.substr(rest).starts_with("//")) {
      return Fail("something after a header's top offset");
    }
    return true;
  }

  std::string_view text_;
  size_t pos_ = 0;
  uint32_t line_number_ = 1;
  const char* fault_ = nullptr;
};

// The first fault of a drawing, or none; and the glyph count and font size it gives.
struct DrawingCheck {
  const char* fault = nullptr;
  uint32_t fault_line = 0;  // counted from 1
  uint16_t glyphs = 0;
  uint32_t font_bytes = kFontHeaderBytes;
};

constexpr DrawingCheck CheckDrawing(std::string_view text) {
  DrawingCheck check;
  std::array<bool, kGlyphCodes> seen{};
  DrawingReader reader(text);
  GlyphDrawing glyph;
  while (reader.Next(glyph)) {
    if (seen[glyph.code]) {
      check.fault = "a code drawn twice";
      check.fault_line = reader.line_number();
      return check;
    }
    seen[glyph.code] = true;
    ++check.glyphs;
    check.font_bytes += kGlyphRecordHeaderBytes + glyph.rows * BytesPerRow(glyph.width);
  }
  if (reader.fault() != nullptr) {
    check.fault = reader.fault();
    check.fault_line = reader.line_number();
  } else if (check.font_bytes > 0xFFFF) {
    check.fault = "a font too large for 16-bit glyph offsets";
  }
  return check;
}

// The font of a sound drawing (CheckDrawing gives no fault, and kBytes is its font_bytes).
template <uint32_t kBytes>
constexpr std::array<uint8_t, kBytes> BuildFont(std::string_view text, uint16_t line_height) {
  std::array<uint8_t, kBytes> font{};
  font[0] = static_cast<uint8_t>(line_height);
  font[1] = static_cast<uint8_t>(line_height >> 8);
  uint32_t at = kFontHeaderBytes;
  DrawingReader reader(text);
  GlyphDrawing glyph;
  while (reader.Next(glyph)) {
    font[kLineHeightBytes + 2 * glyph.code] = static_cast<uint8_t>(at);
    font[kLineHeightBytes + 2 * glyph.code + 1] = static_cast<uint8_t>(at >> 8);
    font[at++] = static_cast<uint8_t>(glyph.rows - 1);
    font[at++] = static_cast<uint8_t>(((glyph.top - kMinTopOffset) << 5) | (glyph.width - 1));
    for (uint16_t row = 0; row < glyph.rows; ++row) {
      for (uint16_t column = 0; column < glyph.width; ++column) {
        if (glyph.Pixel(column, row)) font[at + column / 8] |= static_cast<uint8_t>(0x80 >> (column % 8));
      }
      at += BytesPerRow(glyph.width);
    }
  }
  return font;
}

// Checks every glyph of a built font against the rules both fonts keep: codes 32-126, 16 and 251
// and no other; widths 4-16; digits of one width; every bitmap inside the line height.
constexpr bool KeepsFontRules(const uint8_t* font) {
  uint16_t digit_width = FindGlyph(font, '0').width;
  for (uint16_t code = 0; code < kGlyphCodes; ++code) {
    const Glyph glyph = FindGlyph(font, static_cast<uint8_t>(code));
    const bool wanted = (code >= 32 && code <= 126) || code == 16 || code == 251;
    if (wanted != (glyph.bitmap != nullptr)) return false;
    if (!wanted) continue;
    if (glyph.width < 4 || glyph.width > 16) return false;
    if (glyph.top + glyph.rows > LineHeight(font)) return false;
    if (code >= '0' && code <= '9' && glyph.width != digit_width) return false;
  }
  return true;
}

// Width, rows and top offset of one glyph, for static_asserts on a font's metrics.
constexpr bool HasMetrics(const uint8_t* font, uint8_t code, uint16_t width, uint16_t rows,
                          uint16_t top) {
  const Glyph glyph = FindGlyph(font, code);
  return glyph.width == width && glyph.rows == rows && glyph.top == top;
}

}  // namespace graphics::fonts
