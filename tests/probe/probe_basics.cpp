// Probe commands of the foundation: the normal end and IOFAIL from a real process.
#include "runtime/statement.h"
#include "tests/probe/probe.h"

namespace {

void EndNormally(runtime::Runtime&, int, char**) {}

void FailOpen(runtime::Runtime& rt, int, char**) {
  runtime::SetStatement(rt, runtime::Statement::kOpen);
  runtime::RaiseIoError(rt, runtime::kDefaultLabels, runtime::IoCode::kFileNotFound);
}

torv_probe::ProbeRegistration end_normally("end", &EndNormally);
torv_probe::ProbeRegistration fail_open("fail-open", &FailOpen);

}  // namespace
