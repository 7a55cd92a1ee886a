// The host's end of the program: sets the emulated PC up from the command line and the TORV_*
// variables, runs the DOS program on it and returns its exit code.
#pragma once

namespace platform {

struct Machine;

// Runs program on a machine built from argv and the environment. The program ends through
// Terminate (its exit code is returned) or by returning (exit code 0).
int HostMain(int argc, char** argv, void (*program)(Machine& pc));

}  // namespace platform
