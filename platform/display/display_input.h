// What the user does at a display, handed to the PC: keys with the shift states, a request to
// close, a change of size, and the bytes a terminal sent while a display read it for an answer of
// its own. The machine implements this interface (platform/pc/machine.h); a display holds it by
// reference and knows nothing else of the PC.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// The shift keys as a display sees them, in the bits of the BIOS data area. The bits a display
// cannot know stay the BIOS's own: Insert's toggled state and Scroll Lock's in flags, and all of
// flags3 but right Ctrl and right Alt.
struct ShiftStates {
  uint8_t flags = 0;   // 0040:0017: right and left Shift, Ctrl, Alt, Num Lock and Caps Lock on
  uint8_t flags2 = 0;  // 0040:0018: left Ctrl, left Alt and the lock keys held down
  uint8_t flags3 = 0;  // 0040:0096: right Ctrl and right Alt
};

namespace shift_bits {
inline constexpr uint8_t kRightShift = 0x01;
inline constexpr uint8_t kLeftShift = 0x02;
inline constexpr uint8_t kCtrl = 0x04;
inline constexpr uint8_t kAlt = 0x08;
inline constexpr uint8_t kScrollLockOn = 0x10;
inline constexpr uint8_t kNumLockOn = 0x20;
inline constexpr uint8_t kCapsLockOn = 0x40;
inline constexpr uint8_t kInsertOn = 0x80;
// flags2
inline constexpr uint8_t kLeftCtrlDown = 0x01;
inline constexpr uint8_t kLeftAltDown = 0x02;
inline constexpr uint8_t kScrollLockDown = 0x10;
inline constexpr uint8_t kNumLockDown = 0x20;
inline constexpr uint8_t kCapsLockDown = 0x40;
inline constexpr uint8_t kInsertDown = 0x80;
// flags3
inline constexpr uint8_t kRightCtrl = 0x04;
inline constexpr uint8_t kRightAlt = 0x08;
}  // namespace shift_bits

class DisplayInput {
 public:
  virtual ~DisplayInput() = default;
  // A key went down (or repeats): its BIOS word of the enhanced keyboard, 0 for a key that makes
  // none (a modifier alone), and the shift states with it. toggles_insert: the Insert key went
  // down afresh, which flips the BIOS's insert state.
  virtual void KeyDown(uint16_t word, const ShiftStates& shifts, bool toggles_insert) = 0;
  // A key went up: the shift states after it.
  virtual void KeyUp(const ShiftStates& shifts) = 0;
  // The user asked to close the display (the window's close button): the program ends.
  virtual void CloseRequested() = 0;
  // The display's size changed: the screen is drawn afresh at the next wait.
  virtual void Resized() = 0;
  // The terminal that is the console's key source, in raw mode, or -1 when there is none. A
  // display may ask it a question; whatever it reads there goes to TerminalBytes.
  virtual int KeyTerminal() const = 0;
  // Bytes read from the key terminal by a display waiting for its answer: the keys typed
  // meanwhile are kept, the answer (which is no key) dropped.
  virtual void TerminalBytes(const uint8_t* bytes, size_t count) = 0;
};

}  // namespace platform
