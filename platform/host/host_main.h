// The host's end of the program: sets the emulated PC up from the command line and the TORV_*
// variables, runs the DOS program on it and returns its exit code.
#pragma once

namespace platform {

struct Machine;

// Runs program on a machine built from argv and the environment: the arguments are the DOS
// command tail. The program ends through Terminate (its exit code is returned) or by returning
// (exit code 0).
int HostMain(int argc, char** argv, void (*program)(Machine& pc));

// The torv executable's door: --help and --version, the host form, whose pictures become drive
// D: and whose command tail is "D:*" with the options (host_command_line.h), or the DOS form as
// HostMain runs it. A host path that names no picture is refused with a message naming it on
// standard error and exit code 1.
int TorvMain(int argc, char** argv, void (*program)(Machine& pc));

}  // namespace platform
