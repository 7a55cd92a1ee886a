// DOS directory search (INT 21h AH=1Ah, 2Fh, 4Eh, 4Fh) under DOS: the search record is DOS's own.
#include "platform/pc/dos_search.h"

#include "dos/platform/interrupts.h"
#include "dos/platform/machine.h"

namespace platform {

// INT 21h AH=1Ah: set disk transfer area address (DS:DX).
void SetTransferArea(Machine&, uint8_t* area) {
  Registers r;
  r.ax = 0x1A00;
  r.dx = Near(area);
  Int21(r);
}

// INT 21h AH=2Fh: get disk transfer area address (ES:BX). An area outside the data segment (the
// one DOS sets up in the program segment prefix) cannot be named by a pointer: nullptr.
uint8_t* GetTransferArea(Machine& pc) {
  uint16_t segment = 0;
  uint16_t offset = 0;
  Int21FarPointer(0x2F00, &segment, &offset);
  if (segment != pc.data_segment) return nullptr;
  return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(offset));
}

// INT 21h AH=4Eh: find first matching file (CX attributes, DS:DX pattern).
DosError FindFirst(Machine&, const char* pattern, uint16_t attributes) {
  Registers r;
  r.ax = 0x4E00;
  r.cx = attributes;
  r.dx = Near(pattern);
  Int21(r);
  return DosResult(r);
}

// INT 21h AH=4Fh: find next matching file.
DosError FindNext(Machine&) {
  Registers r;
  r.ax = 0x4F00;
  Int21(r);
  return DosResult(r);
}

}  // namespace platform
