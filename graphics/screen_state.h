// ScreenState: what the graphics run-time knows of the video mode in effect. SetVideoMode rewrites
// it at every mode set; the scan-line writer and the font renderer read it.
#pragma once

#include <array>
#include <cstdint>

namespace graphics {

inline constexpr uint16_t kModeInfoBytes = 256;

struct ScreenState {
  // The current mode's information block in the VESA layout (platform/pc/vesa_bios.h, mode_info).
  std::array<uint8_t, kModeInfoBytes> mode_info{};
  uint16_t bytes_per_pixel = 1;     // 1, 2 or 3
  uint16_t transparent_index = 65535;  // 0-255, or 256 and above for none; survives mode sets
  uint32_t window_start = 0;        // byte address in video memory at window offset 0
  uint16_t last_window_offset = 0;  // window size x 1024 - 1, modulo 65536
  uint8_t granularity_shift = 0;    // log2(granularity in KB) + 2
  uint16_t current_mode = 3;
};

}  // namespace graphics
