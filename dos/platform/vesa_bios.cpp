// VESA BIOS (INT 10h AH=4Fh) under DOS: the adapter's own. Every function returns AX as the BIOS
// leaves it.
#include "platform/pc/vesa_bios.h"

#include "dos/platform/interrupts.h"
#include "dos/platform/machine.h"

namespace platform {

// INT 10h AX=4F00h: return controller information (ES:DI, 256 bytes). The buffer starts with
// zeros, not "VBE2": a BIOS of version 2.0 or later asked with that signature may write 512
// bytes.
uint16_t VesaControllerInfo(Machine&, uint8_t* buffer) {
  for (uint16_t i = 0; i < kVesaInfoBytes; ++i) buffer[i] = 0;
  Registers r;
  r.ax = 0x4F00;
  r.di = Near(buffer);
  Int10(r);
  return r.ax;
}

// INT 10h AX=4F01h: return mode information (CX mode, ES:DI 256 bytes).
uint16_t VesaModeInfo(Machine&, uint16_t mode, uint8_t* buffer) {
  for (uint16_t i = 0; i < kVesaInfoBytes; ++i) buffer[i] = 0;
  Registers r;
  r.ax = 0x4F01;
  r.cx = mode;
  r.di = Near(buffer);
  Int10(r);
  return r.ax;
}

// INT 10h AX=4F02h: set mode (BX).
uint16_t VesaSetMode(Machine&, uint16_t mode) {
  Registers r;
  r.ax = 0x4F02;
  r.bx = mode;
  Int10(r);
  return r.ax;
}

// INT 10h AX=4F03h: return current mode (BX).
uint16_t VesaCurrentMode(Machine&, uint16_t* mode) {
  Registers r;
  r.ax = 0x4F03;
  Int10(r);
  *mode = r.bx;
  return r.ax;
}

// INT 10h AX=4F05h BH=00h: set window position (BL window, DX position in granularity units).
uint16_t VesaSetWindow(Machine&, uint8_t window, uint16_t position) {
  Registers r;
  r.ax = 0x4F05;
  r.bx = window;
  r.dx = position;
  Int10(r);
  return r.ax;
}

// INT 10h AX=4F05h BH=01h: get window position (DX).
uint16_t VesaGetWindow(Machine&, uint8_t window, uint16_t* position) {
  Registers r;
  r.ax = 0x4F05;
  r.bx = static_cast<uint16_t>(0x0100 | window);
  Int10(r);
  *position = r.dx;
  return r.ax;
}

}  // namespace platform
