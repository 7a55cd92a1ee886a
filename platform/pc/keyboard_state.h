// State of the keyboard BIOS and the console's key source (internal to platform/).
//
// The type-ahead buffer itself lives in the BIOS data area (real memory); what is kept here is the
// host side: the terminal in raw mode and its half-received escape sequence.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

struct Machine;

// What the terminal decoder is in the middle of.
// kString: inside an application program command (ESC _ ... ESC \), the form of a kitty graphics
// answer that came after the display stopped waiting for it; kStringEscape: an ESC inside one.
enum class TerminalDecodeState : uint8_t { kGround, kEscape, kCsi, kSs3, kString, kStringEscape };

inline constexpr uint8_t kTerminalParams = 4;

// Turns the bytes a terminal sends into the BIOS words of the enhanced keyboard.
struct TerminalDecoder {
  TerminalDecodeState state = TerminalDecodeState::kGround;
  std::array<uint16_t, kTerminalParams> params{};
  uint8_t param_count = 0;   // parameters begun so far (a digit or ";" begins one)
  bool private_marker = false;  // an intermediate or private byte: the sequence is not a key
};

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
// True when some key source can still deliver keys (so that a waiting read may wait).
bool ConsoleCanDeliverKeys(Machine& pc);

}  // namespace platform
