// The run-time's data area: one record per subsystem, in fixed storage, with the machine it runs
// on. The file services' records form its first part (FileRuntime), which is all they see; the
// console's records follow. Nothing in it is allocated after construction; a test builds a fresh
// one in a line. This header holds records and types only: a file that calls a statement
// includes that statement's header.
#pragma once

#include "runtime/console/format_output_state.h"
#include "runtime/console/keyboard_state.h"
#include "runtime/console/startup_state.h"
#include "runtime/files/file_runtime.h"

namespace platform {
struct Machine;
}

namespace runtime {

struct Runtime : FileRuntime {
  explicit Runtime(platform::Machine& machine);

  StartupState startup;
  FormatState format;
  KeyboardState keyboard;
};

}  // namespace runtime
