// The graphics run-time's data area: the screen, palette and font records, with the run-time (and
// through it the machine) that they draw on. Built once next to runtime::Runtime; a test builds a
// fresh one in a line.
#pragma once

#include "graphics/font_state.h"
#include "graphics/palette_state.h"
#include "graphics/screen_state.h"

namespace runtime {
struct Runtime;
}
namespace platform {
struct Machine;
}

namespace graphics {

struct Graphics {
  explicit Graphics(runtime::Runtime& runtime);
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  runtime::Runtime& rt;
  platform::Machine& pc;
  ScreenState screen;
  PaletteState palette;
  FontState font;  // the smaller font is current at start (set by the constructor)
};

}  // namespace graphics
