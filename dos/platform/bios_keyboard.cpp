// Keyboard BIOS (INT 16h) under DOS: the PC's own, over the type-ahead buffer of the BIOS data
// area, which the keyboard interrupt fills.
#include "platform/pc/bios_keyboard.h"

#include "dos/platform/interrupts.h"
#include "dos/platform/machine.h"

namespace platform {

// INT 16h AH=00h: read keystroke (waits).
uint16_t ReadKeystroke(Machine&) {
  Registers r;
  r.ax = 0x0000;
  Int16(r);
  return r.ax;
}

// INT 16h AH=01h: check for keystroke (ZF clear: AX the waiting key, left in the buffer).
bool CheckKeystroke(Machine&, uint16_t* word) {
  Registers r;
  r.ax = 0x0100;
  Int16(r);
  if (r.zero) return false;
  *word = r.ax;
  return true;
}

// INT 16h AH=02h: get shift flags (AL).
uint8_t GetShiftFlags(Machine&) {
  Registers r;
  r.ax = 0x0200;
  Int16(r);
  return Low(r.ax);
}

// INT 16h AH=05h: store keystroke in the buffer (CX; AL 0 stored, 1 full).
uint8_t StoreKeystroke(Machine&, uint16_t word) {
  Registers r;
  r.ax = 0x0500;
  r.cx = word;
  Int16(r);
  return Low(r.ax);
}

// INT 16h AH=10h: read enhanced keystroke (waits).
uint16_t ReadEnhancedKeystroke(Machine&) {
  Registers r;
  r.ax = 0x1000;
  Int16(r);
  return r.ax;
}

// INT 16h AH=11h: check for enhanced keystroke.
bool CheckEnhancedKeystroke(Machine&, uint16_t* word) {
  Registers r;
  r.ax = 0x1100;
  Int16(r);
  if (r.zero) return false;
  *word = r.ax;
  return true;
}

// INT 16h AH=12h: get extended shift flags (AX).
uint16_t GetExtendedShiftFlags(Machine&) {
  Registers r;
  r.ax = 0x1200;
  Int16(r);
  return r.ax;
}

// Keys reach the buffer through the PC's keyboard interrupt; a key handed in here is stored as
// INT 16h AH=05h stores one.
bool KeyArrived(Machine& pc, uint16_t word) { return StoreKeystroke(pc, word) == 0; }

// The PC's keyboard interrupt has put every key typed so far in the buffer already.
void TakeTypedKeys(Machine&) {}

// Nothing on a real PC watches the program's looks at the keyboard.
void LookAtRedirectedKeys(Machine&) {}

}  // namespace platform
