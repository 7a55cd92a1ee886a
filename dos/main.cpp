// TORV.EXE's entry: the start-up (dos/startup.S) has set the segments, cleared bss and saved the
// program segment prefix; here the data area's objects are constructed and the viewer runs. The
// machine, the run-time's data area and the viewer's state are the data segment's objects.
#include <cstdint>

#include "dos/platform/machine.h"
#include "graphics/graphics.h"
#include "platform/dos_process.h"
#include "runtime/runtime.h"
#include "viewer/viewer.h"

extern "C" {
uint16_t torv_psp_segment;
using Constructor = void (*)();
extern Constructor __init_array_start[];
extern Constructor __init_array_end[];
[[noreturn]] void TorvStart();
}

namespace {

platform::Machine machine;
runtime::Runtime runtime_area(machine);
graphics::Graphics graphics_area(runtime_area);
viewer::ViewerState viewer_state;

uint16_t DataSegment() {
  uint16_t segment;
  asm("movw %%ds, %w0" : "=r"(segment));
  return segment;
}

}  // namespace

extern "C" void TorvStart() {
  for (Constructor* c = __init_array_start; c != __init_array_end; ++c) (*c)();
  machine.data_segment = DataSegment();
  machine.psp_segment = torv_psp_segment;
  viewer::ViewerMain(runtime_area, graphics_area, viewer_state);
}
