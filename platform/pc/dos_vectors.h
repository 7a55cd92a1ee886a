// DOS interrupt vectors of the emulated PC (INT 21h AH=25h, 35h) for the critical-error interrupt
// 24h, and the DOS idle interrupt 28h.
#pragma once

#include <cstdint>

namespace platform {

struct Machine;

// Answers of a critical-error handler (AL on return from INT 24h).
enum class CriticalAnswer : uint8_t { kIgnore = 0, kRetry = 1, kAbort = 2, kFail = 3 };

// A critical-error handler: on the host a function, given its context, the error's AH (bit 7
// clear for a disk error) and the low byte of DI (the error code).
struct CriticalHandler {
  CriticalAnswer (*handler)(void* context, uint8_t ah, uint8_t error_code) = nullptr;
  void* context = nullptr;
};

// INT 21h AX=3524h. The vector in force at program start answers "fail".
CriticalHandler GetCriticalErrorVector(Machine& pc);
// INT 21h AX=2524h.
void SetCriticalErrorVector(Machine& pc, CriticalHandler handler);

// INT 28h: gives the processor away (pumps the display's events and sleeps briefly).
void DosIdle(Machine& pc);

}  // namespace platform
