// The run-time's data area: one record per subsystem, in fixed storage, with the machine it runs
// on. Nothing in it is allocated after construction; a test builds a fresh one in a line.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/console/format_output.h"
#include "runtime/console/keyboard.h"
#include "runtime/console/startup.h"
#include "runtime/files/dir_search.h"
#include "runtime/files/fatal_exit.h"
#include "runtime/files/io_error.h"
#include "runtime/files/record_input.h"
#include "runtime/files/units.h"
#include "runtime/files/vmref.h"

namespace platform {
struct Machine;
}

namespace runtime {

struct IoState {
  // The six-character name of the statement in progress, for IOFAIL's report.
  std::array<char, kStatementNameBytes> statement_name{' ', ' ', ' ', ' ', ' ', ' '};
};

struct Runtime {
  explicit Runtime(platform::Machine& machine);
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  platform::Machine& pc;
  // The run-time's own status word: the default status variable of every I/O statement.
  int16_t IoStatus = 0;
  IoState io;
  ExitState exits;
  StartupState startup;
  UnitState units;
  PageCache pages;
  SearchState search;
  InputState input;
  FormatState format;
  KeyboardState keyboard;
};

}  // namespace runtime
