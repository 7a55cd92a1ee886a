// The run-time's two proportional fonts, in the font format of graphics/fonts/README.md.
#pragma once

#include <cstdint>

namespace graphics {

extern const uint8_t* const kLargeFont;  // line height 20
extern const uint8_t* const kSmallFont;  // line height 18

}  // namespace graphics
