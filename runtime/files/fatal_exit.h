// The run-time's ways of ending a program: IOFAIL (the default label of every I/O statement), the
// two exit chains that the normal end runs, and the critical-error handler that keeps DOS from
// prompting during a guarded call.
#pragma once

#include <array>
#include <cstdint>

#include "platform/dos_vectors.h"

namespace runtime {

struct Runtime;

// A hook of an exit chain. Hooks run in the reverse order of their installation; each is
// installed at most once (its owner keeps an installed flag).
using ExitHook = void (*)(Runtime& rt);

inline constexpr uint16_t kMaxExitHooks = 8;

struct ExitChain {
  std::array<ExitHook, kMaxExitHooks> hooks{};
  uint16_t count = 0;
};

struct ExitState {
  ExitChain chain_a;  // the paged view's write-back
  ExitChain chain_b;  // the close-all of file units
  platform::CriticalHandler saved_critical;  // held while a guarded DOS call runs
};

// Puts hook at the head of a chain.
void InstallExitHook(ExitChain& chain, ExitHook hook);

// Reached as a label after a statement's failure: with IoStatus 0 it returns (the statement
// resumes after itself); otherwise it writes the message of IoStatus with the statement name to
// DOS handle 2 in one write and ends the program with the code (255 for -1), without the chains.
void IOFAIL(Runtime& rt);

// The program's normal end: runs ExitChainA, then ExitChainB, then terminates with exit code 0.
[[noreturn]] void ProgramEnd(Runtime& rt);

// CriticalFail around one DOS call: install saves the vector in force and answers every critical
// error with "fail"; remove puts the saved vector back.
void InstallCriticalFail(Runtime& rt);
void RemoveCriticalFail(Runtime& rt);

}  // namespace runtime
