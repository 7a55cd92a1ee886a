// Directory search: FNAME1 and FNAME2 over four search blocks.
#pragma once

#include <cstdint>

namespace runtime {

struct Runtime;

struct SearchState {
  uint8_t current_block = 0;
};

}  // namespace runtime
