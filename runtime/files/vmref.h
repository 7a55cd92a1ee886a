// The paged file view: byte access to open files by 32-bit address through 32 cached pages of
// 512 bytes, with deferred write-back.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/types.h"

namespace runtime {

struct Runtime;

// The 16-bit count-and-flags word of every access: count in bits 0-11, flags in 12-15.
using VmRequest = uint16_t;
inline constexpr VmRequest VM_LOCK = 0x1000;
inline constexpr VmRequest VM_SOURCE = 0x2000;
inline constexpr VmRequest VM_DEST = 0x4000;
inline constexpr VmRequest VM_WRITE = 0x8000;
inline constexpr VmRequest kVmCountMask = 0x0FFF;

inline constexpr uint16_t kPageBytes = 512;
inline constexpr uint16_t kPageSlots = 32;
inline constexpr uint16_t kScratchPage = 32;  // buffer 32: exchanges and errors

namespace page_flag {
inline constexpr uint8_t kDirty = 0x80;
}  // namespace page_flag

struct PageSlot {
  uint8_t handle = 0;  // 7-bit DOS handle
  uint16_t page = 0;
  uint8_t flags = 0;
  uint16_t valid = 0;  // bytes of the page known to belong to the file, 0-512
};

struct PageCache {
  // Slots 0-31 and the scratch page, one after another: slots s and s + 1 form 1,024 contiguous
  // bytes.
  alignas(16) std::array<uint8_t, (kPageSlots + 1) * kPageBytes> buffers{};
  std::array<PageSlot, kPageSlots> slots{};
  int8_t cursor = -1;        // replacement cursor; the first replacement takes slot 0
  int8_t lock_first = -1;    // locked range, -1 = none
  int8_t lock_last = -1;
  int8_t excluded = -1;      // slot that replacement skips, -1 = none
  bool hook_installed = false;
};

// Empties every slot.
void InitPageCache(PageCache& cache);

// A pointer to count contiguous bytes at address (unit in bits 25-31); the memory form for an
// address whose upper 16 bits are below 16. The pointer stays valid until the next VMREF or
// VMREFH call; only count bytes may be touched through it.
uint8_t* VMREF(Runtime& rt, VmAddress address, VmRequest request);
// The same with a DOS handle in bits 25-31, without the unit lookup and the memory form.
uint8_t* VMREFH(Runtime& rt, HandleAddress address, VmRequest request);

// Writes back every dirty page.
void FlushDirtyPages(Runtime& rt);
// Called by CLOSE when the last unit on a handle closes: writes back its dirty pages unless
// deleting, empties its slots, sets the file length.
void DropHandlePages(Runtime& rt, uint8_t handle, bool deleting);
// Makes the file's length its recorded size when the handle's written flag is set.
void SetFileLength(Runtime& rt, uint8_t handle);

}  // namespace runtime
