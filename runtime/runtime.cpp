/*
 * Construction hands the machine to the FileRuntime base; the console records default-construct.
 */
#include "runtime/runtime.h"

namespace runtime {

Runtime::Runtime(platform::Machine& machine) : FileRuntime(machine) {}

}  // namespace runtime
