// MODES.EXE, a DOS program of the DOSBox suite built from TORV.EXE's objects with this entry in
// place of dos/main.cpp: writes the adapter's graphics modes as ListVesaModes reads them (every
// depth), then the viewer's mode list with its default options, one mode a line:
//
//   adapter 0101 640x480x8
//   viewer 0013 320x200x8
#include <array>
#include <cstdint>

#include "dos/platform/machine.h"
#include "dos/program_areas.h"
#include "graphics/graphics.h"
#include "graphics/vesa_modes.h"
#include "platform/pc/dos_files.h"
#include "platform/pc/dos_process.h"
#include "runtime/runtime.h"
#include "viewer/mode_list.h"
#include "viewer/viewer.h"

extern "C" {
uint16_t torv_psp_segment;  // saved by dos/startup.S
}

namespace {

std::array<graphics::VideoMode, 64> adapter_modes{};

char* Decimal(char* at, uint16_t value) {
  char digits[5];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value = static_cast<uint16_t>(value / 10);
  } while (value != 0);
  while (n > 0) *at++ = digits[--n];
  return at;
}

void WriteMode(const char* label, const graphics::VideoMode& m) {
  std::array<char, 48> line{};
  char* at = line.data();
  for (const char* p = label; *p != 0; ++p) *at++ = *p;
  *at++ = ' ';
  for (int shift = 12; shift >= 0; shift -= 4) {
    *at++ = "0123456789ABCDEF"[(m.mode >> shift) & 0xF];
  }
  *at++ = ' ';
  at = Decimal(at, m.width);
  *at++ = 'x';
  at = Decimal(at, m.height);
  *at++ = 'x';
  at = Decimal(at, m.bits_per_pixel);
  *at++ = '\r';
  *at++ = '\n';
  uint16_t written = 0;
  platform::WriteHandle(machine, 1, line.data(), static_cast<uint16_t>(at - line.data()),
                        &written);
}

}  // namespace

extern "C" void TorvStart() {
  BeginProgram();
  uint16_t count = 0;
  graphics::ListVesaModes(graphics_area, adapter_modes.data(), &count, adapter_modes.size(), 1,
                          32);
  for (uint16_t i = 0; i < count; ++i) WriteMode("adapter", adapter_modes[i]);
  viewer::BuildModeList(runtime_area, graphics_area, viewer_state);
  const viewer::ModeList& list = viewer_state.ModeList;
  for (uint16_t i = 0; i < list.count; ++i) WriteMode("viewer", list.entries[i]);
  platform::Terminate(machine, 0);
}
