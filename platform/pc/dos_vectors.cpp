#include "platform/pc/dos_vectors.h"

#include <errno.h>
#include <time.h>

#include "platform/display/display.h"
#include "platform/pc/dos_files_state.h"
#include "platform/pc/dos_process.h"
#include "platform/pc/machine.h"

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

bool IsCriticalErrno(int error_number) {
  return error_number == EIO || error_number == ENXIO || error_number == ENODEV ||
         error_number == ENOMEDIUM;
}

namespace {

// Error codes (low byte of DI at INT 24h).
constexpr uint8_t kCriticalNotReady = 0x02;
constexpr uint8_t kCriticalWriteFault = 0x0A;
constexpr uint8_t kCriticalReadFault = 0x0B;
// AH at INT 24h: bit 0 writing, bits 1-2 the area, bits 3-5 fail, retry and ignore allowed,
// bit 7 a character device.
constexpr uint8_t kCriticalWriting = 0x01;
constexpr uint8_t kCriticalAreaShift = 1;
constexpr uint8_t kCriticalAllowAll = 0x38;
constexpr uint8_t kCriticalCharacterDevice = 0x80;

}  // namespace

CriticalOutcome AnswerCriticalError(Machine& pc, const CriticalFailure& failure, int* retries) {
  const uint8_t code = failure.error_number == EIO
                           ? (failure.write ? kCriticalWriteFault : kCriticalReadFault)
                           : kCriticalNotReady;
  const uint8_t ah = static_cast<uint8_t>(
      kCriticalAllowAll | (static_cast<uint8_t>(failure.area) << kCriticalAreaShift) |
      (failure.write ? kCriticalWriting : 0) | (failure.device ? kCriticalCharacterDevice : 0));
  switch (RaiseCriticalError(pc, ah, code)) {
    case CriticalAnswer::kRetry:
      return ++*retries <= kCriticalRetries ? CriticalOutcome::kRetry : CriticalOutcome::kFail;
    case CriticalAnswer::kIgnore:
      return CriticalOutcome::kIgnore;
    case CriticalAnswer::kAbort:
      // DOS ends the program here, past the run-time's own ends.
      HandBackSharedOffsets();
      Terminate(pc, 1);
    case CriticalAnswer::kFail:
      break;
  }
  return CriticalOutcome::kFail;
}

// INT 28h: DOS idle.
void DosIdle(Machine& pc) {
  if (pc.display) pc.display->PumpEvents();
  PumpConsoleKeys(pc);
  const timespec pause{0, 1000000};  // 1 ms
  nanosleep(&pause, nullptr);
}

}  // namespace platform
