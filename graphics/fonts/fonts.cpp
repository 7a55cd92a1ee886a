// The two fonts, built from their drawings at compile time. A faulty drawing or a metric that
// drifts from the fonts' table stops the build here.
#include "graphics/fonts/fonts.h"

#include <array>

#include "graphics/fonts/font_builder.h"
#include "graphics/fonts/large_font.h"
#include "graphics/fonts/small_font.h"

namespace graphics {

namespace {

using fonts::HasMetrics;
using fonts::KeepsFontRules;

inline constexpr uint16_t kGlyphsPerFont = 97;  // codes 32-126, 16 and 251

// The check comes before the build because its font_bytes is BuildFont's array size: 514 header
// bytes, then 2 plus rows times bytes per row for each glyph. The larger 'A', 12 by 12, adds 2 +
// 12 * 2 = 26.
constexpr fonts::DrawingCheck kLargeCheck = fonts::CheckDrawing(fonts::kLargeDrawing);
// Both fields are tested because a font too large for 16-bit offsets sets fault but leaves
// fault_line 0.
static_assert(kLargeCheck.fault == nullptr && kLargeCheck.fault_line == 0,
              "the larger font's drawing has a fault (the line is in the diagnostic)");
static_assert(kLargeCheck.glyphs == kGlyphsPerFont);

constexpr fonts::DrawingCheck kSmallCheck = fonts::CheckDrawing(fonts::kSmallDrawing);
static_assert(kSmallCheck.fault == nullptr && kSmallCheck.fault_line == 0,
              "the smaller font's drawing has a fault (the line is in the diagnostic)");
static_assert(kSmallCheck.glyphs == kGlyphsPerFont);

constexpr auto kLargeBytes =
    fonts::BuildFont<kLargeCheck.font_bytes>(fonts::kLargeDrawing, fonts::kLargeLineHeight);
constexpr auto kSmallBytes =
    fonts::BuildFont<kSmallCheck.font_bytes>(fonts::kSmallDrawing, fonts::kSmallLineHeight);

static_assert(fonts::LineHeight(kLargeBytes.data()) == 20);
static_assert(KeepsFontRules(kLargeBytes.data()));
// Width, rows and top offset of the telling glyphs.
static_assert(HasMetrics(kLargeBytes.data(), ' ', 5, 2, 3));
static_assert(HasMetrics(kLargeBytes.data(), 'A', 12, 12, 3));
static_assert(HasMetrics(kLargeBytes.data(), 'W', 15, 12, 3));
static_assert(HasMetrics(kLargeBytes.data(), 'g', 10, 13, 6));
// The deepest reach here: 3 + 16 = 19 scan lines, within the line height of 20 that KeepsFontRules
// enforces.
static_assert(HasMetrics(kLargeBytes.data(), 'j', 4, 16, 3));
static_assert(HasMetrics(kLargeBytes.data(), 'm', 16, 9, 6));
// 9 is the largest top offset 3 bits can hold (7 + 2), so ink that starts lower needs blank rows
// in the bitmap.
static_assert(HasMetrics(kLargeBytes.data(), '.', 4, 5, 9));
static_assert(HasMetrics(kLargeBytes.data(), '0', 9, 12, 3));

static_assert(fonts::LineHeight(kSmallBytes.data()) == 18);
static_assert(KeepsFontRules(kSmallBytes.data()));
// Even a space has rows, since the reader rejects a glyph without them.
static_assert(HasMetrics(kSmallBytes.data(), ' ', 4, 2, 2));
static_assert(HasMetrics(kSmallBytes.data(), 'A', 8, 10, 3));
static_assert(HasMetrics(kSmallBytes.data(), 'W', 16, 10, 3));
static_assert(HasMetrics(kSmallBytes.data(), 'g', 8, 10, 6));
static_assert(HasMetrics(kSmallBytes.data(), 'j', 4, 13, 3));
static_assert(HasMetrics(kSmallBytes.data(), 'm', 12, 7, 6));
static_assert(HasMetrics(kSmallBytes.data(), '.', 4, 4, 9));
// Fixes the width of all ten digits, as KeepsFontRules holds them to that of '0'.
static_assert(HasMetrics(kSmallBytes.data(), '0', 8, 10, 3));

}  // namespace

// The extern declarations in fonts.h give these const pointers external linkage; the arrays they
// point to stay local and last for the whole program.
const uint8_t* const kLargeFont = kLargeBytes.data();
const uint8_t* const kSmallFont = kSmallBytes.data();

}  // namespace graphics
