// Snapshots (TORV_SNAPSHOT=DIR): each time the program looks at the keyboard or waits after the
// graphics screen changed, the screen is written as DIR/NNNNNN.png, numbered from 000001. The
// picture is the mode's full resolution: 8-bit modes as indexed colour whose palette is the 256
// DAC entries, each 6-bit value v as (v << 2) | (v >> 4); 15-, 16- and 24-bit (and 32-bit) modes
// as RGB, each component widened the same way (v of n bits repeated into 8). Text modes, the CGA
// and the 16-colour planar modes write none.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/display/screen_view.h"
#include "platform/display/snapshot_state.h"

namespace platform {

// The screen as a picture: indexed (one byte a pixel, with the palette) or RGB (three bytes).
struct ScreenPicture {
  uint16_t width = 0;
  uint16_t height = 0;
  bool indexed = false;
  std::vector<uint8_t> pixels;
  std::array<uint8_t, 768> palette{};  // 8-bit red, green, blue of each DAC entry
};

// The picture of the screen; false (nothing filled) in text, CGA and planar modes.
bool CaptureScreen(const ScreenView& screen, ScreenPicture* picture);

// The captured picture as RGB, three bytes a pixel: an indexed one through its palette.
void PictureToRgb(const ScreenPicture& picture, std::vector<uint8_t>* rgb);

// A DAC value (6 bits) as an 8-bit component.
constexpr uint8_t DacTo8(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// The program looks at the keyboard or waits: writes the next snapshot when snapshots are on (a
// directory in s) and the graphics screen changed since the last look. A file that cannot be
// written is reported once on error_fd (standard error: "torv: cannot create DIR/000001.png: No
// such file or directory; no further snapshots") and snapshots stop; the program goes on.
void SnapshotAtWait(SnapshotState& s, const ScreenView& screen, int error_fd);

}  // namespace platform
