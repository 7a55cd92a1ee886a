// State of the real-mode memory service (internal to platform/).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/real_memory.h"

namespace platform {

struct RealMemoryState {
  // kRealMemoryBytes, zeroed at power-on.
  std::unique_ptr<uint8_t[]> image;
};

void InitRealMemory(Machine& pc);

}  // namespace platform
