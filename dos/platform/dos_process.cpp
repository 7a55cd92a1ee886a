// DOS process services (INT 21h) under DOS.
#include "platform/pc/dos_process.h"

#include "dos/platform/interrupts.h"
#include "dos/platform/machine.h"

namespace platform {

// INT 21h AH=30h: get DOS version (AL major, AH minor).
DosVersion GetDosVersion(Machine&) {
  Registers r;
  r.ax = 0x3000;
  Int21(r);
  return DosVersion{Low(r.ax), High(r.ax)};
}

// INT 21h AH=62h: get program segment prefix address (BX).
uint16_t GetPspSegment(Machine&) {
  Registers r;
  r.ax = 0x6200;
  Int21(r);
  return r.bx;
}

// INT 21h AH=09h: display string up to "$" on standard output.
void DisplayString(Machine&, const uint8_t* text) {
  Registers r;
  r.ax = 0x0900;
  r.dx = Near(text);
  Int21(r);
}

// INT 21h AH=4Ch: terminate with exit code. What RealPointer still holds goes back first.
void Terminate(Machine& pc, uint8_t exit_code) {
  WriteBackBounce(pc);
  Registers r;
  r.ax = static_cast<uint16_t>(0x4C00 | exit_code);
  Int21(r);
  __builtin_unreachable();
}

}  // namespace platform
