// DOS file services (INT 21h) under DOS. Names, handles and error codes are DOS's own.
#include "platform/pc/dos_files.h"

#include "dos/platform/interrupts.h"
#include "dos/platform/machine.h"
#include "platform/pc/dos_process.h"
#include "platform/pc/real_memory.h"

namespace platform {

namespace {

// The open and create calls: AX on success is the new handle.
DosError HandleResult(const Registers& r, uint16_t* handle) {
  if (r.carry) return static_cast<DosError>(r.ax);
  *handle = r.ax;
  return DosError::kNone;
}

}  // namespace

// INT 21h AH=3Dh: open existing file (AL access, DS:DX name).
DosError OpenFile(Machine&, const char* name, uint8_t access, uint16_t* handle) {
  Registers r;
  r.ax = static_cast<uint16_t>(0x3D00 | access);
  r.dx = Near(name);
  Int21(r);
  return HandleResult(r, handle);
}

// INT 21h AH=3Ch: create or truncate file (CX attributes, DS:DX name).
DosError CreateFile(Machine&, const char* name, uint16_t attributes, uint16_t* handle) {
  Registers r;
  r.ax = 0x3C00;
  r.cx = attributes;
  r.dx = Near(name);
  Int21(r);
  return HandleResult(r, handle);
}

// INT 21h AH=5Bh: create new file.
DosError CreateNewFile(Machine&, const char* name, uint16_t attributes, uint16_t* handle) {
  Registers r;
  r.ax = 0x5B00;
  r.cx = attributes;
  r.dx = Near(name);
  Int21(r);
  return HandleResult(r, handle);
}

// INT 21h AH=5Ah: create temporary file (DS:DX the directory ending in "\"; DOS appends the name).
DosError CreateTempFile(Machine&, char* path, uint16_t attributes, uint16_t* handle) {
  Registers r;
  r.ax = 0x5A00;
  r.cx = attributes;
  r.dx = Near(path);
  Int21(r);
  return HandleResult(r, handle);
}

// INT 21h AH=3Eh: close file.
DosError CloseHandle(Machine&, uint16_t handle) {
  Registers r;
  r.ax = 0x3E00;
  r.bx = handle;
  Int21(r);
  return DosResult(r);
}

// INT 21h AH=3Fh: read from file or device (BX handle, CX count, DS:DX buffer; AX read).
DosError ReadHandle(Machine&, uint16_t handle, void* buffer, uint16_t count, uint16_t* read) {
  Registers r;
  r.ax = 0x3F00;
  r.bx = handle;
  r.cx = count;
  r.dx = Near(buffer);
  Int21(r);
  *read = r.carry ? 0 : r.ax;
  return DosResult(r);
}

// INT 21h AH=40h: write to file or device (AX written).
DosError WriteHandle(Machine&, uint16_t handle, const void* data, uint16_t count,
                     uint16_t* written) {
  Registers r;
  r.ax = 0x4000;
  r.bx = handle;
  r.cx = count;
  r.dx = Near(data);
  Int21(r);
  *written = r.carry ? 0 : r.ax;
  return DosResult(r);
}

// INT 21h AH=42h: move file pointer (AL origin, CX:DX offset; DX:AX the new position).
DosError SeekHandle(Machine&, uint16_t handle, SeekOrigin origin, int32_t offset,
                    uint32_t* position) {
  Registers r;
  r.ax = static_cast<uint16_t>(0x4200 | static_cast<uint8_t>(origin));
  r.bx = handle;
  r.cx = static_cast<uint16_t>(static_cast<uint32_t>(offset) >> 16);
  r.dx = static_cast<uint16_t>(offset);
  Int21(r);
  if (r.carry) return static_cast<DosError>(r.ax);
  if (position != nullptr) *position = static_cast<uint32_t>(r.dx) << 16 | r.ax;
  return DosError::kNone;
}

// INT 21h AH=41h: delete file.
DosError DeleteFile(Machine&, const char* name) {
  Registers r;
  r.ax = 0x4100;
  r.dx = Near(name);
  Int21(r);
  return DosResult(r);
}

// INT 21h AX=4300h: get file attributes (CX).
DosError GetAttributes(Machine&, const char* name, uint16_t* attributes) {
  Registers r;
  r.ax = 0x4300;
  r.dx = Near(name);
  Int21(r);
  if (!r.carry) *attributes = r.cx;
  return DosResult(r);
}

// INT 21h AX=4301h: set file attributes.
DosError SetAttributes(Machine&, const char* name, uint16_t attributes) {
  Registers r;
  r.ax = 0x4301;
  r.cx = attributes;
  r.dx = Near(name);
  Int21(r);
  return DosResult(r);
}

// INT 21h AX=4400h: get device information (DX).
DosError GetDeviceInfo(Machine&, uint16_t handle, uint16_t* info) {
  Registers r;
  r.ax = 0x4400;
  r.bx = handle;
  Int21(r);
  if (!r.carry) *info = r.dx;
  return DosResult(r);
}

// INT 21h AX=4401h: set device information (DH must be 0).
DosError SetDeviceInfo(Machine&, uint16_t handle, uint16_t info) {
  Registers r;
  r.ax = 0x4401;
  r.bx = handle;
  r.dx = static_cast<uint16_t>(info & 0x00FF);
  Int21(r);
  return DosResult(r);
}

// INT 21h AH=60h: canonical full name (DS:SI name, ES:DI the 128-byte answer).
DosError CanonicalName(Machine&, const char* name, char* out) {
  Registers r;
  r.ax = 0x6000;
  r.si = Near(name);
  r.di = Near(out);
  Int21(r);
  return DosResult(r);
}

namespace {

// Program segment prefix: the job file table's size and far pointer (offset, then segment).
constexpr uint16_t kPspJobFileTableSize = 0x32;
constexpr uint16_t kPspJobFileTable = 0x34;
constexpr uint8_t kClosedEntry = 0xFF;
// List of lists: far pointer to the first system file table block.
constexpr uint16_t kListFirstFileTable = 0x04;
// A block: far pointer to the next (offset FFFFh ends the chain), entry count, entries.
constexpr uint16_t kBlockCount = 0x04;
constexpr uint16_t kBlockEntries = 0x06;
constexpr uint16_t kEntryBytesDos3 = 0x35;
constexpr uint16_t kEntryBytes = 0x3B;
// The chain is DOS's; a bound keeps a damaged one from holding the program.
constexpr uint16_t kMostBlocks = 64;
// An entry: handles referring to it, device-information word, file size, directory position,
// and a device's name.
constexpr uint16_t kEntryHandles = 0x00;
constexpr uint16_t kEntryDeviceInfo = 0x05;
constexpr uint16_t kEntryFileSize = 0x11;
constexpr uint16_t kEntryDirSectorDos3 = 0x1D;
constexpr uint16_t kEntryDirSector = 0x1B;
constexpr uint16_t kEntryDirIndex = 0x1F;
constexpr uint16_t kEntryDeviceName = 0x20;

uint32_t ReadRealLong(Machine& pc, uint16_t segment, uint16_t offset) {
  return ReadRealWord(pc, segment, offset) |
         static_cast<uint32_t>(ReadRealWord(pc, segment, static_cast<uint16_t>(offset + 2))) << 16;
}

// The system file table entry of handle, through the job file table and DOS's chain of blocks;
// DOS 3's entries are shorter.
bool FindFileTableEntry(Machine& pc, uint16_t handle, bool dos3, uint16_t* segment,
                        uint16_t* offset) {
  const uint16_t psp = pc.psp_segment;
  if (handle >= ReadRealWord(pc, psp, kPspJobFileTableSize)) return false;
  const uint16_t jft_offset = ReadRealWord(pc, psp, kPspJobFileTable);
  const uint16_t jft_segment = ReadRealWord(pc, psp, kPspJobFileTable + 2);
  uint16_t index = ReadRealByte(pc, jft_segment, static_cast<uint16_t>(jft_offset + handle));
  if (index == kClosedEntry) return false;
  const uint16_t entry_bytes = dos3 ? kEntryBytesDos3 : kEntryBytes;
  uint16_t list_segment = 0;
  uint16_t list_offset = 0;
  Int21FarPointer(0x5200, &list_segment, &list_offset);  // INT 21h AH=52h: list of lists
  uint16_t block_offset = ReadRealWord(pc, list_segment, list_offset + kListFirstFileTable);
  uint16_t block_segment = ReadRealWord(pc, list_segment, list_offset + kListFirstFileTable + 2);
  for (uint16_t blocks = 0; blocks < kMostBlocks && block_offset != 0xFFFF; ++blocks) {
    const uint16_t count = ReadRealWord(pc, block_segment, block_offset + kBlockCount);
    if (index < count) {
      *segment = block_segment;
      *offset = static_cast<uint16_t>(block_offset + kBlockEntries + index * entry_bytes);
      return true;
    }
    index = static_cast<uint16_t>(index - count);
    const uint16_t next_offset = ReadRealWord(pc, block_segment, block_offset);
    block_segment = ReadRealWord(pc, block_segment, block_offset + 2);
    block_offset = next_offset;
  }
  return false;
}

// A file's size by moving its pointer to the end and back.
uint32_t SizeBySeeking(Machine& pc, uint16_t handle) {
  uint32_t here = 0;
  uint32_t end = 0;
  if (SeekHandle(pc, handle, SeekOrigin::kCurrent, 0, &here) != DosError::kNone) return 0;
  SeekHandle(pc, handle, SeekOrigin::kEnd, 0, &end);
  SeekHandle(pc, handle, SeekOrigin::kStart, static_cast<int32_t>(here), nullptr);
  return end;
}

}  // namespace

// What DOS's system file table says about the handle. An entry that does not agree with DOS's
// own answer for the handle (no handle refers to it, or another device-information byte), as in
// emulators whose DOS keeps its files elsewhere, is not used: a device is then known by its
// information byte (so the standard handles on the console are one device), and each opened
// file gets a number of its own (a file opened twice is then not recognised as one).
DosError GetHandleIdentity(Machine& pc, uint16_t handle, HandleIdentity* out) {
  *out = HandleIdentity{};
  uint16_t info = 0;
  const DosError error = GetDeviceInfo(pc, handle, &info);
  if (error != DosError::kNone) return error;
  const uint8_t info_byte = static_cast<uint8_t>(info & ~device_info::kNotEof);
  const bool device = (info & device_info::kDevice) != 0;
  out->device_info = info_byte;

  const bool dos3 = GetDosVersion(pc).major == 3;
  uint16_t segment = 0;
  uint16_t offset = 0;
  if (FindFileTableEntry(pc, handle, dos3, &segment, &offset) &&
      ReadRealWord(pc, segment, offset + kEntryHandles) != 0 &&
      static_cast<uint8_t>(ReadRealByte(pc, segment, offset + kEntryDeviceInfo) &
                           ~device_info::kNotEof) == info_byte) {
    if (device) {
      out->identity = ReadRealLong(pc, segment, offset + kEntryDeviceName);
      return DosError::kNone;
    }
    out->file_size = ReadRealLong(pc, segment, offset + kEntryFileSize);
    out->identity = dos3 ? ReadRealWord(pc, segment, offset + kEntryDirSectorDos3)
                         : ReadRealLong(pc, segment, offset + kEntryDirSector);
    out->entry_index = ReadRealByte(pc, segment, offset + kEntryDirIndex);
    return DosError::kNone;
  }
  if (device) {
    out->identity = info_byte;
    return DosError::kNone;
  }
  out->identity = 0x80000000u | ++pc.next_file_identity;
  out->file_size = SizeBySeeking(pc, handle);
  return DosError::kNone;
}

}  // namespace platform
