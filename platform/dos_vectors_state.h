// State of the DOS interrupt vectors (internal to platform/).
#pragma once

#include "platform/dos_vectors.h"

namespace platform {

struct DosVectorsState {
  CriticalHandler critical;
};

void InitDosVectors(Machine& pc);
// Host I/O errors that DOS treats as critical (EIO, a medium gone) go through the installed
// handler; the DOS call then fails unless the handler answers otherwise.
CriticalAnswer RaiseCriticalError(Machine& pc, uint8_t ah, uint8_t error_code);

}  // namespace platform
