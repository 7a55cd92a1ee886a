// Keyboard BIOS of the emulated PC (INT 16h) over the type-ahead buffer of the BIOS data area.
//
// The buffer is the one a PC BIOS keeps: 16 words between the start and end offsets at
// 0040:0080 and 0040:0082 (1Eh and 3Eh at power-on), read at the head offset 0040:001A and
// written at the tail offset 0040:001C, all relative to segment 0040h; head equal to tail means
// empty, so it holds at most 15 keys. A key word has the scan code in the high byte and the
// character in the low byte.
//
// The buffer always holds the words of the enhanced keyboard. The plain services (00h, 01h) give
// them as a keyboard BIOS older than the enhanced keyboard did: a grey key's character byte E0h
// becomes 0 (keypad Enter and keypad "/" take the scan codes of their main-keyboard twins), F11
// and F12 with their Shift, Ctrl and Alt forms come in the older numbering (98h, 99h, A2h, A3h,
// ACh, ADh, B6h, B7h), and every other key that only the enhanced keyboard has (scan code above
// 84h with character 0) is taken out of the buffer and never given.
#pragma once

#include <cstdint>

namespace platform {

struct Machine;

// BIOS data area offsets (segment 0040h).
namespace bda {
inline constexpr uint16_t kShiftFlags = 0x0017;
inline constexpr uint16_t kShiftFlags2 = 0x0018;
inline constexpr uint16_t kKeyBufferHead = 0x001A;
inline constexpr uint16_t kKeyBufferTail = 0x001C;
inline constexpr uint16_t kKeyBufferFirst = 0x001E;  // power-on start of the buffer
inline constexpr uint16_t kKeyBufferLimit = 0x003E;  // power-on end (one past the last word)
inline constexpr uint16_t kKeyBufferStart = 0x0080;
inline constexpr uint16_t kKeyBufferEnd = 0x0082;
inline constexpr uint16_t kKeyboardFlags3 = 0x0096;  // bit 2 right Ctrl, bit 3 right Alt
}  // namespace bda

// Which keyboard BIOS the machine has.
enum class KeyboardBiosKind : uint8_t {
  kEnhanced,  // services 00h-02h, 05h, 10h-12h
  // Services 00h-02h and 05h only. 10h, 11h and 12h are unknown services: AX comes back as
  // called (AH the service number, AL 0) and 11h reports no key.
  kPlain,
};

// INT 16h AH=00h: read keystroke. Waits for a key while the console can deliver one; when no key
// source can ever give one it returns 0 at once.
uint16_t ReadKeystroke(Machine& pc);
// INT 16h AH=01h: check for keystroke. True with the word (left in the buffer) when one waits.
bool CheckKeystroke(Machine& pc, uint16_t* word);
// INT 16h AH=02h: shift flags (0040:0017).
uint8_t GetShiftFlags(Machine& pc);
// INT 16h AH=05h: store keystroke at the tail. AL: 0 stored, 1 the buffer is full.
uint8_t StoreKeystroke(Machine& pc, uint16_t word);
// INT 16h AH=10h: read enhanced keystroke; waits as 00h does.
uint16_t ReadEnhancedKeystroke(Machine& pc);
// INT 16h AH=11h: check for enhanced keystroke.
bool CheckEnhancedKeystroke(Machine& pc, uint16_t* word);
// INT 16h AH=12h: extended shift flags. AL as 02h; AH bit 0 left Ctrl, 1 left Alt, 2 right Ctrl,
// 3 right Alt, 4 Scroll Lock down, 5 Num Lock down, 6 Caps Lock down, 7 SysRq down.
uint16_t GetExtendedShiftFlags(Machine& pc);

// The keyboard interrupt's side: a key arrives from the hardware and is put at the tail. False
// (the key lost, as a BIOS beeps) when the buffer is full.
bool KeyArrived(Machine& pc, uint16_t word);

// The keyboard interrupt, caught up: every key the console has sent so far reaches the buffer
// now, as on a PC each would have the moment it was typed, and a key that finds the buffer full
// is lost. (Otherwise keys are fetched when the program asks for one, and what does not fit waits
// in the console.) A program that empties the buffer right after finds no key typed before.
void TakeTypedKeys(Machine& pc);

// The program looks for a key in redirected standard input, which the run-time reads from its own
// pages of the file without asking DOS each time: the PC takes the look as a keyboard check (a
// snapshot and the display's refresh when the screen changed). A real PC has nothing to do.
void LookAtRedirectedKeys(Machine& pc);

}  // namespace platform
