// DOS interrupt vectors (INT 21h AH=25h, 35h) for the critical-error interrupt 24h, and the DOS
// idle interrupt 28h, under DOS. The program's handler runs behind a real INT 24h handler
// (TorvCriticalErrorEntry in dos/startup.S), which switches to a stack of its own in the data
// segment and calls TorvCriticalError below.
#include "platform/pc/dos_vectors.h"

#include "dos/platform/interrupts.h"
#include "dos/platform/machine.h"

extern "C" void TorvCriticalErrorEntry();
extern "C" uint8_t TorvCriticalError(uint32_t ah, uint32_t error_code);

namespace platform {

namespace {

constexpr uint8_t kCriticalVector = 0x24;

// The one machine, for the interrupt handler, which has no other way to find it.
Machine* critical_machine = nullptr;

// INT 21h AH=35h: get interrupt vector (ES:BX).
void GetVector(uint8_t vector, uint16_t* segment, uint16_t* offset) {
  Int21FarPointer(static_cast<uint16_t>(0x3500 | vector), segment, offset);
}

// INT 21h AH=25h: set interrupt vector (DS:DX).
void SetVector(uint8_t vector, uint16_t segment, uint16_t offset) {
  asm volatile("pushw %%ds\n\tmovw %w1, %%ds\n\tint $0x21\n\tpopw %%ds"
               :
               : "a"(static_cast<uint16_t>(0x2500 | vector)), "r"(segment), "d"(offset)
               : "memory", "cc");
}

uint16_t CodeSegment() {
  uint16_t segment;
  asm("movw %%cs, %w0" : "=r"(segment));
  return segment;
}

}  // namespace

// INT 21h AX=3524h: the program's handler, or none while DOS's own is in force.
CriticalHandler GetCriticalErrorVector(Machine& pc) { return pc.critical; }

// INT 21h AX=2524h. A handler with no function puts DOS's own back.
void SetCriticalErrorVector(Machine& pc, CriticalHandler handler) {
  pc.critical = handler;
  if (handler.handler == nullptr) {
    if (pc.critical_installed) {
      SetVector(kCriticalVector, pc.dos_critical_segment, pc.dos_critical_offset);
      pc.critical_installed = false;
    }
    return;
  }
  if (pc.critical_installed) return;
  GetVector(kCriticalVector, &pc.dos_critical_segment, &pc.dos_critical_offset);
  critical_machine = &pc;
  SetVector(kCriticalVector, CodeSegment(),
            static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&TorvCriticalErrorEntry)));
  pc.critical_installed = true;
}

// INT 28h: DOS idle.
void DosIdle(Machine&) { asm volatile("pushw %%es\n\tint $0x28\n\tpopw %%es" ::: "memory"); }

}  // namespace platform

// Called by the INT 24h handler on its own stack, with DS = ES = SS the data segment.
extern "C" uint8_t TorvCriticalError(uint32_t ah, uint32_t error_code) {
  using platform::CriticalAnswer;
  platform::Machine* pc = platform::critical_machine;
  if (pc == nullptr || pc->critical.handler == nullptr) {
    return static_cast<uint8_t>(CriticalAnswer::kFail);
  }
  return static_cast<uint8_t>(pc->critical.handler(pc->critical.context,
                                                   static_cast<uint8_t>(ah),
                                                   static_cast<uint8_t>(error_code)));
}
