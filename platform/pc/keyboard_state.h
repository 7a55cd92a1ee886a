// State of the keyboard BIOS and the console's key source (internal to platform/pc/).
//
// The type-ahead buffer itself lives in the BIOS data area (real memory); what is kept here is the
// host side: the terminal in raw mode and its half-received escape sequence.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/display/display_input.h"
#include "platform/display/terminal.h"

namespace platform {

struct Machine;

struct KeyboardState {
  // The terminal is the console's key source and is in raw mode.
  bool terminal_raw = false;
  int terminal_fd = -1;
  // The terminal reached its end (hung up): no key can ever come from it again.
  bool terminal_gone = false;
  TerminalDecoder decoder;
};

void InitKeyboard(Machine& pc);
// Restores the host terminal; safe to call more than once.
void ShutdownKeyboard(Machine& pc);

// The console's keys: moves whatever the key source has sent into the type-ahead buffer. Never
// waits, except up to 25 ms to tell a lone Esc from the start of an escape sequence.
void PumpConsoleKeys(Machine& pc);
// Bytes the terminal sent that someone else read (the display, waiting for its answer to a
// query): fed to the decoder as if the pump had read them, so keys typed meanwhile are kept and
// the terminal's answers, which are no keys, are dropped.
void FeedConsoleBytes(Machine& pc, const uint8_t* bytes, size_t count);
// The shift states a display reports, into the BIOS data area (0040:0017, 0040:0018, 0040:0096),
// keeping the bits that are the BIOS's own (Insert's and Scroll Lock's toggled states, and the
// rest of 0040:0096). toggles_insert flips Insert's state first.
void SetShiftStates(Machine& pc, const ShiftStates& shifts, bool toggles_insert);
// True when some key source can still deliver keys (so that a waiting read may wait).
bool ConsoleCanDeliverKeys(Machine& pc);

}  // namespace platform
