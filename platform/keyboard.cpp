/*
 * Clears only the raw-mode flag, at machine construction and destruction; repeating either call
 * changes nothing.
 */
#include "platform/keyboard_state.h"

#include "platform/machine.h"

namespace platform {

void InitKeyboard(Machine& pc) { pc.keyboard.terminal_raw = false; }

void ShutdownKeyboard(Machine& pc) { pc.keyboard.terminal_raw = false; }

}  // namespace platform
