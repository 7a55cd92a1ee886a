#include "viewer/viewer.h"

#include "runtime/runtime.h"

namespace viewer {

void ViewerMain(runtime::Runtime& rt, ViewerState& v) {
  (void)v;
  runtime::ProgramEnd(rt);
}

}  // namespace viewer
