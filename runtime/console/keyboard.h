// Keyboard input and key codes: PollKey, GetShiftState, TranslateKey, ReadKey.
//
// A key code is 16 bits: 0-255 a character, 0x100 plus a special code for cursor, function and Alt
// keys, 0xFFFF for no key. Nothing here waits.
#pragma once

#include <cstdint>

#include "runtime/console/keyboard_state.h"

namespace runtime {

struct Runtime;

inline constexpr uint16_t kNoKey = 0xFFFF;
// What one step of the decoder asks for: a byte from the unit, or nothing more (key is the
// result).
struct DecodeStep {
  bool need_byte = false;
  uint16_t key = kNoKey;
};

// The start of a decode: a byte being replayed, or the request for a byte.
DecodeStep StartDecode(KeyboardState& keyboard);
// Feeds the byte the unit gave (0-255), or kNoKey when it had nothing to give.
DecodeStep FeedDecode(KeyboardState& keyboard, uint16_t byte);

// A BIOS key word (scan code high, character low) of the console as a key code.
uint16_t TranslateKey(uint16_t word);

// The BIOS key word of a waiting key, or 0xFFFF (after one DOS idle call) when none waits. The
// first call empties the type-ahead buffer and chooses the enhanced or plain services.
uint16_t PollKey(Runtime& rt);
// The extended shift-state word of keyboard service 12h.
uint16_t GetShiftState(Runtime& rt);
// One key code from a unit: the console through PollKey and TranslateKey, any other input
// through GET and the escape decoder. 0xFFFF when no key is there.
uint16_t ReadKey(Runtime& rt, uint16_t unit);

}  // namespace runtime
