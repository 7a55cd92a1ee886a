// The BIOS words of the enhanced keyboard for the keys a console sends: the scan code in the high
// byte and the character in the low byte, as a PC's keyboard interrupt makes them for a US
// keyboard. Both key sources use them: the terminal's bytes and the window's key events.
#pragma once

#include <cstdint>

namespace platform {

// The one modifier the BIOS gives a key a form for; Alt wins over Ctrl, Ctrl over Shift, as its
// keyboard interrupt tests them.
enum class KeyModifier : uint8_t { kNone, kShift, kCtrl, kAlt };

// Keys with no character of their own.
enum class SpecialKey : uint8_t {
  kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12, kNone,
};

// The word of a special key with a modifier (character byte 0); 0 for kNone.
uint16_t SpecialKeyWord(SpecialKey key, KeyModifier modifier);

// The word of one byte typed as a character: printable characters get the scan codes of their
// keys, Enter 1C0Dh, Backspace (08h or 7Fh) 0E08h, Tab 0F09h, Esc 011Bh, Ctrl+letters their
// letter's scan code; a byte above 7Fh is the character alone, as typed with Alt and the keypad.
uint16_t AsciiKeyWord(uint8_t byte);

// Alt and the key that types byte (letters in either case, digits, "-", "=", the punctuation keys,
// Backspace, Tab, Enter), or 0 when the BIOS has no Alt form for it.
uint16_t AltKeyWord(uint8_t byte);

// The scan code of the key that types the printable character byte (20h-7Eh); 0 for others.
uint8_t PrintableScanCode(uint8_t byte);

}  // namespace platform
