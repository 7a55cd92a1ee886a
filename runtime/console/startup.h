// Start-up and controlled stop: StartUp, FailStartUp, STOP, FormatDecimal.
#pragma once

#include <cstdint>

namespace runtime {

struct Runtime;

struct StartupState {
  uint16_t psp_segment = 0;
};

}  // namespace runtime
