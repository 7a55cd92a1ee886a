#include "runtime/files/units.h"

#include <array>
#include <cstring>

#include "platform/pc/dos_files.h"
#include "runtime/files/fatal_exit.h"
#include "runtime/files/vmref.h"
#include "runtime/files/file_runtime.h"

namespace runtime {

namespace {

// A temporary file's directory argument may take this many bytes; DOS appends the generated name
// (at most 12 characters and the zero byte) behind it.
constexpr uint16_t kTemporaryDirectoryBytes = 78;
constexpr uint16_t kGeneratedNameBytes = 13;

// The run-time's own bits in a handle's information word, left out when two handles are compared:
// the written flag always, the delete-at-exit flag for files (bit 5 of a device is its raw mode).
uint16_t ComparableInfo(uint16_t info) {
  const uint16_t own = (info & handle_info::kDevice) != 0
                           ? handle_info::kWritten
                           : handle_info::kWritten | handle_info::kDeleteAtExit;
  return static_cast<uint16_t>(info & ~own);
}

uint16_t InfoWord(const platform::HandleIdentity& id) {
  return static_cast<uint16_t>((static_cast<uint16_t>(id.entry_index) << 8) | id.device_info);
}

// The handle's file facts from DOS's file tables into its record.
void RecordIdentity(HandleRecord& record, const platform::HandleIdentity& id) {
  record.identity = id.identity;
  record.info = InfoWord(id);
  record.name_offset = 0;
  record.has_name = false;
  record.recorded_size = id.file_size;
  record.write_position = 0;
  record.output_end = 0;
}

// Length of the zero-ended name at offset, with its zero byte, scanning at most 80 bytes and
// never past the used part of the pool.
uint16_t PoolNameLength(const UnitState& units, uint16_t offset) {
  uint16_t length = 0;
  while (length < kMaxPoolName && offset + length < units.name_pool_used) {
    if (units.name_pool[offset + length] == 0) return static_cast<uint16_t>(length + 1);
    ++length;
  }
  return length;
}

// Removes the name of handle from the pool: the names behind it move down and their handles'
// offsets shrink by its length.
void RemovePoolName(UnitState& units, uint8_t handle) {
  HandleRecord& record = units.handles[handle];
  if (!record.has_name) return;
  const uint16_t offset = record.name_offset;
  const uint16_t length = PoolNameLength(units, offset);
  const uint16_t tail = static_cast<uint16_t>(units.name_pool_used - offset - length);
  std::memmove(&units.name_pool[offset], &units.name_pool[offset + length], tail);
  units.name_pool_used = static_cast<uint16_t>(units.name_pool_used - length);
  std::memset(&units.name_pool[units.name_pool_used], 0, length);
  for (HandleRecord& other : units.handles) {
    if (other.has_name && other.name_offset > offset) {
      other.name_offset = static_cast<uint16_t>(other.name_offset - length);
    }
  }
  record.has_name = false;
  record.name_offset = 0;
}

const char* PoolName(const UnitState& units, uint8_t handle) {
  return reinterpret_cast<const char*>(&units.name_pool[units.handles[handle].name_offset]);
}

// Deletes the file unless its attributes mark it read-only. False when the delete failed.
bool DeleteUnlessReadOnly(FileRuntime& rt, const char* name) {
  uint16_t attributes = 0;
  if (platform::GetAttributes(rt.pc, name, &attributes) == platform::DosError::kNone &&
      (attributes & platform::attribute::kReadOnly) != 0) {
    return true;
  }
  return platform::DeleteFile(rt.pc, name) == platform::DosError::kNone;
}

uint16_t BoundedLength(const char* text, uint16_t limit) {
  uint16_t length = 0;
  while (length < limit && text[length] != 0) ++length;
  return length;
}

// Opens or creates the file by open type. For a temporary file, path holds the directory and
// receives the generated name.
IoCode OpenByType(FileRuntime& rt, uint8_t open_type, const char* name, char* path, uint8_t access,
                  uint16_t* handle) {
  using platform::DosError;
  switch (open_type) {
    case static_cast<uint8_t>(OpenType::kExisting):
      return platform::OpenFile(rt.pc, name, access, handle) == DosError::kNone
                 ? IoCode::kOk
                 : IoCode::kFileNotFound;
    case static_cast<uint8_t>(OpenType::kCreateNew):
      return platform::CreateNewFile(rt.pc, name, 0, handle) == DosError::kNone
                 ? IoCode::kOk
                 : IoCode::kFileAlreadyExists;
    case static_cast<uint8_t>(OpenType::kCreate):
      return platform::CreateFile(rt.pc, name, 0, handle) == DosError::kNone
                 ? IoCode::kOk
                 : IoCode::kFileAlreadyExists;
    case static_cast<uint8_t>(OpenType::kTemporary):
      return platform::CreateTempFile(rt.pc, path, 0, handle) == DosError::kNone
                 ? IoCode::kOk
                 : IoCode::kFileAlreadyExists;
    default:
      if (platform::OpenFile(rt.pc, name, access, handle) == DosError::kNone) return IoCode::kOk;
      return platform::CreateFile(rt.pc, name, 0, handle) == DosError::kNone
                 ? IoCode::kOk
                 : IoCode::kFileAlreadyExists;
  }
}

// The canonical name of name into out (zero-ended, kCanonicalNameBytes). DOS's answer is taken
// whatever its success flag says; a failed call leaves an empty name.
uint16_t Canonical(FileRuntime& rt, const char* name,
                   std::array<char, platform::kCanonicalNameBytes>& out) {
  out.fill(0);
  platform::CanonicalName(rt.pc, name, out.data());
  out.back() = 0;
  return BoundedLength(out.data(), platform::kCanonicalNameBytes);
}

bool HandleIsShared(const UnitState& units, uint8_t handle, uint16_t except_unit) {
  for (uint16_t u = 0; u < kUnits; ++u) {
    if (u != except_unit && units.units[u].handle == handle) return true;
  }
  return false;
}

}  // namespace

bool SameFile(const HandleRecord& a, const HandleRecord& b) {
  return a.identity == b.identity && ComparableInfo(a.info) == ComparableInfo(b.info);
}

void InitStandardHandles(FileRuntime& rt) {
  UnitState& units = rt.units;
  if (units.standard_handles_set_up) return;
  // The records' sizes are set anew; no read may pass them unseen.
  CloseHotWindow(rt.pages);
  for (int h = kStandardHandles - 1; h >= 0; --h) {
    platform::HandleIdentity id;
    platform::GetHandleIdentity(rt.pc, static_cast<uint16_t>(h), &id);
    HandleRecord& record = units.handles[static_cast<size_t>(h)];
    RecordIdentity(record, id);
    // Output to a redirected file goes on from where the handle stands (the end of a file
    // appended to, or behind what the shell wrote before), not over the bytes already there.
    uint32_t at = 0;
    if ((record.info & handle_info::kDevice) == 0 &&
        platform::SeekHandle(rt.pc, static_cast<uint16_t>(h), platform::SeekOrigin::kCurrent, 0,
                             &at) == platform::DosError::kNone) {
      record.write_position = at;
      record.output_end = at;
    }
  }
  units.blocks[0].position = 0;
  units.standard_handles_set_up = true;
}

IoCode OPEN(FileRuntime& rt, uint16_t unit, const char* name, uint8_t access, uint16_t record_length,
            uint8_t open_type, const IoLabels& labels) {
  UnitState& units = rt.units;
  ClearStatus(rt, labels);
  InitStandardHandles(rt);
  SetStatement(rt, Statement::kOpen);
  // A unit gets its handle, a handle record its size, a file may be cut by its creation: the paged
  // view's shortcut is given up before any of it.
  CloseHotWindow(rt.pages);
  // Installed by the first OPEN, successful or not; nothing in OPEN depends on when.
  if (!units.close_all_installed) {
    InstallExitHook(rt.exits.chain_b, &CloseAllFiles);
    units.close_all_installed = true;
  }

  if (unit >= kUnits) return RaiseIoError(rt, labels, IoCode::kBadFileNumber);
  if (units.units[unit].handle != kUnitNotOpen) {
    return RaiseIoError(rt, labels, IoCode::kFileAlreadyOpen);
  }
  if (units.free_head == 0) return RaiseIoError(rt, labels, IoCode::kNoAccessBlock);

  const bool temporary = open_type == static_cast<uint8_t>(OpenType::kTemporary);
  const uint16_t pool_free = static_cast<uint16_t>(kNamePoolBytes - units.name_pool_used);
  std::array<char, platform::kCanonicalNameBytes> canonical{};
  uint16_t canonical_length = 0;
  // The directory of a temporary file and the name DOS generates in it.
  std::array<char, kTemporaryDirectoryBytes + kGeneratedNameBytes + 1> path{};

  // Every check of the pool comes before anything is opened or created, so that a failure leaves
  // no file behind and nothing is written past the pool.
  if (temporary) {
    if (pool_free < kMaxPoolName) return RaiseIoError(rt, labels, IoCode::kNoAccessBlock);
    const uint16_t length = BoundedLength(name, kTemporaryDirectoryBytes + 1);
    if (length > kTemporaryDirectoryBytes) {
      return RaiseIoError(rt, labels, IoCode::kNoAccessBlock);
    }
    std::memcpy(path.data(), name, length);
    if (Canonical(rt, path.data(), canonical) + kGeneratedNameBytes > kMaxPoolName) {
      return RaiseIoError(rt, labels, IoCode::kNoAccessBlock);
    }
  } else {
    canonical_length = Canonical(rt, name, canonical);
    if (canonical_length + 1 > kMaxPoolName || canonical_length + 1 > pool_free) {
      return RaiseIoError(rt, labels, IoCode::kNoAccessBlock);
    }
  }

  uint16_t dos_handle = 0;
  const IoCode opened = OpenByType(rt, open_type, name, path.data(), access, &dos_handle);
  if (opened != IoCode::kOk) return RaiseIoError(rt, labels, opened);
  if (dos_handle < kStandardHandles || dos_handle >= kHandleRecords) {
    // Not a handle of ours to keep (DOS has no such handle for a new file); refuse like a failed
    // open of its type.
    platform::CloseHandle(rt.pc, dos_handle);
    return RaiseIoError(rt, labels,
                        open_type == static_cast<uint8_t>(OpenType::kExisting)
                            ? IoCode::kFileNotFound
                            : IoCode::kFileAlreadyExists);
  }
  if (temporary) {
    canonical_length = Canonical(rt, path.data(), canonical);
    if (canonical_length + 1 > kMaxPoolName) {
      platform::CloseHandle(rt.pc, dos_handle);
      platform::DeleteFile(rt.pc, path.data());
      return RaiseIoError(rt, labels, IoCode::kNoAccessBlock);
    }
  }

  const uint8_t block = units.free_head;
  AccessBlock& access_block = units.blocks[block];
  units.free_head = access_block.next_free;
  access_block.next_free = 0;
  access_block.flags = temporary ? block_flag::kTemporary : 0;
  access_block.record_length = record_length;
  access_block.position = 0;

  platform::HandleIdentity id;
  platform::GetHandleIdentity(rt.pc, dos_handle, &id);
  const uint16_t info = InfoWord(id);
  uint8_t handle = static_cast<uint8_t>(dos_handle);
  for (uint8_t h = 0; h < kHandleRecords; ++h) {
    const HandleRecord& other = units.handles[h];
    if (h == dos_handle || (h >= kStandardHandles && other.info == 0 && other.identity == 0)) {
      continue;
    }
    if (other.identity == id.identity && ComparableInfo(other.info) == ComparableInfo(info)) {
      handle = h;
      break;
    }
  }
  if (handle != dos_handle) {
    platform::CloseHandle(rt.pc, dos_handle);
  } else {
    HandleRecord& record = units.handles[handle];
    RecordIdentity(record, id);
    record.name_offset = units.name_pool_used;
    record.has_name = true;
    std::memcpy(&units.name_pool[units.name_pool_used], canonical.data(), canonical_length + 1u);
    units.name_pool_used = static_cast<uint16_t>(units.name_pool_used + canonical_length + 1);
  }
  units.units[unit].handle = handle;
  units.units[unit].access_block = block;
  return IoCode::kOk;
}

IoCode CLOSE(FileRuntime& rt, uint16_t unit, uint16_t del, const IoLabels& labels) {
  UnitState& units = rt.units;
  ClearStatus(rt, labels);
  SetStatement(rt, Statement::kClose);
  // The unit loses its handle (and the handle perhaps its pages).
  CloseHotWindow(rt.pages);
  UnitLookup found;
  const IoCode looked_up = LookUpUnit(rt, unit, ConsoleDefault::kNone, &found);
  if (looked_up != IoCode::kOk) return RaiseIoError(rt, labels, looked_up);

  const uint8_t handle = found.handle;
  const uint8_t block = found.access_block;
  units.units[unit].handle = kUnitNotOpen;
  bool delete_failed = false;

  // A standard handle that a unit shared stays open: its record is never removed.
  if (!HandleIsShared(units, handle, unit) && handle >= kStandardHandles) {
    HandleRecord& record = units.handles[handle];
    const bool deleting =
        !found.device && ((units.blocks[block].flags & block_flag::kTemporary) != 0 || del != 0);
    if (!found.device) {
      if (deleting) record.info = static_cast<uint16_t>(record.info & ~handle_info::kWritten);
      DropHandlePages(rt, handle, deleting);
    }
    platform::CloseHandle(rt.pc, handle);
    if (deleting && record.has_name)
      delete_failed = !DeleteUnlessReadOnly(rt, PoolName(units, handle));
    RemovePoolName(units, handle);
    record = HandleRecord{};
  }

  AccessBlock& freed = units.blocks[block];
  freed.next_free = units.free_head;
  freed.flags = 0;
  freed.position = kFreedPosition | (freed.position & 0xFFFF);
  units.free_head = block;
  units.units[unit].access_block = 0;

  if (delete_failed) return RaiseIoError(rt, labels, IoCode::kUnableToDelete);
  return IoCode::kOk;
}

IoCode LookUpUnit(FileRuntime& rt, uint16_t unit, ConsoleDefault console_default,
                  UnitLookup* out) {
  *out = UnitLookup{};
  if (unit >= kUnits) return IoCode::kBadFileNumber;
  const UnitEntry& entry = rt.units.units[unit];
  if (entry.handle != kUnitNotOpen) {
    out->handle = entry.handle;
    out->access_block = entry.access_block;
  } else if (unit == 0 && console_default != ConsoleDefault::kNone) {
    InitStandardHandles(rt);
    out->handle = console_default == ConsoleDefault::kStandardInput ? 0 : 1;
    out->access_block = 0;
    out->console_default = true;
  } else {
    return IoCode::kFileNotOpen;
  }
  out->handle_address = static_cast<HandleAddress>(out->handle) << kVmUnitShift;
  out->device = (rt.units.handles[out->handle].info & handle_info::kDevice) != 0;
  return IoCode::kOk;
}

IoCode SetRecordPosition(FileRuntime& rt, uint8_t access_block, uint32_t record) {
  AccessBlock& block = rt.units.blocks[access_block];
  if (block.record_length == 0) return IoCode::kRecordLengthNotSet;
  // Record 0 wraps to 2^32 - 1 and is refused as beyond the limit.
  const uint64_t position =
      static_cast<uint64_t>(static_cast<uint32_t>(record - 1u)) * block.record_length;
  if (position >= kVmLimit) return IoCode::kPositionBeyondLimit;
  block.position = static_cast<uint32_t>(position);
  block.flags = static_cast<uint8_t>(block.flags | block_flag::kFromRecord);
  return IoCode::kOk;
}

IoCode BeginFileOutput(FileRuntime& rt, const UnitLookup& unit, uint32_t position, uint32_t count,
                       uint32_t* start) {
  if (position != 0) {
    const IoCode positioned = SetRecordPosition(rt, unit.access_block, position);
    if (positioned != IoCode::kOk) return positioned;
  }
  AccessBlock& block = rt.units.blocks[unit.access_block];
  HandleRecord& record = rt.units.handles[unit.handle];
  const bool from_record = (block.flags & block_flag::kFromRecord) != 0;
  const bool from_block = !unit.console_default &&
                          (block.flags & (block_flag::kFromRecord | block_flag::kMovedByGet)) != 0;
  *start = from_block ? block.position : record.write_position;
  // The paged view ends at 2^25; a position there or beyond would run into the handle bits.
  if (*start >= kVmLimit || count > kVmLimit - *start) return IoCode::kPositionBeyondLimit;
  if (!from_record && !unit.console_default) {
    // The recorded size may drop here: reads up to the old one must take the full path again.
    CloseHotWindow(rt.pages);
    record.recorded_size = *start;
    record.write_position = *start;
    block.position = *start;
  }
  return IoCode::kOk;
}

void EndFileOutput(FileRuntime& rt, const UnitLookup& unit, uint32_t count) {
  AccessBlock& block = rt.units.blocks[unit.access_block];
  const bool from_record = (block.flags & block_flag::kFromRecord) != 0;
  block.flags = static_cast<uint8_t>(block.flags & ~block_flag::kMovedByGet);
  if (!unit.console_default) block.position += count;
  if (!from_record) rt.units.handles[unit.handle].write_position += count;
}

uint32_t UnitDeviceInfo(FileRuntime& rt, uint16_t unit) {
  if (unit >= kUnits) return 0;
  uint8_t handle = rt.units.units[unit].handle;
  if (handle == kUnitNotOpen) {
    if (unit != 0) return 0;
    InitStandardHandles(rt);
    handle = 0;
  }
  return rt.units.handles[handle].info & handle_info::kDeviceByteMask;
}

uint32_t UnitRecordedSize(const FileRuntime& rt, uint16_t unit) {
  if (unit >= kUnits) return 0;
  const uint8_t handle = rt.units.units[unit].handle;
  if (handle >= kHandleRecords) return 0;
  return rt.units.handles[handle].recorded_size;
}

void CloseAllFiles(FileRuntime& rt) {
  UnitState& units = rt.units;
  CloseHotWindow(rt.pages);
  for (const UnitEntry& entry : units.units) {
    if (entry.handle != kUnitNotOpen && entry.handle < kHandleRecords &&
        (units.blocks[entry.access_block].flags & block_flag::kTemporary) != 0) {
      HandleRecord& record = units.handles[entry.handle];
      record.info = static_cast<uint16_t>(record.info | handle_info::kDeleteAtExit);
    }
  }
  for (uint8_t h = kStandardHandles; h < kHandleRecords; ++h) {
    HandleRecord& record = units.handles[h];
    if ((record.info & handle_info::kDeviceByteMask) == 0) continue;
    platform::CloseHandle(rt.pc, h);
    if ((record.info & handle_info::kDevice) == 0 &&
        (record.info & handle_info::kDeleteAtExit) != 0 && record.has_name) {
      DeleteUnlessReadOnly(rt, PoolName(units, h));
    }
  }
  for (UnitEntry& entry : units.units) entry = UnitEntry{};
}

}  // namespace runtime
