#include "graphics/palette.h"

#include <algorithm>

#include "graphics/graphics.h"
#include "graphics/mode_info.h"
#include "platform/pc/bios_video.h"
#include "platform/pc/vesa_bios.h"

namespace graphics {

namespace mi = platform::mode_info;

void LoadPalette(Graphics& g, const uint8_t* entries, uint16_t first, uint16_t count,
                 uint8_t order) {
  // Entries that would land past index 255 are not taken: neither PaletteCopy nor the DAC has
  // room for them.
  if (first >= kPaletteColors) return;
  count = std::min<uint16_t>(count, static_cast<uint16_t>(kPaletteColors - first));
  if (count == 0) return;

  PaletteState& p = g.palette;
  const bool bgr = order != kOrderRgb;
  uint8_t* copy = p.palette_copy.data() + first * 3;
  uint8_t* staged = p.color_tables.data();
  for (uint16_t i = 0; i < count; ++i, entries += 3, copy += 3, staged += 3) {
    const uint8_t red = bgr ? entries[2] : entries[0];
    const uint8_t green = entries[1];
    const uint8_t blue = bgr ? entries[0] : entries[2];
    copy[0] = red;
    copy[1] = green;
    copy[2] = blue;
    // The DAC takes the top 6 bits; the low 2 are dropped, not rounded.
    staged[0] = static_cast<uint8_t>(red >> 2);
    staged[1] = static_cast<uint8_t>(green >> 2);
    staged[2] = static_cast<uint8_t>(blue >> 2);
  }
  platform::SetDacBlock(g.pc, first, count, p.color_tables.data());
  BuildColorTables(g);
}

void BuildColorTables(Graphics& g) {
  const ScreenState& s = g.screen;
  PaletteState& p = g.palette;
  const uint8_t* rgb = p.palette_copy.data();
  if (s.bytes_per_pixel == 2) {
    const uint8_t masks[3] = {ModeByte(s, mi::kRedMaskSize), ModeByte(s, mi::kGreenMaskSize),
                              ModeByte(s, mi::kBlueMaskSize)};
    const uint8_t fields[3] = {ModeByte(s, mi::kRedFieldPosition),
                               ModeByte(s, mi::kGreenFieldPosition),
                               ModeByte(s, mi::kBlueFieldPosition)};
    for (int c = 0; c < 3; ++c) {
      p.shift_pairs[2 * c] = static_cast<uint8_t>(8 - masks[c]);
      p.shift_pairs[2 * c + 1] = fields[c];
    }
    const uint8_t* sp = p.shift_pairs.data();
    for (uint16_t i = 0; i < kPaletteColors; ++i, rgb += 3) {
      const uint16_t value = PackColor16(sp, rgb[0], rgb[1], rgb[2]);
      p.color_tables[2 * i] = static_cast<uint8_t>(value);
      p.color_tables[2 * i + 1] = static_cast<uint8_t>(value >> 8);
    }
  } else if (s.bytes_per_pixel >= 3) {
    // Each component goes unchanged into the table of the byte its field position names; a
    // table that no component names (or a position past byte 2) leaves its bytes 0.
    p.color_tables.fill(0);
    const uint8_t fields[3] = {ModeByte(s, mi::kRedFieldPosition),
                               ModeByte(s, mi::kGreenFieldPosition),
                               ModeByte(s, mi::kBlueFieldPosition)};
    for (int c = 0; c < 3; ++c) {
      const unsigned table = fields[c] / 8u;
      if (table > 2) continue;
      uint8_t* out = p.color_tables.data() + table * kPaletteColors;
      for (uint16_t i = 0; i < kPaletteColors; ++i) out[i] = rgb[3 * i + c];
    }
  }
}

}  // namespace graphics
