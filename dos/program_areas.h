// The DOS program's data areas and the first step of its entry, shared by TORV.EXE's entry
// (dos/main.cpp) and the DOSBox suite's MODES.EXE (tests/dos/modes.cpp), each of which includes
// it once (the objects are that file's own). The start-up (dos/startup.S) has set the segments, cleared bss and saved the program
// segment prefix; the machine, the run-time's and graphics' data areas and the viewer's state are
// the data segment's objects, constructed by BeginProgram.
#pragma once

#include <cstdint>

#include "dos/platform/interrupts.h"
#include "dos/platform/machine.h"
#include "graphics/graphics.h"
#include "runtime/runtime.h"
#include "viewer/viewer.h"

extern "C" {
extern uint16_t torv_psp_segment;
using Constructor = void (*)();
extern Constructor __init_array_start[];
extern Constructor __init_array_end[];
[[noreturn]] void TorvStart();
}

// In an unnamed namespace, as the one including file's own objects.
namespace {

platform::Machine machine;
runtime::Runtime runtime_area(machine);
graphics::Graphics graphics_area(runtime_area);
viewer::ViewerState viewer_state;

// Constructs the data segment's objects and tells the machine where the program lives.
void BeginProgram() {
  for (Constructor* c = __init_array_start; c != __init_array_end; ++c) (*c)();
  machine.data_segment = platform::DataSegment();
  machine.psp_segment = torv_psp_segment;
}

}  // namespace
