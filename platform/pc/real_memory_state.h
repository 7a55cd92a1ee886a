// State of the real-mode memory service (internal to platform/).
#pragma once

#include <cstdint>

#include "platform/pc/real_memory.h"
#include "platform/pc/zeroed_bytes.h"

namespace platform {

struct RealMemoryState {
  // kRealMemoryBytes, zeroed at power-on.
  ZeroedBytes image;
};

void InitRealMemory(Machine& pc);

}  // namespace platform
