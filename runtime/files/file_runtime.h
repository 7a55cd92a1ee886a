// The file services' part of the run-time's data area: the machine, the status word, the statement
// in progress, the exit chains, the units, the page cache, the searches and record input.
// runtime::Runtime (runtime/runtime.h) is the whole data area: this part and the console's
// records. The file services take and see only this part, so nothing of them rests on the
// console above them. Nothing in it is allocated after construction.
#pragma once

#include <cstdint>

#include "runtime/files/dir_search_state.h"
#include "runtime/files/fatal_exit_state.h"
#include "runtime/files/record_input_state.h"
#include "runtime/files/units_state.h"
#include "runtime/files/vmref_state.h"
#include "runtime/statement_state.h"

namespace platform {
struct Machine;
}

namespace runtime {

struct FileRuntime {
  explicit FileRuntime(platform::Machine& machine);
  FileRuntime(const FileRuntime&) = delete;
  FileRuntime& operator=(const FileRuntime&) = delete;

  platform::Machine& pc;
  // The run-time's own status word: the default status variable of every I/O statement.
  int16_t IoStatus = 0;
  IoState io;
  ExitState exits;
  UnitState units;
  PageCache pages;
  SearchState search;
  InputState input;
};

}  // namespace runtime
