#include "runtime/files/record_input.h"

#include <algorithm>
#include <cstring>

#include "platform/pc/dos_files.h"
#include "runtime/files/units.h"
#include "runtime/files/vmref.h"
#include "runtime/files/file_runtime.h"

namespace runtime {

namespace {

constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kCtrlZ = 26;
// GETLN looks for the end of a skipped line in pieces of at most this many bytes.
constexpr uint32_t kSkipPieceBytes = 64;

enum class Mode : uint8_t { kGet, kGetln };

// The bytes of the file at position, count bytes at most, ending within the page they start in,
// so that one VMREFH access holds them all.
uint16_t PieceLength(uint32_t position, uint32_t count) {
  return static_cast<uint16_t>(std::min<uint32_t>(count, kPageBytes - position % kPageBytes));
}

const uint8_t* FileBytes(FileRuntime& rt, HandleAddress handle_address, uint32_t position,
                         uint16_t count) {
  return VMREFH(rt, handle_address | position, static_cast<VmRequest>(count));
}

// The position just behind the carriage return that ends the line running on at position, and a
// line feed directly after it; the end of the file when no carriage return follows. The file is
// looked at in pieces of at most 64 bytes.
uint32_t SkipLineRest(FileRuntime& rt, HandleAddress handle_address, uint32_t position, uint32_t end) {
  while (position < end) {
    const uint16_t piece = static_cast<uint16_t>(
        std::min<uint32_t>({kSkipPieceBytes, end - position, kPageBytes - position % kPageBytes}));
    const uint8_t* bytes = FileBytes(rt, handle_address, position, piece);
    const uint8_t* cr = static_cast<const uint8_t*>(std::memchr(bytes, kCarriageReturn, piece));
    if (cr == nullptr) {
      position += piece;
      continue;
    }
    position += static_cast<uint32_t>(cr - bytes) + 1;
    if (position < end && *FileBytes(rt, handle_address, position, 1) == kLineFeed) ++position;
    return position;
  }
  return end;
}

// Fills the variable behind the count bytes stored: a zero byte for a zero-ended text when there
// is room, the length word of a counted text, blanks for any other type. A count above the size
// stores only size bytes; a counted text then gets the size as its length.
void CompleteVariable(const ItemDescriptor& item, uint16_t count) {
  if (item.address == nullptr) return;
  const uint16_t stored = std::min(count, item.size);
  if (HasLengthWord(item.type)) {
    item.address[-2] = static_cast<uint8_t>(stored & 0xFF);
    item.address[-1] = static_cast<uint8_t>(stored >> 8);
    return;
  }
  if (count > item.size) return;
  if (TypeOf(item.type) == TypeCode::kZeroEnded) {
    if (stored < item.size) item.address[stored] = 0;
    return;
  }
  std::memset(item.address + stored, ' ', item.size - stored);
}

IoCode ReadFile(FileRuntime& rt, Mode mode, const UnitLookup& unit, const ItemDescriptor& item,
                uint16_t* count, uint32_t record) {
  AccessBlock& block = rt.units.blocks[unit.access_block];
  if (record != 0) {
    const IoCode positioned = SetRecordPosition(rt, unit.access_block, record);
    if (positioned != IoCode::kOk) return positioned;
  }
  const uint32_t position = block.position;
  const uint32_t recorded_size = rt.units.handles[unit.handle].recorded_size;
  const int32_t remaining = static_cast<int32_t>(recorded_size - position);
  if (remaining < 0) return IoCode::kReadBeyondEnd;
  if (remaining == 0) return IoCode::kEndOfFile;
  // The paged view ends at 2^25: a position there is the end, and no read or skip crosses it
  // (a position from 2^25 on would run into the handle bits of the address).
  if (position >= kVmLimit) return IoCode::kEndOfFile;
  const uint32_t end = std::min(recorded_size, kVmLimit);

  uint32_t n = *count;
  if (static_cast<uint32_t>(remaining) < n) n = static_cast<uint32_t>(remaining);
  n = std::min(n, end - position);

  if (mode == Mode::kGetln && remaining == 1 &&
      *FileBytes(rt, unit.handle_address, position, 1) == kCtrlZ) {
    return IoCode::kEndOfFile;
  }

  // The bytes go to the variable page by page; GETLN stops at the first carriage return.
  uint32_t taken = 0;
  bool line_ended = false;
  while (taken < n && !line_ended) {
    const uint16_t piece = PieceLength(position + taken, n - taken);
    const uint8_t* bytes = FileBytes(rt, unit.handle_address, position + taken, piece);
    uint16_t used = piece;
    if (mode == Mode::kGetln) {
      const void* cr = std::memchr(bytes, kCarriageReturn, piece);
      if (cr != nullptr) {
        used = static_cast<uint16_t>(static_cast<const uint8_t*>(cr) - bytes);
        line_ended = true;
      }
    }
    if (item.address != nullptr && taken < item.size) {
      std::memcpy(item.address + taken, bytes, std::min<uint32_t>(used, item.size - taken));
    }
    taken += used;
    // GET stores no more than the variable holds; the bytes beyond it are only passed over.
    if (mode == Mode::kGet && taken >= item.size) taken = n;
  }

  *count = static_cast<uint16_t>(taken);
  uint32_t next = position + taken;
  if (mode == Mode::kGetln) next = SkipLineRest(rt, unit.handle_address, next, end);
  block.position = next;
  block.flags = static_cast<uint8_t>(block.flags | block_flag::kMovedByGet);
  return IoCode::kOk;
}

// Whether the line end of the device path ends the r bytes: carriage return and line feed for
// the console input, a carriage return otherwise.
bool EndsWithLineEnd(const uint8_t* bytes, uint16_t r, uint16_t line_end) {
  if (r < line_end) return false;
  if (line_end == 2) return bytes[r - 2] == kCarriageReturn && bytes[r - 1] == kLineFeed;
  return bytes[r - 1] == kCarriageReturn;
}

void ReadDevice(FileRuntime& rt, Mode mode, const UnitLookup& unit, const ItemDescriptor& item,
                uint16_t* count) {
  uint16_t n = *count;
  if (n > item.size) {
    n = item.size;
    *count = n;
  }
  if (item.address == nullptr) n = 0;
  uint16_t r = 0;
  // INT 21h AH=3Fh: one read; a failing read is taken as its byte count.
  platform::ReadHandle(rt.pc, unit.handle, item.address, n, &r);
  if (mode == Mode::kGet) {
    *count = r;
    return;
  }
  const bool console =
      (rt.units.handles[unit.handle].info & platform::device_info::kConsoleInput) != 0;
  const uint16_t line_end = console ? 2 : 1;
  if (r < n) {
    *count = EndsWithLineEnd(item.address, r, line_end) ? static_cast<uint16_t>(r - line_end) : r;
    return;
  }
  if (r >= line_end && item.address[r - line_end] == kCarriageReturn) {
    *count = static_cast<uint16_t>(r - line_end);
    return;
  }
  // The line is longer than the variable: the rest of it is read and dropped.
  *count = n;
  if (console && n > 0 && item.address[n - 1] == kCarriageReturn)
    *count = static_cast<uint16_t>(n - 1);
  std::array<uint8_t, kDiscardBytes>& discard = rt.input.discard;
  for (;;) {
    uint16_t got = 0;
    platform::ReadHandle(rt.pc, unit.handle, discard.data(), discard.size(), &got);
    if (got < discard.size()) break;
    if (EndsWithLineEnd(discard.data(), got, 2)) break;
    if (!console && EndsWithLineEnd(discard.data(), got, 1)) break;
  }
}

IoCode Read(FileRuntime& rt, Mode mode, uint16_t unit, const ItemDescriptor& item, uint16_t* count,
            uint32_t record, const IoLabels& labels) {
  ClearStatus(rt, labels);
  SetStatement(rt, mode == Mode::kGet ? Statement::kGet : Statement::kGetln);
  if (*count == 0) *count = item.size;
  UnitLookup found;
  const IoCode looked_up = LookUpUnit(rt, unit, ConsoleDefault::kStandardInput, &found);
  if (looked_up != IoCode::kOk) return RaiseIoError(rt, labels, looked_up);
  if (found.device) {
    ReadDevice(rt, mode, found, item, count);
  } else {
    const IoCode read = ReadFile(rt, mode, found, item, count, record);
    if (read != IoCode::kOk) return RaiseIoError(rt, labels, read);
  }
  CompleteVariable(item, *count);
  return IoCode::kOk;
}

}  // namespace

IoCode GET(FileRuntime& rt, uint16_t unit, const ItemDescriptor& item, uint16_t* count, uint32_t record,
           const IoLabels& labels) {
  return Read(rt, Mode::kGet, unit, item, count, record, labels);
}

IoCode GETLN(FileRuntime& rt, uint16_t unit, const ItemDescriptor& item, uint16_t* count,
             uint32_t record, const IoLabels& labels) {
  return Read(rt, Mode::kGetln, unit, item, count, record, labels);
}

}  // namespace runtime
