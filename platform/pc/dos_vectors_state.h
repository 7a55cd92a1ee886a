// State of the DOS interrupt vectors (internal to platform/).
#pragma once

#include "platform/pc/dos_vectors.h"

namespace platform {

struct DosVectorsState {
  CriticalHandler critical;
};

void InitDosVectors(Machine& pc);
// Calls the installed handler with the error's AH and code and gives its answer.
CriticalAnswer RaiseCriticalError(Machine& pc, uint8_t ah, uint8_t error_code);

// ---- The critical-error policy of every DOS service ----------------------------------------

// Host failures DOS reports through its critical-error handler: an I/O error, or a device or
// medium that is not there.
bool IsCriticalErrno(int error_number);

// Where the failing operation was (bits 1-2 of AH at INT 24h).
enum class CriticalArea : uint8_t { kDos = 0, kFat = 1, kDirectory = 2, kData = 3 };

struct CriticalFailure {
  int error_number = 0;  // the host's errno, one IsCriticalErrno accepts
  bool write = false;
  bool device = false;  // a character device rather than a disk
  CriticalArea area = CriticalArea::kData;
};

enum class CriticalOutcome : uint8_t { kRetry, kIgnore, kFail };

// A handler that keeps answering "retry" to a failure that stays gets this many retries in one
// DOS call; then the call fails.
inline constexpr int kCriticalRetries = 8;

// Asks the handler in force about a failure, with fail, retry and ignore allowed: "abort" ends
// the program with exit code 1; "retry" is granted while *retries (0 at the call's start, counted
// here) stays within kCriticalRetries, and is "fail" after. The service then retries, ignores
// (goes on as if the operation had done nothing) or fails the call.
CriticalOutcome AnswerCriticalError(Machine& pc, const CriticalFailure& failure, int* retries);

}  // namespace platform
