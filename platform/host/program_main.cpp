// The host's entry point of the torv executable: builds the emulated PC and the program's data
// areas (the run-time's, the graphics run-time's and the viewer's), then runs the viewer on them.
// It is the one file that knows both the host and the program; it is linked into the executable
// only.
#include <memory>

#include "graphics/graphics.h"
#include "platform/host/host_main.h"
#include "runtime/runtime.h"
#include "viewer/viewer.h"

namespace {

void Program(platform::Machine& pc) {
  auto rt = std::make_unique<runtime::Runtime>(pc);
  auto g = std::make_unique<graphics::Graphics>(*rt);
  // Default-initialised, not value-initialised: the decoder's history is left as the host gave
  // it (untouched pages) instead of cleared at every start.
  std::unique_ptr<viewer::ViewerState> v(new viewer::ViewerState);
  viewer::ViewerMain(*rt, *g, *v);
}

}  // namespace

int main(int argc, char** argv) { return platform::TorvMain(argc, argv, &Program); }
