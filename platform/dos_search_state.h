// State of the DOS directory search (internal to platform/).
#pragma once

#include <cstdint>

#include "platform/dos_search.h"

namespace platform {

struct DosSearchState {
  uint8_t* transfer_area = nullptr;
};

void InitDosSearch(Machine& pc);

}  // namespace platform
