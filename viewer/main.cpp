// The host's entry point: builds the emulated PC and the run-time's data area, then runs the
// viewer on them.
#include <memory>

#include "platform/host_main.h"
#include "runtime/runtime.h"
#include "viewer/viewer.h"

namespace {

void Program(platform::Machine& pc) {
  auto rt = std::make_unique<runtime::Runtime>(pc);
  auto v = std::make_unique<viewer::ViewerState>();
  viewer::ViewerMain(*rt, *v);
}

}  // namespace

int main(int argc, char** argv) { return platform::HostMain(argc, argv, &Program); }
