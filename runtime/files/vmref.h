// The paged file view: byte access to open files by 32-bit address through 32 cached pages of
// 512 bytes, with deferred write-back.
//
// Who owns what: the cache owns every buffer. A pointer handed out by VMREF or VMREFH stays valid
// until the next VMREF or VMREFH call (which may replace or move pages); only count bytes may be
// read or written through it. Changed pages reach their file when a dirty page has to make room
// (then every dirty page is written in one pass), at CLOSE of the file's last unit, and at the
// program's normal end (the exit hook in ExitChainA); the standard handles' pages also at every
// other end and before every message of the run-time to a standard handle.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/files/file_runtime.h"
#include "runtime/files/vmref_state.h"
#include "runtime/types.h"

namespace runtime {

struct FileRuntime;

// Flags of a request (VmRequest, count in bits 0-11).
inline constexpr VmRequest VM_LOCK = 0x1000;    // keep the access's pages from replacement
inline constexpr VmRequest VM_SOURCE = 0x2000;  // exactly this flag keeps an earlier lock
inline constexpr VmRequest VM_DEST = 0x4000;
inline constexpr VmRequest VM_WRITE = 0x8000;  // the caller changes the bytes: pages get dirty

// The buffer of slot 0-31, or the scratch page for 32.
inline uint8_t* SlotBuffer(PageCache& cache, uint16_t slot) {
  return cache.buffers.data() + static_cast<uint32_t>(slot) * kPageBytes;
}

// A pointer to count contiguous bytes at address (unit in bits 25-31); the memory form for an
// address whose upper 16 bits are below 16. The pointer stays valid until the next VMREF or
// VMREFH call; only count bytes may be touched through it.
//
// For a request the view cannot serve, the scratch page comes back with count bytes of zeros and no slot is
// touched: a zero count, an access that does not end within the page after its first one
// (in-page + count > 1024), and an access whose offset + count exceeds 2^25. The scratch page,
// cleared the same way, is also the answer after a failure (a message then goes to DOS handle 2).
// Bytes of a page beyond the file's end read as zeros.
inline uint8_t* VMREF(FileRuntime& rt, VmAddress address, VmRequest request);
// The same with a DOS handle in bits 25-31, without the unit lookup and the memory form.
inline uint8_t* VMREFH(FileRuntime& rt, HandleAddress address, VmRequest request);

// Writes back every dirty page.
void FlushDirtyPages(FileRuntime& rt);
// Every end of the program calls this before its message (or, at the normal end, after the exit
// chains): writes back the dirty pages of the standard handles 0-4, so that what a program wrote
// to a standard handle redirected to a file reaches it even when it ends without its exit chains
// (IOFAIL, STOP; other files keep the fatal ends' rule: their dirty pages are lost); then hands
// every standard handle on a file that the program wrote to back with its file pointer at the end
// of that output (the output end of the standard handles on that file, never past the file's
// end), not behind whichever page went back last: the shell may share that pointer and write on
// from it.
void SettleStandardHandles(FileRuntime& rt);
// A message of the run-time written straight to standard handle `handle` (count bytes, one DOS
// write). On a device it is written as it is. On a file it keeps its place in the output: the
// standard handles' dirty pages go back first (unless a write-back is already under way), the
// message is written at the output end of the standard handles on that file, the cached pages of
// that file take its bytes, and the output of those handles goes on behind it.
void WriteStandardMessage(FileRuntime& rt, uint8_t handle, const void* bytes, uint16_t count);
// Called by CLOSE when the last unit on a handle closes: writes back its dirty pages unless
// deleting, empties its slots, sets the file length.
void DropHandlePages(FileRuntime& rt, uint8_t handle, bool deleting);
// Makes the file's length its recorded size when the handle's written flag is set.
void SetFileLength(FileRuntime& rt, uint8_t handle);

// ExitChainA's hook, installed by the first VMREF or VMREFH call: writes back every dirty page,
// then sets the length of every written file on handles 5-19.
void PageWriteBackHook(FileRuntime& rt);

namespace vmref_detail {

// Every access the inline paths below do not take: the whole algorithm, out of line. Both close
// the hot window first (but for the memory form, which touches no page).
uint8_t* FullVmref(FileRuntime& rt, VmAddress address, VmRequest request);
uint8_t* FullVmrefh(FileRuntime& rt, HandleAddress address, VmRequest request);
// VMREF outside the hot window: the hinted hit below or the full algorithm, then the window opened
// on the page read where that is sound.
uint8_t* VmrefOutsideWindow(FileRuntime& rt, VmAddress address, VmRequest request);

// A request without flag bits and with a count of 1-4095, in one compare: request - 1 wraps for 0
// and reaches 0x0FFF for every request with a flag.
inline bool IsPlainRead(VmRequest request) {
  return static_cast<uint16_t>(request - 1u) < kVmCountMask;
}

// A plain read that lies wholly inside the hot window. The end is summed in 64 bits, so that an
// address below the window (whose offset wraps to near 2^32) cannot wrap back into it; a span of
// 0 matches nothing.
inline bool InHotWindow(const PageCache& cache, VmAddress address, VmRequest request) {
  const uint32_t offset = address - cache.hot_base;
  return IsPlainRead(request) && static_cast<uint64_t>(offset) + request <= cache.hot_span;
}

// The common case (inline in VMREFH's callers, and VMREF's first step outside the hot window): an
// access within one page whose page sits in the slot of the last access, or in the slot after it
// (where a page-crossing access put the next page), in slots 1-30 (so no relocation), with no
// lock asked for. Keys are unique, so the slot found is the one the full lookup would find, and
// the effects are those of the full path. nullptr sends every other access there, with nothing
// changed.
inline uint8_t* HintedHit(FileRuntime& rt, uint8_t handle, uint32_t offset, VmRequest request) {
  PageCache& cache = rt.pages;
  const uint16_t count = request & kVmCountMask;
  const uint16_t flags = request & kVmFlagMask;
  const uint16_t in_page = static_cast<uint16_t>(offset % kPageBytes);
  if (count == 0 || in_page + count > kPageBytes || (flags & VM_LOCK) != 0) return nullptr;
  const PageKey key = MakePageKey(handle, static_cast<uint16_t>(offset / kPageBytes));
  uint8_t slot = cache.hint;
  if (cache.keys[slot] != key) {
    ++slot;
    if (slot >= kPageSlots - 1 || cache.keys[slot] != key) return nullptr;
    cache.hint = slot;
  }
  if (slot == 0 || slot == kPageSlots - 1) return nullptr;
  if (flags != VM_SOURCE && cache.lock_first >= 0) {
    cache.lock_first = -1;
    cache.lock_last = -1;
  }
  HandleRecord* record = handle < kHandleRecords ? &rt.units.handles[handle] : nullptr;
  if (record != nullptr && record->recorded_size < offset + count) {
    record->recorded_size = offset + count;
  }
  if ((flags & VM_WRITE) != 0) {
    if (record != nullptr && record->output_end < offset + count) {
      record->output_end = offset + count;
    }
    PageSlot& descriptor = cache.slots[slot];
    descriptor.flags |= page_flag::kDirty;
    if (descriptor.valid < in_page + count) descriptor.valid = static_cast<uint16_t>(in_page + count);
  }
  return SlotBuffer(cache, slot) + in_page;
}

}  // namespace vmref_detail

// The hot window decides the sequential reads of a file (the walker's and the decoder's) in two
// compares; everything else goes out of line.
inline uint8_t* VMREF(FileRuntime& rt, VmAddress address, VmRequest request) {
  const PageCache& cache = rt.pages;
  if (vmref_detail::InHotWindow(cache, address, request)) [[likely]] {
    return cache.hot_ptr + (address - cache.hot_base);
  }
  return vmref_detail::VmrefOutsideWindow(rt, address, request);
}

inline uint8_t* VMREFH(FileRuntime& rt, HandleAddress address, VmRequest request) {
  if (rt.pages.hook_installed) {
    const uint8_t handle = static_cast<uint8_t>(address >> kVmUnitShift);
    if (uint8_t* hit = vmref_detail::HintedHit(rt, handle, address & kVmOffsetMask, request)) {
      return hit;
    }
  }
  return vmref_detail::FullVmrefh(rt, address, request);
}

}  // namespace runtime
