#include "platform/dos_vectors.h"

#include <time.h>

#include "platform/display.h"
#include "platform/machine.h"

namespace platform {

namespace {

// The handler in force at program start: no prompt, the failing call fails.
CriticalAnswer AnswerFail(void*, uint8_t, uint8_t) { return CriticalAnswer::kFail; }

}  // namespace

void InitDosVectors(Machine& pc) { pc.vectors.critical = CriticalHandler{&AnswerFail, nullptr}; }

// INT 21h AX=3524h: get interrupt vector 24h.
CriticalHandler GetCriticalErrorVector(Machine& pc) { return pc.vectors.critical; }

// INT 21h AX=2524h: set interrupt vector 24h.
void SetCriticalErrorVector(Machine& pc, CriticalHandler handler) {
  if (handler.handler == nullptr) handler = CriticalHandler{&AnswerFail, nullptr};
  pc.vectors.critical = handler;
}

CriticalAnswer RaiseCriticalError(Machine& pc, uint8_t ah, uint8_t error_code) {
  const CriticalHandler h = pc.vectors.critical;
  return h.handler(h.context, ah, error_code);
}

// INT 28h: DOS idle.
void DosIdle(Machine& pc) {
  if (pc.display) pc.display->PumpEvents(pc);
  PumpConsoleKeys(pc);
  const timespec pause{0, 1000000};  // 1 ms
  nanosleep(&pause, nullptr);
}

}  // namespace platform
