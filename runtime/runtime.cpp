#include "runtime/runtime.h"

namespace runtime {

Runtime::Runtime(platform::Machine& machine) : pc(machine) {
  InitUnits(units);
  InitPageCache(pages);
}

}  // namespace runtime
