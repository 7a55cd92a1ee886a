// One line of text in the current font, or as console text in a text mode. In-line codes: "&"
// marks the next character as a hot key; "%" and a letter place the line in its field ("R"
// right, "C" centre, "J" justify). Glyph rows go out through PutPixelRow; nothing is clipped.
#include "graphics/font_renderer.h"

#include <algorithm>

#include "graphics/fonts/font_format.h"
#include "graphics/graphics.h"
#include "graphics/mode_info.h"
#include "graphics/scanline_writer.h"
#include "platform/pc/vesa_bios.h"
#include "runtime/console/format_output.h"
#include "runtime/console/text_screen.h"

namespace graphics {

namespace {

namespace mi = platform::mode_info;

constexpr uint8_t kHotKeyMark = '&';
constexpr uint8_t kCodeMark = '%';
constexpr uint8_t kSpace = ' ';
constexpr uint16_t kHotKey = 256;  // added to a character code: draw it underlined
// Justification widens the spaces; once a space would grow by this much or more, the gaps
// between letters take a pixel each instead.
constexpr uint16_t kWidestSpaceExtra = 13;
constexpr uint16_t kConsole = 0;  // unit 0

// The length word of a counted text: the two bytes just before its first character.
uint16_t TextLength(const uint8_t* text) { return fonts::ReadWord(text - 2); }

fonts::Glyph CurrentGlyph(const Graphics& g, uint8_t code) {
  return g.font.font == nullptr ? fonts::Glyph{} : fonts::FindGlyph(g.font.font, code);
}

// The screen size less one (0 gives 65535, as the 16-bit subtraction does).
uint16_t LastColumn(const ScreenState& s) {
  return static_cast<uint16_t>(ModeWord(s, mi::kXResolution) - 1);
}
uint16_t LastRow(const ScreenState& s) {
  return static_cast<uint16_t>(ModeWord(s, mi::kYResolution) - 1);
}

// Per-line state of one DrawText call.
struct Placement {
  uint32_t end = 0;    // where the line as measured ends
  uint32_t right = 0;  // the field's right edge, at most the screen width
};

Placement PlaceLine(Graphics& g, const uint8_t* text, uint16_t x, uint16_t field_width) {
  Placement p;
  // Both taken in 32 bits, so a line or a field that runs past 65535 cannot wrap to a small
  // value and pass for one that fits.
  p.end = static_cast<uint32_t>(x) + MeasureText(g, text, 0);
  p.right = std::min<uint32_t>(static_cast<uint32_t>(x) + field_width,
                               ModeWord(g.screen, mi::kXResolution));
  return p;
}

// "%R" and "%C": the shift of the line's start, or 0 when the line does not fit its field.
uint16_t AlignShift(uint8_t code, const Placement& p) {
  if (p.end >= p.right) return 0;
  const auto slack = static_cast<uint16_t>(p.right - p.end);
  if (code == 'R') return slack;
  if (code == 'C') return static_cast<uint16_t>(slack / 2);
  return 0;
}

// The widening of "%J": per space, per other character, and the pixels left over for the spaces.
struct Justification {
  uint16_t per_space = 0;
  uint16_t remainder = 0;
  uint16_t per_character = 0;
};

// Spreads the slack over the spaces; while a space would grow by 13 or more, every other
// character takes one pixel of it first. The letters stop taking pixels when the slack left is
// smaller than their number (or there are none): the slack never goes below zero, and the spaces
// then share the rest however wide that makes them, so the line still ends at the field's edge.
void Justify(Justification& j, const Placement& p, uint16_t spaces, uint16_t others) {
  if (spaces == 0 || p.end >= p.right) return;
  auto extra = static_cast<uint16_t>(p.right - p.end);
  j.per_space = static_cast<uint16_t>(extra / spaces);
  while (j.per_space >= kWidestSpaceExtra && others != 0 && extra >= others) {
    ++j.per_character;
    extra = static_cast<uint16_t>(extra - others);
    j.per_space = static_cast<uint16_t>(extra / spaces);
  }
  j.remainder = static_cast<uint16_t>(extra - j.per_space * spaces);
}

void DrawGraphicsLine(Graphics& g, const uint8_t* text, uint16_t* x, uint16_t y, uint8_t colour,
                      uint8_t background, const Placement& p) {
  const uint16_t length = TextLength(text);
  // The counts of the measurement; the spaces are used up as they are drawn.
  uint16_t& spaces = g.font.spaces;
  const uint16_t others = g.font.others;
  Justification j;
  uint16_t hot_key = 0;
  for (uint16_t i = 0; i < length; ++i) {
    const uint8_t c = text[i];
    if (c == kHotKeyMark) {
      hot_key = kHotKey;
      continue;
    }
    if (c == kCodeMark) {
      if (i + 1 >= length) break;  // a "%" at the end does nothing
      const uint8_t code = text[++i];
      if (code == 'J') {
        Justify(j, p, spaces, others);
      } else {
        *x = static_cast<uint16_t>(*x + AlignShift(code, p));
      }
      continue;
    }
    DrawGlyph(g, static_cast<uint16_t>(c + hot_key), x, y, colour, background);
    hot_key = 0;
    if (c == kSpace) {
      // Leftover pixels go to the spaces in order, one each time the leftover exceeds half of
      // the spaces still to come.
      uint16_t advance = j.per_space;
      if (j.remainder > spaces / 2) {
        ++advance;
        --j.remainder;
      }
      *x = static_cast<uint16_t>(*x + advance);
      if (spaces != 0) --spaces;
    } else {
      *x = static_cast<uint16_t>(*x + j.per_character);
    }
  }
}

// Text modes: x and y are cells; the colour's low 4 bits are the normal foreground and its bits
// from 4 up the hot key's. Characters go to the console one at a time.
void DrawConsoleLine(Graphics& g, const uint8_t* text, uint16_t* x, uint16_t y, uint16_t colour,
                     uint16_t background, const Placement& p) {
  runtime::Runtime& rt = g.rt;
  const uint16_t length = TextLength(text);
  const auto normal = static_cast<uint16_t>(colour & 15);
  const auto row = static_cast<uint16_t>(y + 1);
  runtime::MoveCursor(rt, kConsole, row, static_cast<uint16_t>(*x + 1));
  runtime::SetTextColor(rt, kConsole, normal, background);
  bool hot_key = false;
  for (uint16_t i = 0; i < length; ++i) {
    const uint8_t c = text[i];
    if (c == kHotKeyMark) {
      runtime::SetTextColor(rt, kConsole, static_cast<uint16_t>(colour >> 4), background);
      hot_key = true;
      continue;
    }
    if (c == kCodeMark) {
      if (i + 1 >= length) break;
      const uint8_t code = text[++i];
      *x = static_cast<uint16_t>(*x + AlignShift(code, p));
      runtime::MoveCursor(rt, kConsole, row, static_cast<uint16_t>(*x + 1));
      continue;
    }
    runtime::PUT(rt, kConsole, &c, 1);
    *x = static_cast<uint16_t>(*x + 1);
    if (hot_key) {
      runtime::SetTextColor(rt, kConsole, normal, background);
      hot_key = false;
    }
  }
}

}  // namespace

void SetFont(Graphics& g, const uint8_t* font) {
  g.font.font = font;
  g.font.line_height = font == nullptr ? 0 : fonts::LineHeight(font);
}

uint16_t MeasureText(Graphics& g, const uint8_t* text, uint16_t code_width) {
  const uint16_t length = TextLength(text);
  const bool graphics = IsGraphicsMode(g.screen);
  uint16_t width = 0;
  uint16_t spaces = 0;
  uint16_t others = 0;
  for (uint16_t i = 0; i < length; ++i) {
    const uint8_t c = text[i];
    if (c == kHotKeyMark) continue;  // the next character is measured as usual
    if (c == kCodeMark) {
      ++i;  // the code letter itself takes no room
      width = static_cast<uint16_t>(width + code_width);
      continue;
    }
    if (!graphics) {
      width = static_cast<uint16_t>(width + 1);
      continue;
    }
    width = static_cast<uint16_t>(width + CurrentGlyph(g, c).width);
    if (c == kSpace) {
      ++spaces;
    } else {
      ++others;  // with or without a glyph
    }
  }
  g.font.spaces = spaces;
  g.font.others = others;
  return width;
}

void DrawText(Graphics& g, const uint8_t* text, uint16_t* x, uint16_t y, uint16_t colour,
              uint16_t background, uint16_t field_width) {
  *x = std::min(*x, LastColumn(g.screen));
  y = std::min(y, LastRow(g.screen));
  const Placement p = PlaceLine(g, text, *x, field_width);
  if (IsGraphicsMode(g.screen)) {
    DrawGraphicsLine(g, text, x, y, static_cast<uint8_t>(colour), static_cast<uint8_t>(background),
                     p);
  } else {
    DrawConsoleLine(g, text, x, y, colour, background, p);
  }
}

void DrawGlyph(Graphics& g, uint16_t code, uint16_t* x, uint16_t y, uint8_t foreground,
               uint8_t background) {
  const fonts::Glyph glyph = CurrentGlyph(g, static_cast<uint8_t>(code));
  if (glyph.bitmap == nullptr) return;
  uint8_t* row = g.font.row_buffer.data();
  for (uint16_t r = 0; r < glyph.rows; ++r) {
    for (uint16_t column = 0; column < glyph.width; ++column) {
      row[column] = fonts::GlyphPixel(glyph, column, r) ? foreground : background;
    }
    PutPixelRow(g, *x, static_cast<uint16_t>(y + glyph.top + r), row, glyph.width);
  }
  std::fill_n(row, glyph.width, background);
  for (uint16_t line = 0; line < glyph.top; ++line) {
    PutPixelRow(g, *x, static_cast<uint16_t>(y + line), row, glyph.width);
  }
  for (uint32_t line = glyph.top + glyph.rows; line < g.font.line_height; ++line) {
    PutPixelRow(g, *x, static_cast<uint16_t>(y + line), row, glyph.width);
  }
  if (code >= kHotKey) {
    // One blank scan line under the bitmap; it may lie below the cell.
    std::fill_n(row, glyph.width, foreground);
    PutPixelRow(g, *x, static_cast<uint16_t>(y + glyph.top + glyph.rows + 1), row, glyph.width);
  }
  *x = static_cast<uint16_t>(*x + glyph.width);
}

}  // namespace graphics
