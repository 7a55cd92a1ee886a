// The exit chains' record and the critical-error vector saved around a guarded DOS call.
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc/dos_vectors.h"

namespace runtime {

struct FileRuntime;

// A hook of an exit chain. Hooks run in the reverse order of their installation; each is
// installed at most once (its owner keeps an installed flag).
using ExitHook = void (*)(FileRuntime& rt);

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

}  // namespace runtime
