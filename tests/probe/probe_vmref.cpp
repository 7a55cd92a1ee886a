// Probe commands of the paged view: its messages and the fate of dirty pages at the two ends of a
// program, from a real process.
#include <cstring>

#include "runtime/files/fatal_exit.h"
#include "runtime/statement.h"
#include "runtime/files/units.h"
#include "runtime/files/vmref.h"
#include "tests/probe/probe.h"

namespace {

// VMREF on unit 7, never opened, twice; then a page of RO.BIN (opened for reading only) changed,
// whose write-back at the normal end fails.
void Messages(runtime::Runtime& rt, int, char**) {
  runtime::VMREF(rt, runtime::MakeVmAddress(7, 0), 1);
  runtime::VMREF(rt, runtime::MakeVmAddress(7, 600), 3);
  runtime::OPEN(rt, 1, "RO.BIN", 0, 0, 0);
  uint8_t* bytes = runtime::VMREF(rt, runtime::MakeVmAddress(1, 0), runtime::VM_WRITE | 1);
  bytes[0] = 'X';
}

// A page of RW.BIN changed through VMREF, then an I/O failure at the default label.
void DirtyThenFail(runtime::Runtime& rt, int, char**) {
  runtime::OPEN(rt, 1, "RW.BIN", 2, 0, 0);
  uint8_t* bytes = runtime::VMREF(rt, runtime::MakeVmAddress(1, 0), runtime::VM_WRITE | 4);
  std::memcpy(bytes, "LOST", 4);
  runtime::SetStatement(rt, runtime::Statement::kGet);
  runtime::RaiseIoError(rt, runtime::kDefaultLabels, runtime::IoCode::kReadBeyondEnd);
}

// A page of RW.BIN changed through VMREF, then the normal end.
void DirtyThenEnd(runtime::Runtime& rt, int, char**) {
  runtime::OPEN(rt, 1, "RW.BIN", 2, 0, 0);
  uint8_t* bytes = runtime::VMREF(rt, runtime::MakeVmAddress(1, 0), runtime::VM_WRITE | 4);
  std::memcpy(bytes, "KEPT", 4);
}

torv_probe::ProbeRegistration messages("vmref-messages", &Messages);
torv_probe::ProbeRegistration dirty_then_fail("vmref-dirty-then-fail", &DirtyThenFail);
torv_probe::ProbeRegistration dirty_then_end("vmref-dirty-then-end", &DirtyThenEnd);

}  // namespace
