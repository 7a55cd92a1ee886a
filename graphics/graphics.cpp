#include "graphics/graphics.h"

#include "runtime/runtime.h"

namespace graphics {

Graphics::Graphics(runtime::Runtime& runtime) : rt(runtime), pc(runtime.pc) {
  // The smaller font becomes current once the fonts are built; its line height is already 18.
  font.font = nullptr;
  font.line_height = 18;
}

}  // namespace graphics
