// The run-time's ways of ending a program: IOFAIL (the default label of every I/O statement), the
// two exit chains that the normal end runs, and the critical-error handler that keeps DOS from
// prompting during a guarded call.
#pragma once

#include <cstdint>

#include "runtime/files/fatal_exit_state.h"

namespace runtime {

struct FileRuntime;

// Puts hook at the head of a chain.
void InstallExitHook(ExitChain& chain, ExitHook hook);

// Reached as a label after a statement's failure: with IoStatus 0 it returns (the statement
// resumes after itself); otherwise it writes the message of IoStatus with the statement name to
// DOS handle 2 in one write and ends the program with the code (255 for -1), without the chains.
void IOFAIL(FileRuntime& rt);

// The program's normal end: runs ExitChainA, then ExitChainB, hands the standard handles back
// (SettleStandardHandles), then terminates with exit code 0.
[[noreturn]] void ProgramEnd(FileRuntime& rt);

// CriticalFail around one DOS call: install saves the vector in force and answers every critical
// error with "fail"; remove puts the saved vector back.
void InstallCriticalFail(FileRuntime& rt);
void RemoveCriticalFail(FileRuntime& rt);

}  // namespace runtime
