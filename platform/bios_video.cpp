/*
 * Keeps the video BIOS's mode, cursor and page variables in the BIOS data area, and moves a real
 * terminal's cursor to match. InitBiosVideo has to run first, since it fills that area and picks
 * the terminal; the cursor and mode calls then work from those stored values.
 */
#include "platform/bios_video.h"

#include <stdio.h>
#include <unistd.h>

#include "platform/bios_video_state.h"
#include "platform/machine.h"
#include "platform/real_memory.h"

namespace platform {

namespace {

constexpr uint16_t kBda = kBiosDataSegment;

// Each page has a two-byte slot, so page 3 lies 6 bytes in. A page out of range falls back to page
// 0's slot, which GetCursorPosition relies on because it doesn't check its argument.
uint16_t CursorOffset(uint8_t page) {
  return static_cast<uint16_t>(bda::kCursorPositions + 2 * (page < kVideoPages ? page : 0));
}

void WriteAllBytes(int fd, const char* bytes, int count) {
  while (count > 0) {
    const ssize_t n = write(fd, bytes, static_cast<size_t>(count));
    // An error or a zero count drops the rest of the bytes, and the caller isn't told.
    if (n <= 0) return;
    bytes += n;
    count -= static_cast<int>(n);
  }
}

}  // namespace

void InitBiosVideo(Machine& pc) {
  // The reset comes first: it puts terminal_fd back to -1, which stays unless the check at the end
  // finds a terminal.
  pc.video = BiosVideoState{};
  WriteRealByte(pc, kBda, bda::kVideoMode, 0x03);
  WriteRealWord(pc, kBda, bda::kVideoColumns, 80);
  WriteRealWord(pc, kBda, bda::kVideoPageBytes, 4096);
  for (uint8_t page = 0; page < kVideoPages; ++page) WriteRealWord(pc, kBda, CursorOffset(page), 0);
  WriteRealWord(pc, kBda, bda::kCursorShape, 0x0607);
  WriteRealByte(pc, kBda, bda::kActivePage, 0);
  WriteRealWord(pc, kBda, bda::kCrtcPort, 0x03D4);
  WriteRealByte(pc, kBda, bda::kVideoRowsLess1, 24);
  WriteRealWord(pc, kBda, bda::kFontHeight, 16);
  if (pc.config.terminal_display && isatty(pc.config.stdout_fd)) {
    pc.video.terminal_fd = pc.config.stdout_fd;
  }
}

// INT 10h AH=02h: set cursor position.
void SetCursorPosition(Machine& pc, uint8_t page, uint8_t row, uint8_t column) {
  if (page >= kVideoPages) return;
  // Row in the high byte, column in the low: row 5, column 10 is stored as 0x050A. This happens
  // for inactive pages too; only the active page goes on to move the terminal's cursor.
  WriteRealWord(pc, kBda, CursorOffset(page), static_cast<uint16_t>(row << 8 | column));
  if (pc.video.terminal_fd < 0 || page != ReadRealByte(pc, kBda, bda::kActivePage)) return;
  char sequence[16];
  // Terminals count from 1, so row 24, column 79 becomes "25;80". Even 256;256 fits the buffer.
  const int n = snprintf(sequence, sizeof sequence, "\x1b[%u;%uH", row + 1u, column + 1u);
  WriteAllBytes(pc.video.terminal_fd, sequence, n);
}

// INT 10h AH=03h: get cursor position and shape.
CursorInfo GetCursorPosition(Machine& pc, uint8_t page) {
  const uint16_t position = ReadRealWord(pc, kBda, CursorOffset(page));
  return CursorInfo{static_cast<uint8_t>(position >> 8), static_cast<uint8_t>(position),
                    ReadRealWord(pc, kBda, bda::kCursorShape)};
}

// INT 10h AH=0Fh: get current video mode.
VideoModeInfo GetVideoMode(Machine& pc) {
  // Bit 7 is masked off, so a stored 0x83 reads as mode 0x03.
  return VideoModeInfo{static_cast<uint8_t>(ReadRealByte(pc, kBda, bda::kVideoMode) & 0x7F),
                       ReadRealByte(pc, kBda, bda::kVideoColumns),
                       ReadRealByte(pc, kBda, bda::kActivePage)};
}

}  // namespace platform
