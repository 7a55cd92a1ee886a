#include "graphics/graphics.h"

#include "graphics/font_renderer.h"
#include "graphics/fonts/fonts.h"
#include "runtime/runtime.h"

namespace graphics {

Graphics::Graphics(runtime::Runtime& runtime) : rt(runtime), pc(runtime.pc) {
  // The smaller font is current from the start.
  SetFont(*this, kSmallFont);
}

}  // namespace graphics
