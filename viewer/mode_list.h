// The mode list and the mode choice: the 256-colour modes the viewer may use, built once before
// the first file, and for every file the smallest of them that holds the logical screen.
#pragma once

#include <cstdint>

#include "viewer/data_areas.h"
#include "viewer/gif/gif_walker.h"

namespace viewer {

struct ModeList;

inline constexpr uint16_t kVgaMode = 0x13;
inline constexpr uint16_t kVgaWidth = 320;
inline constexpr uint16_t kVgaHeight = 200;
inline constexpr uint8_t kModeBits = 8;  // one palette index a pixel

// Keeps entry 1 and every later entry whose width is neither 400 nor 512, whose shape is exactly
// 4:3 and whose width is at most max_width; the kept entries keep their order.
void FilterModeList(ModeList& list, uint16_t max_width);

// Step 6 of the show: ModeList = mode 0x13 when VGA, then the adapter's 8-bit modes when VESA
// (sorted, never more than the list holds), filtered. When no entry is left the three report
// lines go to the console and the program ends with exit code 0.
void BuildModeList(runtime::Runtime& rt, graphics::Graphics& g, ViewerState& v);

// The mode choice for each file, ChooseMode, is declared with the file's start that calls it
// (viewer/gif/gif_walker.h) and defined here.

}  // namespace viewer
