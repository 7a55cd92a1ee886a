// The viewer's main program: its options, its shared variables and the main sequence.
#pragma once

#include <cstdint>

namespace runtime {
struct Runtime;
}

namespace viewer {

struct ViewerState {
  uint8_t placeholder = 0;
};

// Runs the show on rt; ends the program itself.
[[noreturn]] void ViewerMain(runtime::Runtime& rt, ViewerState& v);

}  // namespace viewer
