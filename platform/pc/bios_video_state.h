// State of the video BIOS (internal to platform/pc/). The BIOS's own variables are in the BIOS
// data area; what is kept here is where the terminal's cursor is moved and the state of the
// teletype that writes the console's text into the text screen.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/display/text_teletype.h"

namespace platform {

struct Machine;

struct BiosVideoState {
  // The terminal that shows the text screen (standard output while it is a terminal), or -1.
  int terminal_fd = -1;
  // The console's teletype, while a display shows the console's text in the text screen.
  TeletypeState teletype;
};

void InitBiosVideo(Machine& pc);

// The program writes count bytes to the console while the display shows the console's text in
// the text screen (the window): in a text mode they go into the text buffer through the
// teletype, at the cursor of page 0, which moves. Graphics modes take nothing.
void WriteConsoleText(Machine& pc, const uint8_t* bytes, size_t count);

// True for the numbers 0x00-0x14 that INT 10h AH=00h sets (0x08-0x0C do not exist on a VGA).
bool IsBiosVideoMode(uint8_t number);

// The BIOS data area after a mode set: mode byte, columns, page size, every cursor at the
// top-left cell, page 0, rows - 1 and the font height. The VESA BIOS calls it for its modes too.
void SetBiosDataForMode(Machine& pc, uint8_t mode, uint8_t columns, uint8_t rows,
                        uint8_t char_height, uint16_t page_bytes);

}  // namespace platform
