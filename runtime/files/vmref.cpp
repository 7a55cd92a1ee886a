#include "runtime/files/vmref.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/pc/dos_files.h"
#include "platform/pc/real_memory.h"
#include "runtime/files/units.h"
#include "runtime/files/fatal_exit.h"
#include "runtime/files/file_runtime.h"

namespace runtime {

namespace {

constexpr char kUnopenedMessage[] = "VMREF: USE OF UN-OPENED FILE\r\n";
constexpr char kPositioningMessage[] = "VMREF: ERROR POSITIONING FILE\r\n";
constexpr char kWritingMessage[] = "VMREF: ERROR WRITING FILE\r\n";
constexpr char kDiskFullMessage[] = "VMREF: DISK FULL\r\n";

constexpr int kLastSlot = kPageSlots - 1;

// One write to DOS handle 2, in its place in the output; its result is not looked at.
template <uint16_t N>
void WriteMessage(FileRuntime& rt, const char (&text)[N]) {
  WriteStandardMessage(rt, 2, text, N - 1);
}

// The answer after an error or to a request the view cannot serve: the scratch page with count zero bytes.
uint8_t* Scratch(PageCache& cache, uint16_t count) {
  uint8_t* scratch = SlotBuffer(cache, kScratchPage);
  std::memset(scratch, 0, count);
  return scratch;
}

// Handles 0-19 have records; VMREFH takes its handle unchecked, so a larger one has none.
HandleRecord* RecordOf(FileRuntime& rt, uint8_t handle) {
  return handle < kHandleRecords ? &rt.units.handles[handle] : nullptr;
}

void InstallHook(FileRuntime& rt) {
  if (rt.pages.hook_installed) return;
  InstallExitHook(rt.exits.chain_a, &PageWriteBackHook);
  rt.pages.hook_installed = true;
}

bool InLock(const PageCache& cache, int slot) {
  return cache.lock_first >= 0 && slot >= cache.lock_first && slot <= cache.lock_last;
}

void EmptySlot(PageCache& cache, int slot) {
  cache.keys[slot] = kEmptyKey;
  cache.slots[slot] = PageSlot{};
}

// Exchanges descriptors and buffers of two slots through the scratch page.
void ExchangeSlots(PageCache& cache, int a, int b) {
  if (a == b) return;
  uint8_t* scratch = SlotBuffer(cache, kScratchPage);
  uint8_t* buffer_a = SlotBuffer(cache, static_cast<uint16_t>(a));
  uint8_t* buffer_b = SlotBuffer(cache, static_cast<uint16_t>(b));
  std::memcpy(scratch, buffer_a, kPageBytes);
  std::memcpy(buffer_a, buffer_b, kPageBytes);
  std::memcpy(buffer_b, scratch, kPageBytes);
  const PageKey key = cache.keys[a];
  cache.keys[a] = cache.keys[b];
  cache.keys[b] = key;
  const PageSlot slot = cache.slots[a];
  cache.slots[a] = cache.slots[b];
  cache.slots[b] = slot;
}

void MarkWritten(PageCache& cache, int slot, uint16_t end) {
  PageSlot& descriptor = cache.slots[slot];
  descriptor.flags |= page_flag::kDirty;
  if (descriptor.valid < end) descriptor.valid = end;
}

// Writes valid-count bytes of a slot to its page of the file; true on success, which also sets
// the handle's written flag. A page with no valid byte has nothing to write: a zero-byte write
// would cut or extend the file at the page's start.
bool WritePage(FileRuntime& rt, int slot) {
  PageCache& cache = rt.pages;
  const PageKey key = cache.keys[slot];
  const uint16_t valid = cache.slots[slot].valid;
  if (valid == 0) return true;
  const uint8_t handle = KeyHandle(key);
  uint32_t position = 0;
  if (platform::SeekHandle(rt.pc, handle, platform::SeekOrigin::kStart,
                           static_cast<int32_t>(static_cast<uint32_t>(KeyPage(key)) * kPageBytes),
                           &position) != platform::DosError::kNone) {
    WriteMessage(rt, kPositioningMessage);
    return false;
  }
  uint16_t written = 0;
  if (platform::WriteHandle(rt.pc, handle, SlotBuffer(cache, static_cast<uint16_t>(slot)), valid,
                            &written) != platform::DosError::kNone) {
    WriteMessage(rt, kWritingMessage);
    return false;
  }
  if (written < valid) {
    WriteMessage(rt, kDiskFullMessage);
    return false;
  }
  if (HandleRecord* record = RecordOf(rt, handle)) record->info |= handle_info::kWritten;
  return true;
}

// The slot holding key, or -1. Keys are unique among loaded slots (a page is loaded only after a
// miss), so the first equal key is the only one: the hinted slot and the one after it (where a
// page-crossing access put the next page) are tried before the scan, which stops at a hit.
int LookUp(PageCache& cache, PageKey key) {
  const int hint = cache.hint;
  if (cache.keys[hint] == key) return hint;
  if (hint + 1 < kPageSlots && cache.keys[hint + 1] == key) {
    cache.hint = static_cast<uint8_t>(hint + 1);
    return hint + 1;
  }
  for (int s = 0; s < kPageSlots; ++s) {
    if (cache.keys[s] == key) {
      cache.hint = static_cast<uint8_t>(s);
      return s;
    }
  }
  return -1;
}

// The slot that holds page of handle, loading it into the next slot of the cyclic order after a
// miss; -1 when the file pointer cannot be moved (the message is written).
int FindPage(FileRuntime& rt, uint8_t handle, uint16_t page) {
  PageCache& cache = rt.pages;
  const PageKey key = MakePageKey(handle, page);
  const int hit = LookUp(cache, key);
  if (hit >= 0) return hit;

  // At most three slots are excluded or locked, so the cycle always finds a victim.
  int victim = cache.cursor;
  for (int tries = 0; tries < kPageSlots; ++tries) {
    victim = (victim + 1) & kLastSlot;
    if (victim != cache.excluded && !InLock(cache, victim)) break;
  }
  cache.cursor = static_cast<int8_t>(victim);

  if ((cache.slots[victim].flags & page_flag::kDirty) != 0) {
    FlushDirtyPages(rt);
    // A caller may still write through a locked page; its later changes must reach the file.
    if (cache.lock_first >= 0) {
      for (int s = cache.lock_first; s <= cache.lock_last; ++s) {
        cache.slots[s].flags |= page_flag::kDirty;
      }
    }
  }

  cache.keys[victim] = key;
  cache.slots[victim].flags = 0;
  uint32_t position = 0;
  if (platform::SeekHandle(rt.pc, handle, platform::SeekOrigin::kStart,
                           static_cast<int32_t>(static_cast<uint32_t>(page) * kPageBytes),
                           &position) != platform::DosError::kNone) {
    WriteMessage(rt, kPositioningMessage);
    // The slot's old bytes must not answer later lookups for this page.
    EmptySlot(cache, victim);
    return -1;
  }

  uint8_t* buffer = SlotBuffer(cache, static_cast<uint16_t>(victim));
  uint16_t valid = 0;
  while (valid < kPageBytes) {
    uint16_t read = 0;
    if (platform::ReadHandle(rt.pc, handle, buffer + valid,
                             static_cast<uint16_t>(kPageBytes - valid),
                             &read) != platform::DosError::kNone ||
        read == 0) {
      break;
    }
    valid = static_cast<uint16_t>(valid + read);
  }
  // Bytes past the end of the file read as zeros rather than another page's leftovers.
  std::memset(buffer + valid, 0, kPageBytes - valid);
  cache.slots[victim].valid = valid;
  return victim;
}

// Brings the second page (slot next) beside the first (slot first) without moving a locked page
// where it can be avoided; returns the slot of the first page, the second being the one after.
int ArrangeSecondPage(PageCache& cache, int first, int next) {
  if (next == first + 1) return first;
  const bool locked = cache.lock_first >= 0;
  if (locked && first == cache.lock_last && first < kLastSlot) {
    ExchangeSlots(cache, first + 1, next);
    return first;
  }
  if (locked && next == cache.lock_first) {
    if (next > 0) {
      ExchangeSlots(cache, next - 1, first);
      return next - 1;
    }
    // No slot precedes slot 0: the locked page moves up beside the first page and the lock
    // follows it.
    if (first < kLastSlot) {
      ExchangeSlots(cache, first + 1, next);
      cache.lock_first = static_cast<int8_t>(first + 1);
      cache.lock_last = static_cast<int8_t>(first + 1);
      return first;
    }
  }
  if (first > next) {
    ExchangeSlots(cache, first, next);
    const int moved = first;
    first = next;
    next = moved;
    if (next == first + 1) return first;
  }
  if (locked && first + 1 == cache.lock_first) {
    ExchangeSlots(cache, next - 1, first);
    return next - 1;
  }
  ExchangeSlots(cache, first + 1, next);
  return first;
}

// Steps after the unit lookup, shared by VMREF and VMREFH.
uint8_t* Access(FileRuntime& rt, uint8_t handle, uint32_t offset, uint16_t count, uint16_t flags) {
  PageCache& cache = rt.pages;
  // Positions from 2^25 on cannot be named by an address; the caller sees zero bytes there.
  if (count == 0 || offset + count > kVmLimit) return Scratch(cache, count);
  const uint16_t in_page = static_cast<uint16_t>(offset % kPageBytes);
  if (in_page + count > kTwoPageBytes) return Scratch(cache, count);

  if (HandleRecord* record = RecordOf(rt, handle)) {
    if (record->recorded_size < offset + count) record->recorded_size = offset + count;
    if ((flags & VM_WRITE) != 0 && record->output_end < offset + count) {
      record->output_end = offset + count;
    }
  }

  const uint16_t first_page = static_cast<uint16_t>(offset / kPageBytes);
  const uint16_t last = static_cast<uint16_t>(in_page + count - 1);
  const int extra = last / kPageBytes;
  uint16_t end = static_cast<uint16_t>(last % kPageBytes + 1);

  int slot = FindPage(rt, handle, first_page);
  if (slot < 0) return Scratch(cache, count);
  if ((flags & VM_LOCK) == 0 && (slot == 0 || slot > kLastSlot - 1 - extra)) {
    ExchangeSlots(cache, slot, 1);
    slot = 1;
    cache.cursor = 1;
  }
  if (extra != 0) {
    cache.excluded = static_cast<int8_t>(slot);
    const int next = FindPage(rt, handle, static_cast<uint16_t>(first_page + 1));
    cache.excluded = -1;
    if (next < 0) return Scratch(cache, count);
    slot = ArrangeSecondPage(cache, slot, next);
    if ((flags & VM_WRITE) != 0) MarkWritten(cache, slot + 1, end);
    end = kPageBytes;
  }
  if ((flags & VM_LOCK) != 0) {
    cache.lock_first = static_cast<int8_t>(slot);
    cache.lock_last = static_cast<int8_t>(slot + extra);
  }
  if ((flags & VM_WRITE) != 0) MarkWritten(cache, slot, end);
  cache.hint = static_cast<uint8_t>(slot);
  return SlotBuffer(cache, static_cast<uint16_t>(slot)) + in_page;
}

// The slot whose buffer holds served, or kScratchPage for the scratch page and any pointer outside
// the slots (the memory form's).
uint16_t SlotOf(const PageCache& cache, const uint8_t* served) {
  const uintptr_t at =
      reinterpret_cast<uintptr_t>(served) - reinterpret_cast<uintptr_t>(cache.buffers.data());
  return at < static_cast<uintptr_t>(kPageSlots) * kPageBytes
             ? static_cast<uint16_t>(at / kPageBytes)
             : kScratchPage;
}

// After a plain read at address (unit form) served at served: opens the hot window on its page,
// or on its page and the next when the slot after holds that, wherever a later plain read inside
// has exactly the effects of the full access. That holds when the exit hook is in place, no lock
// is held (a plain read would clear it), the slot is one of 1-30 (1-29 with the next page in
// s + 1) so that no relocation is due, and every read inside ends within the recorded size (so
// none raises it). The window ends at the recorded size for that reason; it never reaches past
// 2^25, since the page after 65535 is no page.
void OpenHotWindow(FileRuntime& rt, VmAddress address, const uint8_t* served) {
  PageCache& cache = rt.pages;
  const uint16_t slot = SlotOf(cache, served);
  if (slot == 0 || slot >= kLastSlot || cache.lock_first >= 0 || !cache.hook_installed) return;
  const uint8_t handle = rt.units.units[address >> kVmUnitShift].handle;
  const uint32_t offset = address & kVmOffsetMask;
  const uint16_t in_page = static_cast<uint16_t>(offset % kPageBytes);
  const uint16_t page = static_cast<uint16_t>(offset / kPageBytes);
  if (cache.keys[slot] != MakePageKey(handle, page) ||
      served != SlotBuffer(cache, slot) + in_page) {
    return;
  }
  uint32_t span = kPageBytes;
  if (slot + 1 < kLastSlot && page != 0xFFFF &&
      cache.keys[slot + 1u] == MakePageKey(handle, static_cast<uint16_t>(page + 1))) {
    span = kTwoPageBytes;
  }
  const uint32_t page_start = offset - in_page;
  if (const HandleRecord* record = RecordOf(rt, handle)) {
    if (record->recorded_size <= page_start) return;
    if (record->recorded_size - page_start < span) span = record->recorded_size - page_start;
  }
  cache.hot_base = address - in_page;
  cache.hot_ptr = SlotBuffer(cache, slot);
  cache.hot_span = span;
}

void KeepOrClearLock(PageCache& cache, VmRequest request) {
  if ((request & kVmFlagMask) != VM_SOURCE) {
    cache.lock_first = -1;
    cache.lock_last = -1;
  }
}

}  // namespace

// Field by field: assigning a fresh PageCache would build it first as a 16 KB temporary on the
// stack, more than a small-model DOS program's whole stack.
void InitPageCache(PageCache& cache) {
  cache.keys = EmptyKeys();
  cache.slots.fill(PageSlot{});
  cache.cursor = -1;
  cache.lock_first = -1;
  cache.lock_last = -1;
  cache.excluded = -1;
  cache.hook_installed = false;
  cache.writing_back = false;
  cache.hint = 0;
  cache.hot_base = 0;
  cache.hot_ptr = nullptr;
  CloseHotWindow(cache);
}

namespace vmref_detail {

uint8_t* FullVmref(FileRuntime& rt, VmAddress address, VmRequest request) {
  InstallHook(rt);
  const uint16_t count = request & kVmCountMask;
  // The memory form changes nothing of the cache: a hot window stays true.
  if (address < kMemoryFormLimit) return platform::RealPointer(rt.pc, address, count);
  CloseHotWindow(rt.pages);
  KeepOrClearLock(rt.pages, request);
  const uint8_t handle = rt.units.units[address >> kVmUnitShift].handle;
  if (handle == kUnitNotOpen) {
    WriteMessage(rt, kUnopenedMessage);
    return Scratch(rt.pages, count);
  }
  return Access(rt, handle, address & kVmOffsetMask, count, request & kVmFlagMask);
}

uint8_t* FullVmrefh(FileRuntime& rt, HandleAddress address, VmRequest request) {
  CloseHotWindow(rt.pages);
  InstallHook(rt);
  KeepOrClearLock(rt.pages, request);
  return Access(rt, static_cast<uint8_t>(address >> kVmUnitShift), address & kVmOffsetMask,
                request & kVmCountMask, request & kVmFlagMask);
}

uint8_t* VmrefOutsideWindow(FileRuntime& rt, VmAddress address, VmRequest request) {
  const bool unit_form = address >= kMemoryFormLimit;
  uint8_t* served = nullptr;
  if (unit_form && rt.pages.hook_installed) {
    served = HintedHit(rt, rt.units.units[address >> kVmUnitShift].handle, address & kVmOffsetMask,
                       request);
  }
  if (served == nullptr) served = FullVmref(rt, address, request);
  if (unit_form && IsPlainRead(request)) OpenHotWindow(rt, address, served);
  return served;
}

}  // namespace vmref_detail

namespace {

// Writes back the dirty pages of handles below handle_limit, slots 0 to 31 in order.
void FlushPagesOfHandlesBelow(FileRuntime& rt, uint16_t handle_limit) {
  PageCache& cache = rt.pages;
  const bool nested = cache.writing_back;
  cache.writing_back = true;
  for (int s = 0; s < kPageSlots; ++s) {
    if ((cache.slots[s].flags & page_flag::kDirty) == 0) continue;
    if (KeyHandle(cache.keys[s]) >= handle_limit) continue;
    if (WritePage(rt, s)) cache.slots[s].flags &= static_cast<uint8_t>(~page_flag::kDirty);
  }
  cache.writing_back = nested;
}

bool OnFile(const HandleRecord& record) {
  return (record.info & handle_info::kDevice) == 0 && record.identity != 0;
}

// The output end of the standard handles on the file of standard handle `handle`: two of them
// may stand for one file (standard error sent where standard output goes), and output through
// either, or a message to either, comes after all of it.
uint32_t StandardOutputEnd(const FileRuntime& rt, uint8_t handle) {
  const std::array<HandleRecord, kHandleRecords>& handles = rt.units.handles;
  uint32_t end = handles[handle].output_end;
  for (uint8_t h = 0; h < kStandardHandles; ++h) {
    if (SameFile(handles[h], handles[handle]) && handles[h].output_end > end) {
      end = handles[h].output_end;
    }
  }
  return end;
}

}  // namespace

void FlushDirtyPages(FileRuntime& rt) { FlushPagesOfHandlesBelow(rt, 0x100); }

void SettleStandardHandles(FileRuntime& rt) {
  FlushPagesOfHandlesBelow(rt, kStandardHandles);
  const std::array<HandleRecord, kHandleRecords>& handles = rt.units.handles;
  for (uint8_t h = 0; h < kStandardHandles; ++h) {
    if (!OnFile(handles[h])) continue;
    bool written = false;
    for (uint8_t w = 0; w < kStandardHandles; ++w) {
      written = written || ((handles[w].info & handle_info::kWritten) != 0 &&
                            SameFile(handles[h], handles[w]));
    }
    if (!written) continue;
    // A write-back that failed (a full disk) left the file shorter than the output: the pointer
    // stops at the file's end rather than leave a gap for the next writer.
    uint32_t size = 0;
    if (platform::SeekHandle(rt.pc, h, platform::SeekOrigin::kEnd, 0, &size) !=
        platform::DosError::kNone) {
      continue;
    }
    // The pointer now stands at the file's end; it goes back to the output end when that lies
    // before (a file opened for reading and writing with more behind the output).
    const uint32_t end = StandardOutputEnd(rt, h);
    uint32_t position = 0;
    if (end < size) {
      platform::SeekHandle(rt.pc, h, platform::SeekOrigin::kStart, static_cast<int32_t>(end),
                           &position);
    }
  }
}

void WriteStandardMessage(FileRuntime& rt, uint8_t handle, const void* bytes, uint16_t count) {
  InitStandardHandles(rt);
  std::array<HandleRecord, kHandleRecords>& handles = rt.units.handles;
  uint16_t written = 0;
  if (handle >= kStandardHandles || !OnFile(handles[handle])) {
    platform::WriteHandle(rt.pc, handle, bytes, count, &written);
    return;
  }
  PageCache& cache = rt.pages;
  if (!cache.writing_back) {
    FlushPagesOfHandlesBelow(rt, kStandardHandles);
    // A caller may still write through a locked page; its later changes must reach the file.
    for (int s = cache.lock_first; s >= 0 && s <= cache.lock_last; ++s) {
      if (KeyHandle(cache.keys[s]) < kStandardHandles) cache.slots[s].flags |= page_flag::kDirty;
    }
  }
  const uint32_t at = StandardOutputEnd(rt, handle);
  uint32_t position = 0;
  platform::SeekHandle(rt.pc, handle, platform::SeekOrigin::kStart, static_cast<int32_t>(at),
                       &position);
  platform::WriteHandle(rt.pc, handle, bytes, count, &written);
  if (written == 0) return;
  const uint32_t end = at + written;
  const HandleRecord& target = handles[handle];
  // The cached pages of the file hold what it holds now, so that no write-back of theirs puts
  // older bytes over the message.
  CloseHotWindow(cache);
  for (int s = 0; s < kPageSlots; ++s) {
    const uint8_t key_handle = KeyHandle(cache.keys[s]);
    if (key_handle >= kStandardHandles || !SameFile(handles[key_handle], target)) continue;
    const uint32_t page_start = static_cast<uint32_t>(KeyPage(cache.keys[s])) * kPageBytes;
    const uint32_t from = at > page_start ? at : page_start;
    const uint32_t to = end < page_start + kPageBytes ? end : page_start + kPageBytes;
    if (from >= to) continue;
    std::memcpy(SlotBuffer(cache, static_cast<uint16_t>(s)) + (from - page_start),
                static_cast<const uint8_t*>(bytes) + (from - at), to - from);
    PageSlot& descriptor = cache.slots[s];
    if (descriptor.valid < to - page_start) {
      descriptor.valid = static_cast<uint16_t>(to - page_start);
    }
  }
  for (uint8_t h = 0; h < kStandardHandles; ++h) {
    HandleRecord& record = handles[h];
    if (h != handle && !SameFile(record, target)) continue;
    if (record.output_end < end) record.output_end = end;
    if (record.recorded_size < end) record.recorded_size = end;
    record.write_position = end;
  }
  handles[handle].info |= handle_info::kWritten;
}

void DropHandlePages(FileRuntime& rt, uint8_t handle, bool deleting) {
  PageCache& cache = rt.pages;
  CloseHotWindow(cache);
  for (int s = 0; s < kPageSlots; ++s) {
    if (KeyHandle(cache.keys[s]) != handle) continue;
    if ((cache.slots[s].flags & page_flag::kDirty) != 0 && !deleting) WritePage(rt, s);
    EmptySlot(cache, s);
  }
  SetFileLength(rt, handle);
}

void SetFileLength(FileRuntime& rt, uint8_t handle) {
  const HandleRecord* record = RecordOf(rt, handle);
  if (record == nullptr || (record->info & handle_info::kWritten) == 0) return;
  uint32_t position = 0;
  // INT 21h AH=40h with CX=0 cuts or extends the file at the file pointer.
  if (platform::SeekHandle(rt.pc, handle, platform::SeekOrigin::kStart,
                           static_cast<int32_t>(record->recorded_size),
                           &position) != platform::DosError::kNone) {
    return;
  }
  uint16_t written = 0;
  platform::WriteHandle(rt.pc, handle, SlotBuffer(rt.pages, kScratchPage), 0, &written);
}

void PageWriteBackHook(FileRuntime& rt) {
  FlushDirtyPages(rt);
  for (uint8_t h = kStandardHandles; h < kHandleRecords; ++h) {
    const uint16_t info = rt.units.handles[h].info;
    if ((info & handle_info::kDevice) == 0 && (info & handle_info::kDeviceByteMask) != 0) {
      SetFileLength(rt, h);
    }
  }
}

}  // namespace runtime
