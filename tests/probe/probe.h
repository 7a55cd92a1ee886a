// torv_probe: a DOS program of the test suite that runs one scripted use of the run-time, named by
// its first argument, on the real host path (HostMain, Terminate, exit code), so that subprocess
// tests can check the bytes and exit codes of run-time statements the viewer cannot reach alone.
//
// A probe file registers its commands with a static ProbeRegistration:
//   static torv_probe::ProbeRegistration open_missing("open-missing", &OpenMissing);
// A command gets the run-time and the arguments after its name (the command tail minus the name).
#pragma once

#include "runtime/runtime.h"

namespace torv_probe {

using ProbeCommand = void (*)(runtime::Runtime& rt, int argc, char** argv);

struct ProbeRegistration {
  ProbeRegistration(const char* name, ProbeCommand command);
};

}  // namespace torv_probe
