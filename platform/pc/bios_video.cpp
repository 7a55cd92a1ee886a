#include "platform/pc/bios_video.h"

#include <unistd.h>

#include "platform/pc/bios_video_state.h"
#include "platform/display/display.h"
#include "platform/pc/machine.h"
#include "platform/pc/real_memory.h"
#include "platform/display/terminal.h"
#include "platform/pc/vesa_bios_state.h"
#include "platform/pc/video_adapter.h"

namespace platform {

namespace {

constexpr uint16_t kBda = kBiosDataSegment;

uint16_t CursorOffset(uint8_t page) {
  return static_cast<uint16_t>(bda::kCursorPositions + 2 * (page < kVideoPages ? page : 0));
}

// The geometry of each standard mode as a VGA BIOS sets it up.
struct BiosMode {
  bool exists = false;
  PixelFormat format = PixelFormat::kText;
  uint8_t columns = 0;
  uint8_t rows = 0;
  uint8_t char_height = 0;  // scan lines of the BIOS font
  uint16_t width = 0;       // pixels, or columns in text modes
  uint16_t height = 0;      // pixels, or rows in text modes
  uint16_t bytes_per_line = 0;
  uint32_t aperture = 0;
  uint16_t page_bytes = 0;  // 0040:004C
};

constexpr BiosMode Text(uint8_t columns, uint32_t aperture, uint16_t page_bytes) {
  return BiosMode{true, PixelFormat::kText, columns, 25, 16, columns, 25,
                  static_cast<uint16_t>(2 * columns), aperture, page_bytes};
}

constexpr BiosMode Pixels(PixelFormat format, uint8_t columns, uint8_t rows, uint8_t char_height,
                          uint16_t bytes_per_line, uint32_t aperture, uint16_t page_bytes) {
  return BiosMode{true, format, columns, rows, char_height, static_cast<uint16_t>(columns * 8),
                  static_cast<uint16_t>(rows * char_height), bytes_per_line, aperture,
                  page_bytes};
}

constexpr uint32_t kA000 = kWindowApertureLinear;
constexpr uint32_t kB800 = kColourTextLinear;

// Modes 08h-0Ch are reserved numbers that a VGA does not have. The 16-colour modes keep 8 pixels
// a byte in each of four planes; the adapter shows their memory as one flat array.
constexpr BiosMode kBiosModes[kLastBiosMode + 1] = {
    Text(40, kB800, 2048),                                           // 00h 40 x 25 text
    Text(40, kB800, 2048),                                           // 01h
    Text(80, kB800, 4096),                                           // 02h 80 x 25 text
    Text(80, kB800, 4096),                                           // 03h
    Pixels(PixelFormat::kCga, 40, 25, 8, 80, kB800, 16384),          // 04h 320 x 200, 4 colours
    Pixels(PixelFormat::kCga, 40, 25, 8, 80, kB800, 16384),          // 05h
    Pixels(PixelFormat::kCga, 80, 25, 8, 80, kB800, 16384),          // 06h 640 x 200, 2 colours
    Text(80, kMonoTextLinear, 4096),                                 // 07h monochrome text
    {}, {}, {}, {}, {},                                              // 08h-0Ch
    Pixels(PixelFormat::kPlanar, 40, 25, 8, 40, kA000, 8192),        // 0Dh 320 x 200, 16 colours
    Pixels(PixelFormat::kPlanar, 80, 25, 8, 80, kA000, 16384),       // 0Eh 640 x 200, 16 colours
    Pixels(PixelFormat::kPlanar, 80, 25, 14, 80, kA000, 32768),      // 0Fh 640 x 350 monochrome
    Pixels(PixelFormat::kPlanar, 80, 25, 14, 80, kA000, 32768),      // 10h 640 x 350, 16 colours
    Pixels(PixelFormat::kPlanar, 80, 30, 16, 80, kA000, 38400),      // 11h 640 x 480, 2 colours
    Pixels(PixelFormat::kPlanar, 80, 30, 16, 80, kA000, 38400),      // 12h 640 x 480, 16 colours
    Pixels(PixelFormat::kIndexed8, 40, 25, 8, 320, kA000, 64000),    // 13h 320 x 200, 256 colours
    Text(132, kB800, 8192),                                          // 14h 132 x 25 text
};

// The power-on cursor shape: lines 6 and 7 of the cell, as the BIOS data area keeps it.
constexpr uint16_t kCursorShape = 0x0607;

}  // namespace

bool IsBiosVideoMode(uint8_t number) {
  return number <= kLastBiosMode && kBiosModes[number].exists;
}

void SetBiosDataForMode(Machine& pc, uint8_t mode, uint8_t columns, uint8_t rows,
                        uint8_t char_height, uint16_t page_bytes) {
  WriteRealByte(pc, kBda, bda::kVideoMode, mode);
  WriteRealWord(pc, kBda, bda::kVideoColumns, columns);
  WriteRealWord(pc, kBda, bda::kVideoPageBytes, page_bytes);
  WriteRealWord(pc, kBda, bda::kVideoPageStart, 0);
  for (uint8_t page = 0; page < kVideoPages; ++page) WriteRealWord(pc, kBda, CursorOffset(page), 0);
  WriteRealWord(pc, kBda, bda::kCursorShape, kCursorShape);
  WriteRealByte(pc, kBda, bda::kActivePage, 0);
  WriteRealByte(pc, kBda, bda::kVideoRowsLess1, static_cast<uint8_t>(rows - 1));
  WriteRealWord(pc, kBda, bda::kFontHeight, char_height);
}

void InitBiosVideo(Machine& pc) {
  pc.video = BiosVideoState{};
  WriteRealWord(pc, kBda, bda::kCrtcPort, 0x03D4);
  // Power-on: mode 3, set by the BIOS's own start-up.
  SetBiosVideoMode(pc, 0x03);
  if (pc.config.terminal_display && isatty(pc.config.stdout_fd)) {
    pc.video.terminal_fd = pc.config.stdout_fd;
  }
}

// INT 10h AH=02h: set cursor position.
void SetCursorPosition(Machine& pc, uint8_t page, uint8_t row, uint8_t column) {
  if (page >= kVideoPages) return;
  WriteRealWord(pc, kBda, CursorOffset(page), static_cast<uint16_t>(row << 8 | column));
  if (pc.video.terminal_fd < 0 || page != ReadRealByte(pc, kBda, bda::kActivePage)) return;
  // A terminal display leaves its picture before text shows (count 0: only the cursor moves).
  if (pc.display && pc.display->ConsoleWrite(ViewOfScreen(pc), pc.video.terminal_fd, nullptr, 0)) {
    return;
  }
  MoveTerminalCursor(pc.video.terminal_fd, row, column);
}

void WriteConsoleText(Machine& pc, const uint8_t* bytes, size_t count) {
  const ScreenLayout& layout = AdapterLayout(pc);
  if (layout.format != PixelFormat::kText || count == 0) return;
  uint8_t* cells = ApertureBytes(pc, layout.aperture_linear);
  if (cells == nullptr) return;
  const CursorInfo at = GetCursorPosition(pc, 0);
  TextCursor cursor{at.row, at.column};
  TeletypeWrite(pc.video.teletype, TextCells{cells, layout.width, layout.height}, cursor, bytes,
                count);
  WriteRealWord(pc, kBda, bda::kCursorPositions,
                static_cast<uint16_t>(cursor.row << 8 | cursor.column));
  MarkScreenChanged(pc);
}

// INT 10h AH=03h: get cursor position and shape.
CursorInfo GetCursorPosition(Machine& pc, uint8_t page) {
  const uint16_t position = ReadRealWord(pc, kBda, CursorOffset(page));
  return CursorInfo{static_cast<uint8_t>(position >> 8), static_cast<uint8_t>(position),
                    ReadRealWord(pc, kBda, bda::kCursorShape)};
}

// INT 10h AH=0Fh: get current video mode.
VideoModeInfo GetVideoMode(Machine& pc) {
  return VideoModeInfo{static_cast<uint8_t>(ReadRealByte(pc, kBda, bda::kVideoMode) & 0x7F),
                       ReadRealByte(pc, kBda, bda::kVideoColumns),
                       ReadRealByte(pc, kBda, bda::kActivePage)};
}

// INT 10h AH=00h: set video mode.
void SetBiosVideoMode(Machine& pc, uint8_t mode) {
  const bool keep_memory = (mode & 0x80) != 0;
  const uint8_t number = mode & 0x7F;
  if (!IsBiosVideoMode(number)) return;
  const BiosMode& m = kBiosModes[number];
  ScreenLayout layout;
  layout.format = m.format;
  layout.width = m.width;
  layout.height = m.height;
  layout.bytes_per_line = m.bytes_per_line;
  layout.aperture_linear = m.aperture;
  layout.aperture_bytes = m.aperture == kA000 ? kWindowApertureBytes : kTextBufferBytes;
  layout.windowed = m.aperture == kA000;
  SetAdapterLayout(pc, layout, keep_memory);
  pc.vesa.current_mode = 0;
  SetBiosDataForMode(pc, number, m.columns, m.rows, m.char_height, m.page_bytes);
  // Bit 7 of 0040:0087: the last mode set kept video memory.
  const uint8_t control = ReadRealByte(pc, kBda, bda::kVideoControl);
  WriteRealByte(pc, kBda, bda::kVideoControl,
                static_cast<uint8_t>(keep_memory ? control | 0x80 : control & 0x7F));
}

// INT 10h AX=1130h: get font information.
FontInformation GetFontInformation(Machine& pc, uint8_t font) {
  (void)font;
  return FontInformation{true, ReadRealWord(pc, kBda, bda::kFontHeight),
                         ReadRealByte(pc, kBda, bda::kVideoRowsLess1)};
}

// INT 10h AX=1012h: set block of DAC registers.
void SetDacBlock(Machine& pc, uint16_t first, uint16_t count, const uint8_t* rgb6) {
  for (uint32_t i = 0; i < count && first + i < kDacEntries; ++i) {
    SetDacRegister(pc, static_cast<uint8_t>(first + i), rgb6[3 * i], rgb6[3 * i + 1],
                   rgb6[3 * i + 2]);
  }
}

// INT 10h AX=1017h: read block of DAC registers.
void GetDacBlock(Machine& pc, uint16_t first, uint16_t count, uint8_t* rgb6) {
  const DacTable& dac = AdapterDac(pc);
  for (uint32_t i = 0; i < count && first + i < kDacEntries; ++i) {
    for (int c = 0; c < 3; ++c) rgb6[3 * i + c] = dac[3 * (first + i) + c];
  }
}

}  // namespace platform
