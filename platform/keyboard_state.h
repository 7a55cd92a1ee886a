// State of the keyboard BIOS and the console's key source (internal to platform/).
#pragma once

namespace platform {

struct Machine;

struct KeyboardState {
  bool terminal_raw = false;
};

void InitKeyboard(Machine& pc);
// Restores the host terminal; safe to call more than once.
void ShutdownKeyboard(Machine& pc);

}  // namespace platform
