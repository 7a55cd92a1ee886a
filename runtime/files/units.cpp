#include "runtime/files/units.h"

#include "runtime/runtime.h"

namespace runtime {

void InitUnits(UnitState& units) {
  units = UnitState{};
  for (uint8_t b = 1; b < kAccessBlocks; ++b) {
    units.blocks[b].next_free = static_cast<uint8_t>(b + 1 < kAccessBlocks ? b + 1 : 0);
  }
  units.free_head = 1;
}

}  // namespace runtime
