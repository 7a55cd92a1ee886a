// The paged file view: byte access to open files by 32-bit address through 32 cached pages of
// 512 bytes, with deferred write-back.
//
// Who owns what: the cache owns every buffer. A pointer handed out by VMREF or VMREFH stays valid
// until the next VMREF or VMREFH call (which may replace or move pages); only count bytes may be
// read or written through it. Changed pages reach their file when a dirty page has to make room
// (then every dirty page is written in one pass), at CLOSE of the file's last unit, and at the
// program's normal end (the exit hook in ExitChainA).
#pragma once

#include <array>
#include <cstdint>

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
uint8_t* VMREF(FileRuntime& rt, VmAddress address, VmRequest request);
// The same with a DOS handle in bits 25-31, without the unit lookup and the memory form.
uint8_t* VMREFH(FileRuntime& rt, HandleAddress address, VmRequest request);

// Writes back every dirty page.
void FlushDirtyPages(FileRuntime& rt);
// Writes back the dirty pages of the standard handles 0-4 only: what a program wrote to a
// standard output redirected to a file reaches it even when the program ends without its exit
// chains (IOFAIL, STOP). Other files keep the fatal ends' rule: their dirty pages are lost.
void FlushStandardHandlePages(FileRuntime& rt);
// Called by CLOSE when the last unit on a handle closes: writes back its dirty pages unless
// deleting, empties its slots, sets the file length.
void DropHandlePages(FileRuntime& rt, uint8_t handle, bool deleting);
// Makes the file's length its recorded size when the handle's written flag is set.
void SetFileLength(FileRuntime& rt, uint8_t handle);

// ExitChainA's hook, installed by the first VMREF or VMREFH call: writes back every dirty page,
// then sets the length of every written file on handles 5-19.
void PageWriteBackHook(FileRuntime& rt);

}  // namespace runtime
