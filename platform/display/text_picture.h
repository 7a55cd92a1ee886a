// The text screen as a picture: each cell drawn with the 8 x 16 text font in the 16 colours of
// the VGA text modes, the cursor as an underline in its cell's foreground colour.
#pragma once

#include <array>
#include <cstdint>

#include "platform/display/text_teletype.h"

namespace platform {

// The 16 attribute colours as 0xRRGGBB, as the VGA's default palette gives them.
inline constexpr std::array<uint32_t, 16> kTextColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// Draws screen into rgb, which holds columns * 8 x rows * 16 pixels of three bytes. Attribute
// bit 7 gives a bright background (blinking is not shown). The cursor, when shown, covers rows
// 14 and 15 of its cell.
void DrawTextScreen(TextCells screen, TextCursor cursor, bool cursor_shown, uint8_t* rgb);

}  // namespace platform
