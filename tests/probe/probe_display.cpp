// A slide show in small, for the tests of the displays: pictures drawn through A000h, waits of
// the show's kind (a key poll and a tick read, a tick at a time), its keys, and a report in text
// mode 3.
//
//   display-show TICKS  shows two pictures in turn: a test card in mode 13h (320 x 200), then
//                       bars in VESA mode 101h (640 x 480), each for TICKS ticks. In any wait,
//                       Enter moves to the next picture (after the last, the show ends), "?"
//                       sets mode 3 and writes a report of five lines at rows 10, 11, 15, 16 and
//                       19, column 20, then waits again, and any other key ends the show. Keys
//                       typed before the start are dropped. The end sets mode 3 and writes
//                       "end of show" and a line end.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/bios_timer.h"
#include "platform/bios_video.h"
#include "platform/dos_files.h"
#include "platform/real_memory.h"
#include "platform/vesa_bios.h"
#include "runtime/console/keyboard.h"
#include "runtime/console/text_screen.h"
#include "runtime/runtime.h"
#include "tests/probe/probe.h"

namespace {

void Print(platform::Machine& pc, const std::string& text) {
  uint16_t written = 0;
  platform::WriteHandle(pc, 1, text.data(), static_cast<uint16_t>(text.size()), &written);
}

struct Picture {
  uint16_t mode;
  uint16_t width;
  uint16_t height;
};
constexpr Picture kPictures[] = {{0x13, 320, 200}, {0x101, 640, 480}};

// The test card's colour of a pixel: eight vertical bars of 16 shades each, darker downwards.
uint8_t CardIndex(uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
  const unsigned bar = x * 8u / width;
  const unsigned shade = y * 16u / height;
  return static_cast<uint8_t>(bar * 16 + shade);
}

void LoadCardPalette(platform::Machine& pc) {
  uint8_t dac[128 * 3];
  for (unsigned bar = 0; bar < 8; ++bar) {
    for (unsigned shade = 0; shade < 16; ++shade) {
      const unsigned level = 63 - shade * 4;
      uint8_t* p = dac + (bar * 16 + shade) * 3;
      p[0] = static_cast<uint8_t>((bar & 4) ? level : (bar == 0 ? level / 2 : 0));
      p[1] = static_cast<uint8_t>((bar & 2) ? level : (bar == 0 ? level / 2 : 0));
      p[2] = static_cast<uint8_t>((bar & 1) ? level : (bar == 0 ? level / 2 : 0));
    }
  }
  platform::SetDacBlock(pc, 0, 128, dac);
}

void DrawPicture(platform::Machine& pc, const Picture& picture) {
  if (picture.mode < 0x100) {
    platform::SetBiosVideoMode(pc, static_cast<uint8_t>(picture.mode));
  } else {
    platform::VesaSetMode(pc, picture.mode);
  }
  LoadCardPalette(pc);
  uint8_t row[640];
  uint32_t window_start = ~0u;
  for (uint16_t y = 0; y < picture.height; ++y) {
    for (uint16_t x = 0; x < picture.width; ++x) row[x] = CardIndex(x, y, picture.width, picture.height);
    for (uint16_t x = 0; x < picture.width; ++x) {
      const uint32_t address = uint32_t{y} * picture.width + x;
      const uint32_t window = address >> 16;
      if (picture.mode >= 0x100 && window != window_start) {
        platform::VesaSetWindow(pc, 0, static_cast<uint16_t>(window));
        window_start = window;
      }
      platform::WriteRealByte(pc, 0xA000, static_cast<uint16_t>(address & 0xFFFF), row[x]);
    }
  }
}

// A wait of the show: a key poll, then a tick, ticks + 1 times. The key, or kNoKey.
uint16_t Wait(runtime::Runtime& rt, long ticks) {
  for (long t = ticks; t >= 0; --t) {
    const uint16_t key = runtime::ReadKey(rt, 0);
    if (key != runtime::kNoKey) return key;
    platform::ReadTickCount(rt.pc);
  }
  return runtime::kNoKey;
}

void Report(runtime::Runtime& rt, const Picture& picture) {
  platform::SetBiosVideoMode(rt.pc, 0x03);
  char size[32];
  std::snprintf(size, sizeof size, "%ux%u", picture.width, picture.height);
  char mode[32];
  std::snprintf(mode, sizeof mode, "%X", picture.mode);
  const struct {
    uint16_t row;
    std::string text;
  } lines[] = {
      {10, std::string("      File Name:  CARD.GIF")},
      {11, std::string("      File Size:  ") + size},
      {15, std::string("     Video Mode:  ") + mode},
      {16, std::string("     Video Size:  ") + size + "x256"},
      {19, std::string(" Displayed Area:  ") + size},
  };
  for (const auto& line : lines) {
    runtime::MoveCursor(rt, 0, line.row, 20);
    Print(rt.pc, line.text);
  }
}

void DisplayShow(runtime::Runtime& rt, int argc, char** argv) {
  const long ticks = argc > 0 ? std::atol(argv[0]) : 18;
  runtime::ReadKey(rt, 0);  // drops the keys typed before the start
  size_t shown = 0;
  DrawPicture(rt.pc, kPictures[shown]);
  for (;;) {
    const uint16_t key = Wait(rt, ticks);
    if (key == '?') {
      Report(rt, kPictures[shown]);
      continue;
    }
    if (key != runtime::kNoKey && key != 13) break;
    if (++shown == sizeof kPictures / sizeof kPictures[0]) break;
    DrawPicture(rt.pc, kPictures[shown]);
  }
  platform::SetBiosVideoMode(rt.pc, 0x03);
  Print(rt.pc, "end of show\r\n");
}

torv_probe::ProbeRegistration display_show("display-show", &DisplayShow);

}  // namespace
