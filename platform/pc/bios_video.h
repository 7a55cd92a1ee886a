// Video BIOS of the emulated PC (INT 10h): the cursor and the current mode, kept in the BIOS data
// area as a VGA BIOS keeps them (mode at 0040:0049, columns at 0040:004A, the cursor of page p at
// 0040:0050 + 2p with the column in the low byte and the row in the high byte, the active page at
// 0040:0062). Power-on state: mode 3, 80 columns, 25 rows, every cursor at the top-left cell.
#pragma once

#include <cstdint>

namespace platform {

struct Machine;

namespace bda {
inline constexpr uint16_t kVideoMode = 0x0049;
inline constexpr uint16_t kVideoColumns = 0x004A;
inline constexpr uint16_t kVideoPageBytes = 0x004C;
inline constexpr uint16_t kVideoPageStart = 0x004E;
inline constexpr uint16_t kCursorPositions = 0x0050;  // eight words, one a page
inline constexpr uint16_t kCursorShape = 0x0060;
inline constexpr uint16_t kActivePage = 0x0062;
inline constexpr uint16_t kCrtcPort = 0x0063;
inline constexpr uint16_t kVideoRowsLess1 = 0x0084;
inline constexpr uint16_t kFontHeight = 0x0085;
inline constexpr uint16_t kVideoControl = 0x0087;  // bit 7: the last mode set kept video memory
}  // namespace bda

inline constexpr uint8_t kVideoPages = 8;
inline constexpr uint8_t kLastBiosMode = 0x14;

struct CursorInfo {
  uint8_t row = 0;       // DH
  uint8_t column = 0;    // DL
  uint16_t shape = 0;    // CX: start line in the high byte, end line in the low byte
};

struct VideoModeInfo {
  uint8_t mode = 0;      // AL
  uint8_t columns = 0;   // AH
  uint8_t page = 0;      // BH
};

// INT 10h AH=02h: set cursor position of page (0-7; other pages are ignored). When a terminal on
// standard output shows the text screen, a move of the active page's cursor moves its cursor too,
// whatever standard input is.
void SetCursorPosition(Machine& pc, uint8_t page, uint8_t row, uint8_t column);
// INT 10h AH=03h: get cursor position and shape of page (0-7; others read as page 0).
CursorInfo GetCursorPosition(Machine& pc, uint8_t page);
// INT 10h AH=0Fh: get current video mode.
VideoModeInfo GetVideoMode(Machine& pc);

// INT 10h AH=00h: set video mode (AL, 0x00-0x14; bit 7 keeps video memory). The mode's geometry
// comes from the standard BIOS table; the DAC gets the standard VGA default palette. Unknown
// numbers (above 0x14, and 0x08-0x0C, which a VGA does not have) set nothing.
void SetBiosVideoMode(Machine& pc, uint8_t mode);

struct FontInformation {
  bool answered = false;    // false: the BIOS does not support the call
  uint16_t char_height = 0; // CX: scan lines per character
  uint8_t rows_less1 = 0;   // DL: text rows - 1
};
// INT 10h AX=1130h: get font information (BH selects the font pointer, not used here).
FontInformation GetFontInformation(Machine& pc, uint8_t font);

// INT 10h AX=1012h: set block of DAC registers: count registers from first, three 6-bit values
// (red, green, blue) each from rgb6. Registers past 255 are not written.
void SetDacBlock(Machine& pc, uint16_t first, uint16_t count, const uint8_t* rgb6);
// INT 10h AX=1017h: read block of DAC registers into rgb6 (three bytes each).
void GetDacBlock(Machine& pc, uint16_t first, uint16_t count, uint8_t* rgb6);

}  // namespace platform
