// The `window` display: an SDL2 window of the graphical session, which is then the console.
//
// Graphics modes show at the largest whole scale factor that fits the desktop (square pixels, at
// least 1), centred on black when the window is larger. Text modes show their text buffer as
// columns x rows cells of the 8 x 16 text font in the 16 VGA colours, with the cursor. What the
// program writes to a console handle goes into that text buffer through the teletype
// (platform/display/text_teletype.h) at the BIOS cursor of page 0; a terminal the program was started from
// still gets a copy (and the cursor moves), so that a last message outlives the window. Key events
// become the enhanced keyboard's BIOS words in the type-ahead buffer, with the shift states of the
// BIOS data area (0040:0017, 0040:0018, 0040:0096) kept up to date for services 02h and 12h. The
// title names the picture being shown: the name the program last opened for reading with the
// extension GIF. Closing the window ends the program at once with exit code 0. SDL2
// (libSDL2-2.0.so.0) is loaded when the window is opened, so that a run with another display
// never loads it; a library that cannot be loaded is a window that cannot be opened.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/display/display.h"

namespace platform {

// The window display on the session's desktop; null with *error set when SDL2 cannot be loaded
// or cannot open one.
std::unique_ptr<Display> MakeWindowDisplay(Machine& pc, std::string* error);

// The BIOS word of a key pressed in the window, from its SDL scan code and modifier state (SDL's
// KMOD_* bits), for a US keyboard; 0 for a key that makes none (a modifier alone).
uint16_t WindowKeyWord(int scancode, uint16_t mods);

}  // namespace platform
