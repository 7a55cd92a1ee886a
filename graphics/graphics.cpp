#include "graphics/graphics.h"

#include "graphics/fonts/fonts.h"
#include "runtime/runtime.h"

namespace graphics {

Graphics::Graphics(runtime::Runtime& runtime) : rt(runtime), pc(runtime.pc) {
  // The smaller font is current from the start.
  font.font = kSmallFont;
  font.line_height = 18;
}

}  // namespace graphics
