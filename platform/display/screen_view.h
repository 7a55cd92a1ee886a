// The screen as a display sees it: what the adapter holds for the mode in effect (video memory,
// the DAC, the layout), the text cursor, and the name of the picture being shown. The PC fills a
// view at each wait (platform/pc/machine.h, ViewOfScreen); displays and the snapshot writer read
// it and never change it, and know nothing else of the PC.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

// How the pixels of the mode in effect are stored.
enum class PixelFormat : uint8_t {
  kText,      // character and attribute bytes
  kCga,       // the CGA modes 04h-06h: interleaved 2- and 1-bit pixels
  kPlanar,    // the EGA and VGA modes 0Dh-12h: four planes, shown as one flat array
  kIndexed8,  // one byte a pixel through the DAC
  kRgb555,    // two bytes, blue at bit 0, green at 5, red at 10
  kRgb565,    // two bytes, blue at bit 0, green at 5, red at 11
  kRgb888,    // three bytes: blue, green, red
  kRgbx8888,  // four bytes: blue, green, red, unused
};

inline constexpr uint16_t kDacEntries = 256;
// The DAC: 256 registers of three 6-bit values (red, green, blue).
using DacTable = std::array<uint8_t, 3 * kDacEntries>;

// Bit 13 of the cursor's shape (its start line's bit 5) hides the cursor, as on a VGA.
inline constexpr uint16_t kCursorHidden = 0x2000;

struct ScreenView {
  PixelFormat format = PixelFormat::kText;
  uint16_t width = 80;            // pixels, or text columns
  uint16_t height = 25;           // pixels, or text rows
  uint16_t bytes_per_line = 160;  // scan line, or text row
  // Video memory from its start: the mode's pixels, or a text mode's cells (character and
  // attribute). Every row of the mode lies within memory_bytes.
  const uint8_t* memory = nullptr;
  uint32_t memory_bytes = 0;
  const DacTable* dac = nullptr;
  // Grows at every change of the screen: a display remembers the value it last showed.
  uint64_t generation = 0;
  // The BIOS cursor of page 0, 0-based, and its shape.
  uint8_t cursor_row = 0;
  uint8_t cursor_column = 0;
  uint16_t cursor_shape = 0;
  // The file the program last opened for reading with the extension GIF ("" before any).
  const char* picture_name = "";
};

}  // namespace platform
