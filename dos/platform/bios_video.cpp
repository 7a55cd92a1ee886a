// Video BIOS (INT 10h) under DOS: the adapter's own BIOS.
#include "platform/pc/bios_video.h"

#include "dos/platform/interrupts.h"
#include "dos/platform/machine.h"

namespace platform {

// INT 10h AH=02h: set cursor position (BH page, DH row, DL column).
void SetCursorPosition(Machine&, uint8_t page, uint8_t row, uint8_t column) {
  if (page >= kVideoPages) return;
  Registers r;
  r.ax = 0x0200;
  r.bx = static_cast<uint16_t>(page << 8);
  r.dx = static_cast<uint16_t>(row << 8 | column);
  Int10(r);
}

// INT 10h AH=03h: get cursor position and shape (DH row, DL column, CX shape).
CursorInfo GetCursorPosition(Machine&, uint8_t page) {
  Registers r;
  r.ax = 0x0300;
  r.bx = static_cast<uint16_t>((page < kVideoPages ? page : 0) << 8);
  Int10(r);
  return CursorInfo{High(r.dx), Low(r.dx), r.cx};
}

// INT 10h AH=0Fh: get current video mode (AL mode, AH columns, BH page).
VideoModeInfo GetVideoMode(Machine&) {
  Registers r;
  r.ax = 0x0F00;
  Int10(r);
  return VideoModeInfo{static_cast<uint8_t>(Low(r.ax) & 0x7F), High(r.ax), High(r.bx)};
}

// INT 10h AH=00h: set video mode (AL).
void SetBiosVideoMode(Machine&, uint8_t mode) {
  Registers r;
  r.ax = mode;
  Int10(r);
}

// INT 10h AX=1130h: get font information (BH font pointer; CX height, DL rows - 1, ES:BP the
// font, which is not kept). A BIOS without the call leaves CX as it was: 0, not answered.
FontInformation GetFontInformation(Machine&, uint8_t font) {
  Registers r;
  r.ax = 0x1130;
  r.bx = static_cast<uint16_t>(font << 8);
  Int10(r);
  FontInformation info;
  info.answered = r.cx != 0;
  info.char_height = r.cx;
  info.rows_less1 = Low(r.dx);
  return info;
}

namespace {

// INT 10h AX=1012h and 1017h (BX first, CX count, ES:DX the values), held to the 256 registers.
void DacBlock(uint16_t ax, uint16_t first, uint16_t count, const uint8_t* rgb6) {
  if (first > 255) return;
  if (count > 256 - first) count = static_cast<uint16_t>(256 - first);
  Registers r;
  r.ax = ax;
  r.bx = first;
  r.cx = count;
  r.dx = Near(rgb6);
  Int10(r);
}

}  // namespace

// INT 10h AX=1012h: set block of DAC registers.
void SetDacBlock(Machine&, uint16_t first, uint16_t count, const uint8_t* rgb6) {
  DacBlock(0x1012, first, count, rgb6);
}

// INT 10h AX=1017h: read block of DAC registers into the buffer.
void GetDacBlock(Machine&, uint16_t first, uint16_t count, uint8_t* rgb6) {
  DacBlock(0x1017, first, count, rgb6);
}

}  // namespace platform
