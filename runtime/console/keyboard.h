// Keyboard input and key codes: PollKey, GetShiftState, TranslateKey, ReadKey.
#pragma once

#include <cstdint>

namespace runtime {

struct Runtime;

struct KeyboardState {
  uint8_t services = 0;
};

}  // namespace runtime
