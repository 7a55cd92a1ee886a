// The page cache's record: 32 slots of 512 bytes with their keys and descriptors, the scratch
// page, the replacement cursor and the lock.
#pragma once

#include <array>
#include <cstdint>

namespace runtime {

// The 16-bit count-and-flags word of every access: count in bits 0-11, flags in 12-15.
using VmRequest = uint16_t;
inline constexpr VmRequest kVmCountMask = 0x0FFF;
inline constexpr VmRequest kVmFlagMask = 0xF000;  // the flags are in vmref.h

inline constexpr uint16_t kPageBytes = 512;
inline constexpr uint16_t kPageSlots = 32;
inline constexpr uint16_t kScratchPage = 32;  // buffer 32: exchanges and errors
// The scratch page is followed by room up to the largest count a request can carry, so that a
// caller handed the scratch page after an error may touch all its count bytes.
inline constexpr uint16_t kScratchBytes = kVmCountMask + 1;
// An access must end within the page after its first one: in-page offset + count <= 1024.
inline constexpr uint16_t kTwoPageBytes = 2 * kPageBytes;
// Addresses below 1 MiB with unit 0 (upper 16 bits below 16) are conventional memory.
inline constexpr uint32_t kMemoryFormLimit = 0x00100000;

namespace page_flag {
inline constexpr uint8_t kDirty = 0x80;
}  // namespace page_flag

// A slot's key packs the DOS handle (bits 16-23) and the page number (bits 0-15). Empty slots
// carry handle 0xFF, which is never a DOS handle, and bits 24-31 set, which no handle and page
// make, so no empty slot answers a lookup (page 0 of handle 0 included, and the handle byte 255
// of a unit that is not open).
using PageKey = uint32_t;
inline constexpr uint8_t kEmptyHandle = 0xFF;
inline constexpr PageKey kEmptyKey = 0xFFFFFFFF;

constexpr PageKey MakePageKey(uint8_t handle, uint16_t page) {
  return (static_cast<PageKey>(handle) << 16) | page;
}
constexpr uint8_t KeyHandle(PageKey key) {
  return static_cast<uint8_t>(key >> 16);
}
constexpr uint16_t KeyPage(PageKey key) {
  return static_cast<uint16_t>(key);
}

// A slot's descriptor besides its key.
struct PageSlot {
  uint8_t flags = 0;   // bit 7 dirty; the other bits are cleared when a page is loaded
  uint16_t valid = 0;  // bytes of the page known to belong to the file, 0-512
};

constexpr std::array<PageKey, kPageSlots> EmptyKeys() {
  std::array<PageKey, kPageSlots> keys{};
  for (PageKey& key : keys) key = kEmptyKey;
  return keys;
}

struct PageCache {
  // Slots 0-31 and the scratch page, one after another: slots s and s + 1 form 1,024 contiguous
  // bytes. Only bytes written before are ever read (a page's load fills the whole page, the
  // scratch is cleared as far as it is handed out): left uninitialised, the buffers' memory is
  // not touched until a page is used.
  alignas(16) std::array<uint8_t, kPageSlots * kPageBytes + kScratchBytes> buffers;
  // The keys apart from the descriptors, so that a lookup scans 128 contiguous bytes.
  std::array<PageKey, kPageSlots> keys = EmptyKeys();
  std::array<PageSlot, kPageSlots> slots{};
  int8_t cursor = -1;      // replacement cursor; the first replacement takes slot 0
  int8_t lock_first = -1;  // locked range, -1 = none
  int8_t lock_last = -1;
  int8_t excluded = -1;  // slot that replacement skips, -1 = none
  bool hook_installed = false;
  // Set while dirty pages are written back, so that a message written meanwhile (a failed
  // write-back's) does not start another write-back.
  bool writing_back = false;
  // The slot of the last lookup, tried before the scan; only a hint (its key is compared).
  uint8_t hint = 0;
  // The hot window: hot_span bytes from address hot_base (unit form) lie at hot_ptr, one page or
  // two adjacent pages of one file, so that a plain read wholly inside answers with no lookup.
  // It is opened only where that answer has every effect of the full access (see vmref.cpp:
  // OpenHotWindow) and closed by everything that could make it untrue. hot_span 0: no window.
  uint32_t hot_base = 0;
  uint32_t hot_span = 0;
  uint8_t* hot_ptr = nullptr;
};

// Closes the hot window: called on every change of a slot's key or buffer, of a lock, of a unit's
// handle, and on every lowering of a recorded size.
inline void CloseHotWindow(PageCache& cache) {
  cache.hot_span = 0;
}

// Empties every slot.
void InitPageCache(PageCache& cache);

}  // namespace runtime
