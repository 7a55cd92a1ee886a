/*
 * Binds the machine and initialises the units and page cache.
 */
#include "runtime/files/file_runtime.h"

namespace runtime {

FileRuntime::FileRuntime(platform::Machine& machine) : pc(machine) {
  InitUnits(units);
  InitPageCache(pages);
}

}  // namespace runtime
