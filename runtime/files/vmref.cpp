#include "runtime/files/vmref.h"

#include "runtime/runtime.h"

namespace runtime {

void InitPageCache(PageCache& cache) { cache = PageCache{}; }

}  // namespace runtime
