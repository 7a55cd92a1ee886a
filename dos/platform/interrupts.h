// The register block of a software interrupt and one call per interrupt the DOS platform layer
// uses. Each service function fills the registers its service reads, calls, and takes what it
// returns; the service numbers are in the service functions.
//
// The code runs in 16-bit mode with 32-bit registers: a near pointer is an offset in the data
// segment (DS = ES = SS), which the interrupt takes in a 16-bit register.
#pragma once

#include <cstdint>

#include "platform/pc/dos_errors.h"

namespace platform {

struct Registers {
  uint16_t ax = 0;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t dx = 0;
  uint16_t si = 0;
  uint16_t di = 0;
  bool carry = false;  // DOS: set on failure, AX the error code
  bool zero = false;   // INT 16h AH=01h/11h: set when no key waits
};

// The offset of an object in the data segment.
inline uint16_t Near(const void* pointer) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer));
}

// The data segment (DS = ES = SS), which near pointers are offsets in.
inline uint16_t DataSegment() {
  uint16_t segment;
  asm("movw %%ds, %w0" : "=r"(segment));
  return segment;
}

inline uint8_t High(uint16_t word) { return static_cast<uint8_t>(word >> 8); }
inline uint8_t Low(uint16_t word) { return static_cast<uint8_t>(word); }

// The compiler's string instructions take ES to be the data segment, and not every DOS keeps ES
// across every service (nor every BIOS, below), so it is saved and put back around the call.
inline void Int21(Registers& r) {
  asm volatile("pushw %%es\n\tint $0x21\n\tpopw %%es"
               : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si), "+D"(r.di),
                 "=@ccc"(r.carry)
               :
               : "memory", "cc");
}

// A DOS service's outcome: AX is the error code when it set the carry flag.
inline DosError DosResult(const Registers& r) {
  return r.carry ? static_cast<DosError>(r.ax) : DosError::kNone;
}

// The services that answer with a far pointer in ES:BX (AH=2Fh, 35h, 52h); ES is put back after
// it is read.
inline void Int21FarPointer(uint16_t ax, uint16_t* segment, uint16_t* offset) {
  asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %w0\n\tpopw %%es"
               : "=r"(*segment), "=b"(*offset)
               : "a"(ax)
               : "memory", "cc");
}

// Some video BIOSes do not keep BP and ES; they are kept here.
inline void Int10(Registers& r) {
  asm volatile("pushl %%ebp\n\tpushw %%es\n\tint $0x10\n\tpopw %%es\n\tpopl %%ebp"
               : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si), "+D"(r.di)
               :
               : "memory", "cc");
}

inline void Int16(Registers& r) {
  asm volatile("pushw %%es\n\tint $0x16\n\tpopw %%es"
               : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "=@ccz"(r.zero)
               :
               : "memory", "cc");
}

}  // namespace platform
