#include "graphics/vesa_modes.h"

#include <array>

#include "graphics/graphics.h"
#include "graphics/mode_info.h"
#include "graphics/palette.h"
#include "platform/pc/bios_video.h"
#include "platform/pc/real_memory.h"
#include "platform/pc/vesa_bios.h"

namespace graphics {

namespace mi = platform::mode_info;

namespace {

// Standard BIOS modes 0x00-0x14: bit 4 graphics, bit 3 colour, bit 0 9-pixel character cells.
constexpr uint8_t kHighestBiosMode = 0x14;
constexpr std::array<uint8_t, kHighestBiosMode + 1> kBiosModeAttributes = {
    0x08, 0x08, 0x08, 0x08,        // 0x00-0x03 colour text
    0x18, 0x18, 0x18,              // 0x04-0x06 CGA graphics
    0x09,                          // 0x07 monochrome text, 9-pixel cells
    0x00, 0x00, 0x00, 0x00, 0x00,  // 0x08-0x0C
    0x18, 0x18,                    // 0x0D, 0x0E
    0x10,                          // 0x0F monochrome graphics
    0x18,                          // 0x10
    0x10,                          // 0x11
    0x18, 0x18,                    // 0x12, 0x13
    0x08,                          // 0x14
};
constexpr uint8_t kNineDotCells = 0x01;

constexpr uint16_t kGraphicsSegment = 0xA000;
constexpr uint16_t kTextSegment = 0xB800;
constexpr uint16_t kBiosWindowKb = 64;
constexpr uint16_t kBiosWindowLast = 65535;
// Without an answer from the font information call, an 8-line font on 25 rows.
constexpr uint16_t kDefaultCharHeight = 8;
constexpr uint16_t kDefaultRows = 25;
// A mode list is 16-bit numbers inside one segment: one without its end mark stops after that.
constexpr uint32_t kMostListedModes = 0x8000;

// True when a sorts strictly after b: width, then height ascending, then bits per pixel (its low
// byte) descending.
bool SortsAfter(const VideoMode& a, const VideoMode& b) {
  if (a.width != b.width) return a.width > b.width;
  if (a.height != b.height) return a.height > b.height;
  return static_cast<uint8_t>(a.bits_per_pixel) < static_cast<uint8_t>(b.bits_per_pixel);
}

// Puts mode into the sorted table of *count entries after every entry it does not sort before,
// so equal entries keep the order they came in. A full table drops whichever entry sorts last.
void InsertSorted(VideoMode* table, uint16_t* count, uint16_t capacity, const VideoMode& mode) {
  uint16_t place = *count;
  while (place > 0 && SortsAfter(table[place - 1], mode)) --place;
  if (place >= capacity) return;
  uint16_t last = *count < capacity ? *count : static_cast<uint16_t>(capacity - 1);
  for (uint16_t i = last; i > place; --i) table[i] = table[i - 1];
  table[place] = mode;
  if (*count < capacity) ++*count;
}

// Granularity in KB to the shift between 256-byte units and granularity units: the number of
// halvings that bring it to 0, plus 1 (64 KB gives 8, 4 KB gives 4, 1 KB gives 2).
uint8_t GranularityShift(uint16_t granularity_kb) {
  uint8_t shift = 1;
  for (uint16_t g = granularity_kb; g != 0; g >>= 1) ++shift;
  return shift;
}

// Describes the mode now in effect from the video BIOS's own variables and the attribute table.
uint16_t DescribeBiosMode(Graphics& g) {
  ScreenState& s = g.screen;
  const platform::VideoModeInfo current = platform::GetVideoMode(g.pc);
  const platform::FontInformation font = platform::GetFontInformation(g.pc, 0);
  const uint16_t char_height = font.answered ? font.char_height : kDefaultCharHeight;
  const uint16_t rows = font.answered ? static_cast<uint16_t>(font.rows_less1 + 1) : kDefaultRows;
  const uint16_t columns = current.columns;
  const uint8_t mode = current.mode > kHighestBiosMode ? 0 : current.mode;
  const uint8_t attributes = kBiosModeAttributes[mode];
  const uint8_t char_width = (attributes & kNineDotCells) != 0 ? 9 : 8;

  SetModeByte(s, mi::kModeAttributes, static_cast<uint8_t>(attributes & ~kNineDotCells));
  SetModeByte(s, mi::kXCharSize, char_width);
  SetModeByte(s, mi::kYCharSize, static_cast<uint8_t>(char_height));
  if ((attributes & kGraphicsModeBit) != 0) {
    const auto width = static_cast<uint16_t>(columns * char_width);
    SetModeWord(s, mi::kWinASegment, kGraphicsSegment);
    SetModeWord(s, mi::kXResolution, width);
    SetModeWord(s, mi::kBytesPerScanLine, width);
    SetModeWord(s, mi::kYResolution, static_cast<uint16_t>(rows * char_height));
  } else {
    SetModeWord(s, mi::kWinASegment, kTextSegment);
    SetModeWord(s, mi::kXResolution, columns);
    SetModeWord(s, mi::kBytesPerScanLine, static_cast<uint16_t>(2 * columns));
    SetModeWord(s, mi::kYResolution, rows);
  }
  SetModeWord(s, mi::kWinGranularity, kBiosWindowKb);
  SetModeWord(s, mi::kWinSize, kBiosWindowKb);
  SetModeByte(s, mi::kBitsPerPixel, 8);
  s.last_window_offset = kBiosWindowLast;
  return mode;
}

}  // namespace

void ListVesaModes(Graphics& g, VideoMode* table, uint16_t* count, uint16_t capacity,
                   uint8_t min_bits, uint8_t max_bits) {
  std::array<uint8_t, platform::kVesaInfoBytes> controller{};
  const uint16_t ax = platform::VesaControllerInfo(g.pc, controller.data());
  if (static_cast<uint8_t>(ax) != platform::kVesaSupported) return;

  // The entries already there are sorted first; each new one then goes to its sorted place, so
  // the table ends as the stable sort of everything, cut to its capacity.
  const uint16_t n = *count < capacity ? *count : capacity;
  uint16_t sorted = 0;
  for (uint16_t i = 0; i < n; ++i) {
    const VideoMode entry = table[i];
    InsertSorted(table, &sorted, capacity, entry);
  }

  // VideoModePtr is a far pointer, offset first. Only this copy of it advances; the controller
  // information itself stays as the BIOS filled it.
  uint16_t list_offset = BlockWord(controller.data(), platform::vbe_info::kVideoModePtr);
  const uint16_t list_segment = BlockWord(controller.data(), platform::vbe_info::kVideoModePtr + 2);
  std::array<uint8_t, platform::kVesaInfoBytes> info{};
  for (uint32_t walked = 0; walked < kMostListedModes; ++walked) {
    const uint16_t number = platform::ReadRealWord(g.pc, list_segment, list_offset);
    if (number == platform::kVesaModeListEnd) break;
    list_offset = static_cast<uint16_t>(list_offset + 2);
    // A mode whose information cannot be read is not listed: nothing about it is known.
    if (platform::VesaModeInfo(g.pc, number, info.data()) != platform::kVesaSuccess) continue;
    if ((info[mi::kModeAttributes] & kGraphicsModeBit) == 0) continue;
    const uint8_t bits = info[mi::kBitsPerPixel];
    if (bits < min_bits || bits > max_bits) continue;
    const VideoMode mode{number, BlockWord(info.data(), mi::kXResolution),
                         BlockWord(info.data(), mi::kYResolution), bits};
    InsertSorted(table, &sorted, capacity, mode);
  }
  *count = sorted;
}

uint16_t SetVideoMode(Graphics& g, uint16_t mode) {
  ScreenState& s = g.screen;
  bool described = false;
  if (platform::VesaSetMode(g.pc, mode) == platform::kVesaSuccess) {
    s.window_start = 0;
    if (platform::VesaModeInfo(g.pc, mode, s.mode_info.data()) == platform::kVesaSuccess) {
      const uint16_t window_kb = ModeByte(s, mi::kWinSize);
      s.last_window_offset = static_cast<uint16_t>(window_kb * 1024u - 1u);
      s.current_mode = mode;
      described = true;
    }
  } else if (mode < 256) {
    platform::SetBiosVideoMode(g.pc, static_cast<uint8_t>(mode));
    // A BIOS mode set puts the window back at the start of video memory too.
    s.window_start = 0;
  }
  if (!described) s.current_mode = DescribeBiosMode(g);

  s.bytes_per_pixel = static_cast<uint16_t>((ModeByte(s, mi::kBitsPerPixel) + 7) / 8);
  BuildColorTables(g);
  s.granularity_shift = GranularityShift(ModeWord(s, mi::kWinGranularity));
  return s.current_mode;
}

}  // namespace graphics
