// TORV.EXE's entry: the data area's objects are constructed and the viewer runs.
#include <cstdint>

#include "dos/program_areas.h"
#include "viewer/viewer.h"

extern "C" {
uint16_t torv_psp_segment;  // saved by dos/startup.S
}

extern "C" void TorvStart() {
  BeginProgram();
  viewer::ViewerMain(runtime_area, graphics_area, viewer_state);
}
