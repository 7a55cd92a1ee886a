// Probe commands of the adapter, the VESA BIOS, the timer and snapshots, so that the TORV_*
// settings can be seen at work in a real process.
//
//   vesa-list           the VESA BIOS's modes, one a line: "0x101 640x480x8 window 64/64"
//                       ("0x108 80x60t ..." for text modes), then "memory N KB"; or
//                       "no VESA BIOS".
//   ticks N             N reads of the tick count at 0040:006C (low word, then the whole count
//                       through INT 1Ah), in hex, one a line.
//   draw MODE           sets MODE through 4F02h, fills row y with colour y + 1 through A000h,
//                       waits (a tick read), then draws again and waits (a keyboard poll), then
//                       sets mode 3 and waits once more.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/pc/bios_keyboard.h"
#include "platform/pc/bios_timer.h"
#include "platform/pc/dos_files.h"
#include "platform/pc/real_memory.h"
#include "platform/pc/vesa_bios.h"
#include "tests/probe/probe.h"

namespace {

void Print(platform::Machine& pc, const std::string& text) {
  uint16_t written = 0;
  platform::WriteHandle(pc, 1, text.data(), static_cast<uint16_t>(text.size()), &written);
}

uint16_t Get16(const uint8_t* block, uint16_t offset) {
  return static_cast<uint16_t>(block[offset] | block[offset + 1] << 8);
}

void VesaList(runtime::Runtime& rt, int, char**) {
  platform::Machine& pc = rt.pc;
  uint8_t info[256];
  if ((platform::VesaControllerInfo(pc, info) & 0xFF) != platform::kVesaSupported) {
    Print(pc, "no VESA BIOS\n");
    return;
  }
  namespace mi = platform::mode_info;
  const uint16_t segment = Get16(info, platform::vbe_info::kVideoModePtr + 2);
  uint16_t offset = Get16(info, platform::vbe_info::kVideoModePtr);
  for (;; offset = static_cast<uint16_t>(offset + 2)) {
    const uint16_t mode = platform::ReadRealWord(pc, segment, offset);
    if (mode == platform::kVesaModeListEnd) break;
    uint8_t m[256];
    char line[96];
    if (platform::VesaModeInfo(pc, mode, m) != platform::kVesaSuccess) {
      snprintf(line, sizeof line, "0x%X no information\n", mode);
    } else if ((m[mi::kModeAttributes] & 0x10) == 0) {
      snprintf(line, sizeof line, "0x%X %ux%ut\n", mode, Get16(m, mi::kXResolution),
               Get16(m, mi::kYResolution));
    } else {
      snprintf(line, sizeof line, "0x%X %ux%ux%u window %u/%u\n", mode, Get16(m, mi::kXResolution),
               Get16(m, mi::kYResolution), m[mi::kBitsPerPixel], Get16(m, mi::kWinSize),
               Get16(m, mi::kWinGranularity));
    }
    Print(pc, line);
  }
  Print(pc, "memory " + std::to_string(Get16(info, platform::vbe_info::kTotalMemory) * 64) +
                " KB\n");
}

void Ticks(runtime::Runtime& rt, int argc, char** argv) {
  platform::Machine& pc = rt.pc;
  const int n = argc > 0 ? std::atoi(argv[0]) : 1;
  for (int i = 0; i < n; ++i) {
    char line[32];
    if (i % 2 == 0) {
      snprintf(line, sizeof line, "%04X\n", platform::ReadRealWord(pc, 0x40, 0x6C));
    } else {
      snprintf(line, sizeof line, "%08X\n", platform::ReadTickCount(pc));
    }
    Print(pc, line);
  }
}

// Each row y of the first 64 KB of the screen in colour y + 1 (plus pass), one byte a pixel.
void DrawRows(platform::Machine& pc, uint16_t bytes_per_row, uint8_t pass) {
  for (uint32_t y = 0; (y + 1) * bytes_per_row <= 0x10000 && y < 200; ++y) {
    platform::FillReal(pc, 0xA000, static_cast<uint16_t>(y * bytes_per_row),
                       static_cast<uint8_t>(y + 1 + pass), bytes_per_row);
  }
}

void Draw(runtime::Runtime& rt, int argc, char** argv) {
  platform::Machine& pc = rt.pc;
  const uint16_t mode = argc > 0 ? static_cast<uint16_t>(std::strtoul(argv[0], nullptr, 0)) : 0x13;
  platform::VesaSetMode(pc, mode);
  uint8_t m[256];
  const uint16_t bytes_per_row =
      platform::VesaModeInfo(pc, mode, m) == platform::kVesaSuccess
          ? Get16(m, platform::mode_info::kBytesPerScanLine)
          : 320;
  DrawRows(pc, bytes_per_row, 0);
  platform::ReadTickCount(pc);
  platform::ReadTickCount(pc);  // no change since: no snapshot
  DrawRows(pc, bytes_per_row, 100);
  uint16_t word = 0;
  platform::CheckKeystroke(pc, &word);
  platform::VesaSetMode(pc, 0x03);
  platform::ReadTickCount(pc);
}

torv_probe::ProbeRegistration vesa_list("vesa-list", &VesaList);
torv_probe::ProbeRegistration ticks("ticks", &Ticks);
torv_probe::ProbeRegistration draw("draw", &Draw);

}  // namespace
