/*
 * Paints a text screen into an RGB buffer cell by cell: the character byte picks a glyph, the
 * attribute byte its ink and paper colours.
 */
#include "platform/display/text_picture.h"

#include "platform/display/text_font.h"

namespace platform {

void DrawTextScreen(TextCells screen, TextCursor cursor, bool cursor_shown, uint8_t* rgb) {
  const int width = screen.columns * kTextFontWidth;
  for (int row = 0; row < screen.rows; ++row) {
    for (int column = 0; column < screen.columns; ++column) {
      const uint8_t* cell = screen.cells + (static_cast<size_t>(row) * screen.columns + column) * 2;
      const TextGlyph& glyph = TextFontGlyph(cell[0]);
      const uint32_t ink = kTextColours[cell[1] & 0x0F];
      const uint32_t paper = kTextColours[cell[1] >> 4 & 0x0F];
      const bool at_cursor = cursor_shown && cursor.row == row && cursor.column == column;
      for (int y = 0; y < kTextFontHeight; ++y) {
        // Setting all bits fills the cursor rows with ink, hiding the glyph there.
        const uint8_t bits = at_cursor && y >= kTextFontHeight - 2 ? 0xFF : glyph[y];
        // The offset is counted in pixels, then tripled: on 80 columns, row 1, column 2 starts at
        // (16 * 640 + 16) * 3 = 30768.
        uint8_t* out = rgb + ((static_cast<size_t>(row) * kTextFontHeight + y) * width +
                              static_cast<size_t>(column) * kTextFontWidth) * 3;
        for (int x = 0; x < kTextFontWidth; ++x, out += 3) {
          const uint32_t colour = (bits & (0x80 >> x)) ? ink : paper;
          out[0] = static_cast<uint8_t>(colour >> 16);
          out[1] = static_cast<uint8_t>(colour >> 8);
          out[2] = static_cast<uint8_t>(colour);
        }
      }
    }
  }
}

}  // namespace platform
