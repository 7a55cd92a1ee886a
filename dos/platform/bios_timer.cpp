// Timer under DOS: the BIOS tick count at 0040:006C, which the timer interrupt advances.
#include "platform/pc/bios_timer.h"

#include "dos/platform/machine.h"
#include "platform/pc/real_memory.h"

namespace platform {

// INT 1Ah AH=00h reads the count too, but clears the midnight flag that DOS needs to move its
// date on, so the count is read from the BIOS data area with interrupts held off for the two
// words (and the flags as they were after).
uint32_t ReadTickCount(Machine&) {
  uint16_t low = 0;
  uint16_t high = 0;
  asm volatile(
      "pushfl\n\tcli\n\tpushw %%es\n\tmovw %w2, %%es\n\t"
      "movw %%es:(%k3), %w0\n\tmovw %%es:2(%k3), %w1\n\tpopw %%es\n\tpopfl"
      : "=&r"(low), "=&r"(high)
      : "r"(kBiosDataSegment), "r"(static_cast<uint32_t>(kTickCountOffset))
      : "memory");
  return static_cast<uint32_t>(high) << 16 | low;
}

// The real clock moves on by itself.
uint16_t SkipIdleTicks(Machine&, uint16_t) { return 0; }

}  // namespace platform
