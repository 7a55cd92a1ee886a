#include "platform/display/display_none.h"

namespace platform {

void NoDisplay::Refresh(Machine& pc) { (void)pc; }

}  // namespace platform
