// The `window` display: an SDL2 window of the graphical session, which is then the console.
//
// The window opens at the size of a 640 x 480 screen at the largest whole scale that fits the
// desktop, or full screen when asked, and keeps its size across mode changes: each screen is
// scaled into it (ScreenInWindow) with square pixels, centred on black. Alt+Enter toggles full
// screen; that key never reaches the program. The user may resize the window. Text modes show
// their text buffer as columns x rows cells of the 8 x 16 text font in the 16 VGA colours, with
// the cursor. The window
// is the console for output (ShowsConsoleText: the PC's teletype writes the console's text into
// the text buffer; a terminal the program was started from still gets a copy, so that a last
// message outlives the window) and for input: key events go to the PC's input as the enhanced
// keyboard's BIOS words with the shift states, which the BIOS keeps in its data area (0040:0017,
// 0040:0018, 0040:0096) for services 02h and 12h. The title names the picture being shown (the
// screen view's picture name). Closing the window asks the PC to end the program (exit code 0).
// SDL2 (libSDL2-2.0.so.0) is loaded when the window is opened, so that a run with another display
// never loads it; a library that cannot be loaded is a window that cannot be opened.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/display/display.h"
#include "platform/display/terminal_picture.h"

namespace platform {

// The window display on the session's desktop, opened full screen when fullscreen is set; null
// with *error set when SDL2 cannot be loaded or cannot open one.
std::unique_ptr<Display> MakeWindowDisplay(DisplayInput& input, bool fullscreen,
                                           std::string* error);

// The size the window opens at, at scale 1: a VGA screen of 640 x 480.
inline constexpr int kWindowWidth = 640;
inline constexpr int kWindowHeight = 480;

// Where a screen of screen_width x screen_height pixels lands in a window (or full screen) of
// window_width x window_height: at the largest whole scale that fits, centred; a screen larger
// than the window is scaled down to fit it (square pixels still).
Placement ScreenInWindow(int screen_width, int screen_height, int window_width, int window_height);

// The BIOS word of a key pressed in the window, from its SDL scan code and modifier state (SDL's
// KMOD_* bits), for a US keyboard; 0 for a key that makes none (a modifier alone).
uint16_t WindowKeyWord(int scancode, uint16_t mods);

}  // namespace platform
