#include "runtime/console/format_output.h"

#include <cstring>

#include "platform/pc/dos_files.h"
#include "runtime/files/units.h"
#include "runtime/files/vmref.h"
#include "runtime/helpers.h"
#include "runtime/runtime.h"

namespace runtime {

namespace {

// Layout of the work buffer: the copy of an I item, an un-doubled literal or A's blanks in the
// first 256 bytes; the output field of I and Z in the 624 bytes after them.
constexpr uint16_t kCopyBytes = 256;
constexpr uint16_t kFieldStart = 256;
constexpr uint16_t kFieldBytes = kWorkBufferBytes - kFieldStart;  // 624
constexpr uint16_t kMaxIntegerBytes = kCopyBytes - 1;             // room for a pad byte
constexpr uint16_t kMaxGroupDepth = 10;
// Bytes of an element held at once while Z turns it into digits (a part of the copy area).
constexpr uint16_t kWindowBytes = 128;

constexpr uint8_t kLineEnd[2] = {'\r', '\n'};

uint16_t LoadWord(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

void StoreWord(uint8_t* bytes, uint16_t value) {
  bytes[0] = static_cast<uint8_t>(value & 0xFF);
  bytes[1] = static_cast<uint8_t>(value >> 8);
}

// The bytes one paged access may cover from an offset: the access must end within the page after
// its first one, and its count fits the 12 count bits of a request.
uint16_t MappableBytes(uint32_t offset) {
  const uint32_t room = 2u * kPageBytes - (offset % kPageBytes);
  return static_cast<uint16_t>(room < kVmCountMask ? room : kVmCountMask);
}

uint32_t ElementStride(const ItemDescriptor& item) {
  return static_cast<uint32_t>(item.size) + (HasLengthWord(item.type) ? 2u : 0u);
}

// Copies count bytes from byte from (relative to the element's first byte; -2 is its length
// word) of element index of item into dest. Element bytes of a VmAddress item are fetched through
// VMREF piece by piece, so that no piece breaks the two-page rule; bytes that lie outside the
// paged view (below offset 0 or at 2^25 and above) read as zero, as do those of a null address.
void CopyElement(Runtime& rt, const ItemDescriptor& item, uint16_t index, int32_t from,
                 uint16_t count, uint8_t* dest) {
  const int64_t start = static_cast<int64_t>(index) * ElementStride(item) + from;
  if (!IsVmItem(item)) {
    if (item.address == nullptr) {
      std::memset(dest, 0, count);
      return;
    }
    std::memcpy(dest, item.address + start, count);
    return;
  }
  const uint32_t unit_bits = item.vm_address & ~kVmOffsetMask;
  int64_t offset = static_cast<int64_t>(item.vm_address & kVmOffsetMask) + start;
  while (count > 0) {
    uint16_t piece = count;
    if (offset < 0 || offset >= static_cast<int64_t>(kVmLimit)) {
      if (offset < 0 && -offset < piece) piece = static_cast<uint16_t>(-offset);
      std::memset(dest, 0, piece);
    } else {
      const uint32_t at = static_cast<uint32_t>(offset);
      if (piece > MappableBytes(at)) piece = MappableBytes(at);
      if (piece > kVmLimit - at) piece = static_cast<uint16_t>(kVmLimit - at);
      const uint8_t* mapped = VMREF(rt, unit_bits | at, static_cast<VmRequest>(VM_DEST | piece));
      std::memcpy(dest, mapped, piece);
    }
    dest += piece;
    offset += piece;
    count = static_cast<uint16_t>(count - piece);
  }
}

// The length of a text of type_byte in size bytes: the length word (never beyond the size), the
// bytes before the first zero for type Z, else the size.
uint16_t TextLength(uint8_t type_byte, const uint8_t* chars, uint16_t size, uint16_t length_word) {
  if (HasLengthWord(type_byte)) return length_word < size ? length_word : size;
  if (TypeOf(type_byte) == TypeCode::kZeroEnded) {
    const void* zero = std::memchr(chars, 0, size);
    if (zero != nullptr) return static_cast<uint16_t>(static_cast<const uint8_t*>(zero) - chars);
  }
  return size;
}

enum class PutKind : uint8_t { kPut, kPutln, kXput };

// Copies count bytes to the file of handle_address at start through the page cache, in pieces
// that keep to the two-page rule.
void CopyToFile(Runtime& rt, HandleAddress handle_address, uint32_t start, const uint8_t* bytes,
                uint32_t count) {
  while (count > 0) {
    uint32_t piece = MappableBytes(start);
    if (piece > count) piece = count;
    uint8_t* page =
        VMREFH(rt, handle_address | start, static_cast<VmRequest>(VM_DEST | VM_WRITE | piece));
    std::memcpy(page, bytes, piece);
    start += piece;
    bytes += piece;
    count -= piece;
  }
}

// The common steps of PUT, PUTLN and XPUT, and of WRITE's pieces. Returns the code of the unit
// lookup or the record positioning without raising it.
IoCode PutBytes(Runtime& rt, uint16_t unit, const uint8_t* bytes, uint16_t count, uint32_t position,
                PutKind kind) {
  UnitLookup found;
  const IoCode looked_up = LookUpUnit(rt, unit, ConsoleDefault::kStandardOutput, &found);
  if (looked_up != IoCode::kOk) return looked_up;

  if (found.device) {
    uint16_t written = 0;
    // INT 21h AX=4401h: set device information, here raw (binary) mode.
    if (kind == PutKind::kXput) {
      platform::SetDeviceInfo(rt.pc, found.handle, platform::device_info::kRaw);
    }
    // INT 21h AH=40h: write to the device; what it reports is not examined.
    platform::WriteHandle(rt.pc, found.handle, bytes, count, &written);
    if (kind == PutKind::kPutln) platform::WriteHandle(rt.pc, found.handle, kLineEnd, 2, &written);
    return IoCode::kOk;
  }

  const uint32_t total = static_cast<uint32_t>(count) + (kind == PutKind::kPutln ? 2u : 0u);
  uint32_t start = 0;
  const IoCode placed = BeginFileOutput(rt, found, position, total, &start);
  if (placed != IoCode::kOk) return placed;
  CopyToFile(rt, found.handle_address, start, bytes, count);
  if (kind == PutKind::kPutln) CopyToFile(rt, found.handle_address, start + count, kLineEnd, 2);
  EndFileOutput(rt, found, total);
  return IoCode::kOk;
}

IoCode PutStatement(Runtime& rt, Statement statement, PutKind kind, uint16_t unit,
                    const uint8_t* bytes, uint16_t count, uint32_t position,
                    const IoLabels& labels) {
  ClearStatus(rt, labels);
  SetStatement(rt, statement);
  const IoCode code = PutBytes(rt, unit, bytes, count, position, kind);
  if (code != IoCode::kOk) return RaiseIoError(rt, labels, code);
  return IoCode::kOk;
}

// ---- WRITE -----------------------------------------------------------------------------------

enum class LastDescriptor : uint8_t { kNone, kLiteral, kRecordEnd, kNoLineEnd, kItem };

struct Group {
  uint16_t repeats_left = 0;
  uint32_t after_paren = 0;  // format position right after the group's "("
};

struct Element {
  const ItemDescriptor* item = nullptr;
  uint16_t index = 0;
};

// One WRITE in progress.
struct WriteRun {
  Runtime& rt;
  const ItemList& items;
  uint8_t* work;

  bool internal = false;
  // Unit write: the unit and the position that goes with the first piece.
  uint16_t unit = 0;
  uint32_t position = 0;
  // Internal write: the current record, the room left in it, the records left.
  uint8_t* record = nullptr;
  uint8_t target_type = 0;
  uint16_t record_size = 0;
  uint16_t room = 0;
  uint16_t records_left = 0;
  bool too_many_records = false;

  // Item cursor.
  uint16_t item_index = 0;
  uint16_t element_index = 0;

  LastDescriptor last = LastDescriptor::kNone;
};

bool ItemLeft(WriteRun& w) {
  while (w.item_index < w.items.count) {
    if (w.element_index < w.items.items[w.item_index].count) return true;
    ++w.item_index;
    w.element_index = 0;
  }
  return false;
}

bool NextElement(WriteRun& w, Element* out) {
  if (!ItemLeft(w)) return false;
  out->item = &w.items.items[w.item_index];
  out->index = w.element_index++;
  return true;
}

// Output of one piece of text; a code other than kOk ends the WRITE.
IoCode EmitText(WriteRun& w, const uint8_t* bytes, uint16_t count) {
  if (count == 0) return IoCode::kOk;
  if (!w.internal) {
    const uint32_t position = w.position;
    w.position = 0;
    return PutBytes(w.rt, w.unit, bytes, count, position, PutKind::kPut);
  }
  if (w.records_left == 0) {
    w.too_many_records = true;
    return IoCode::kOk;
  }
  const uint16_t taken = count < w.room ? count : w.room;
  std::memcpy(w.record + (w.record_size - w.room), bytes, taken);
  w.room = static_cast<uint16_t>(w.room - taken);
  return IoCode::kOk;
}

// Emits count copies of byte through the copy area.
IoCode EmitFill(WriteRun& w, uint8_t byte, uint16_t count) {
  std::memset(w.work, byte, count < kCopyBytes ? count : kCopyBytes);
  while (count > 0) {
    const uint16_t piece = count < kCopyBytes ? count : kCopyBytes;
    const IoCode code = EmitText(w, w.work, piece);
    if (code != IoCode::kOk) return code;
    count = static_cast<uint16_t>(count - piece);
  }
  return IoCode::kOk;
}

IoCode RecordEnd(WriteRun& w) {
  if (!w.internal) return EmitText(w, kLineEnd, 2);
  if (w.records_left == 0) return IoCode::kOk;
  const uint16_t written = static_cast<uint16_t>(w.record_size - w.room);
  if (HasLengthWord(w.target_type)) {
    StoreWord(w.record - 2, written);
    if (TypeOf(w.target_type) == TypeCode::kZeroEnded && w.room > 0) w.record[written] = 0;
  } else if (TypeOf(w.target_type) == TypeCode::kZeroEnded) {
    if (w.room > 0) w.record[written] = 0;
  } else {
    std::memset(w.record + written, ' ', w.room);
  }
  --w.records_left;
  if (w.records_left > 0) {
    w.record += w.record_size + (HasLengthWord(w.target_type) ? 2 : 0);
  }
  w.room = w.record_size;
  return IoCode::kOk;
}

uint16_t ElementLengthWord(WriteRun& w, const Element& e) {
  uint8_t word[2];
  CopyElement(w.rt, *e.item, e.index, -2, 2, word);
  return LoadWord(word);
}

// A's length: the length word (at most the size), the bytes before the first zero for type Z,
// else the size.
uint16_t ElementTextLength(WriteRun& w, const Element& e) {
  const ItemDescriptor& item = *e.item;
  if (HasLengthWord(item.type)) {
    const uint16_t word = ElementLengthWord(w, e);
    return word < item.size ? word : item.size;
  }
  if (TypeOf(item.type) != TypeCode::kZeroEnded) return item.size;
  for (uint32_t at = 0; at < item.size; at += kCopyBytes) {
    const uint32_t left = item.size - at;
    const uint16_t piece = static_cast<uint16_t>(left < kCopyBytes ? left : kCopyBytes);
    CopyElement(w.rt, item, e.index, static_cast<int32_t>(at), piece, w.work);
    const void* zero = std::memchr(w.work, 0, piece);
    if (zero != nullptr) {
      return static_cast<uint16_t>(at + (static_cast<const uint8_t*>(zero) - w.work));
    }
  }
  return item.size;
}

IoCode ExecuteA(WriteRun& w, const Element& e, bool has_width, uint16_t width) {
  const uint16_t length = ElementTextLength(w, e);
  uint16_t shown = length;
  if (has_width && width <= length) shown = width;
  if (has_width && width > length) {
    const IoCode code = EmitFill(w, ' ', static_cast<uint16_t>(width - length));
    if (code != IoCode::kOk) return code;
  }
  // The bytes go through the copy area: a paged item's pointer would not survive the write.
  for (uint32_t at = 0; at < shown; at += kCopyBytes) {
    const uint32_t left = shown - at;
    const uint16_t piece = static_cast<uint16_t>(left < kCopyBytes ? left : kCopyBytes);
    CopyElement(w.rt, *e.item, e.index, static_cast<int32_t>(at), piece, w.work);
    const IoCode code = EmitText(w, w.work, piece);
    if (code != IoCode::kOk) return code;
  }
  return IoCode::kOk;
}

// Fills the field [end - width, end) for a number of digit_count digits already placed at its
// right end: blanks, then zeros up to min_digits, then the digits. Returns the 1-based field
// position just left of zeros and digits (0 when there is none).
int32_t LayOutField(uint8_t* end, uint16_t width, uint16_t digit_count, uint16_t min_digits) {
  const uint16_t body = digit_count > min_digits ? digit_count : min_digits;
  uint8_t* field = end - width;
  std::memset(field, ' ', static_cast<size_t>(width - body));
  std::memset(end - body, '0', static_cast<size_t>(body - digit_count));
  return static_cast<int32_t>(width) - body;
}

IoCode ExecuteI(WriteRun& w, const Element& e, bool has_width, uint16_t width,
                uint16_t min_digits) {
  const ItemDescriptor& item = *e.item;
  if (min_digits > width) return IoCode::kFormatSpecifier;
  if (width > kFieldBytes || item.size > kMaxIntegerBytes) return IoCode::kFormatSpecifier;

  uint8_t* copy = w.work;
  CopyElement(w.rt, item, e.index, 0, item.size, copy);
  copy[item.size] = 0;  // an odd size gets a zero high byte in its top word
  const TypeCode code = TypeOf(item.type);
  const bool is_signed = code != TypeCode::kUnsigned && code != TypeCode::kCharacter;
  const bool negative = is_signed && item.size > 0 && (copy[item.size - 1] & 0x80) != 0;
  if (negative) NegateInteger(copy, item.size);

  // Repeated division by 10 over 16-bit words, most significant word first; a word that has
  // become 0 at the top is dropped. The digits are built from the field's right end.
  uint16_t words = static_cast<uint16_t>((item.size + 1) / 2);
  while (words > 0 && LoadWord(copy + 2 * (words - 1)) == 0) --words;
  uint8_t* const end = w.work + kWorkBufferBytes;
  uint16_t digit_count = 0;
  do {
    uint32_t remainder = 0;
    for (uint16_t i = words; i-- > 0;) {
      const uint32_t value = (remainder << 16) | LoadWord(copy + 2 * i);
      StoreWord(copy + 2 * i, static_cast<uint16_t>(value / 10));
      remainder = value % 10;
    }
    while (words > 0 && LoadWord(copy + 2 * (words - 1)) == 0) --words;
    ++digit_count;
    *(end - digit_count) = static_cast<uint8_t>('0' + remainder);
  } while (words > 0);

  if (!has_width) {
    if (negative) {
      ++digit_count;
      *(end - digit_count) = '-';
    }
    return EmitText(w, end - digit_count, digit_count);
  }
  uint8_t* const field = end - width;
  bool overflow = digit_count > width;
  if (!overflow) {
    const int32_t sign_position = LayOutField(end, width, digit_count, min_digits);
    if (negative) {
      if (sign_position <= 0) {
        overflow = true;
      } else {
        field[sign_position - 1] = '-';
      }
    }
  }
  if (overflow) std::memset(field, '*', width);
  return EmitText(w, field, width);
}

// The bytes of a Z element, read through a window in the copy area.
struct ByteWindow {
  WriteRun& w;
  const Element& e;
  uint16_t length;
  uint16_t base = 0;
  uint16_t held = 0;

  uint8_t At(uint16_t index) {
    if (index < base || index >= base + held) {
      base = static_cast<uint16_t>(index - index % kWindowBytes);
      const uint16_t left = static_cast<uint16_t>(length - base);
      held = left < kWindowBytes ? left : kWindowBytes;
      CopyElement(w.rt, *e.item, e.index, base, held, w.work);
    }
    return w.work[index - base];
  }
};

constexpr uint8_t kHexDigits[] = "0123456789ABCDEF";

IoCode ExecuteZ(WriteRun& w, const Element& e, bool has_width, uint16_t width,
                uint16_t min_digits) {
  const ItemDescriptor& item = *e.item;
  if (min_digits > width) return IoCode::kFormatSpecifier;
  if (width > kFieldBytes) return IoCode::kFormatSpecifier;

  // Digits are numbered from the left, 0 to digit_count - 1. Character items: two per byte in
  // storage order. Other items: a little-endian number from its top nonzero byte down, without
  // a leading zero digit; all zero gives the single digit 0.
  const bool characters = IsCharacterType(item.type);
  uint16_t length = item.size;
  if (characters && HasLengthWord(item.type)) {
    const uint16_t word = ElementLengthWord(w, e);
    if (word < length) length = word;
  }
  ByteWindow bytes{w, e, length};
  uint32_t digit_count = 2u * length;
  uint32_t skipped = 0;  // numbers: the leading zero nibble not shown
  int32_t top = static_cast<int32_t>(length) - 1;
  if (!characters) {
    while (top >= 0 && bytes.At(static_cast<uint16_t>(top)) == 0) --top;
    if (top < 0) {
      digit_count = 1;
    } else {
      skipped = bytes.At(static_cast<uint16_t>(top)) < 16 ? 1 : 0;
      digit_count = 2u * static_cast<uint32_t>(top + 1) - skipped;
    }
  }
  auto digit = [&](uint32_t i) -> uint8_t {
    if (!characters && top < 0) return '0';
    const uint32_t nibble = i + skipped;
    const uint16_t index = characters
                               ? static_cast<uint16_t>(nibble / 2)
                               : static_cast<uint16_t>(static_cast<uint32_t>(top) - nibble / 2);
    const uint8_t byte = bytes.At(index);
    return kHexDigits[(nibble % 2 == 0) ? (byte >> 4) : (byte & 0x0F)];
  };

  uint8_t* const field = w.work + kFieldStart;
  if (!has_width) {
    for (uint32_t at = 0; at < digit_count; at += kFieldBytes) {
      const uint32_t left = digit_count - at;
      const uint16_t piece = static_cast<uint16_t>(left < kFieldBytes ? left : kFieldBytes);
      for (uint16_t k = 0; k < piece; ++k) field[k] = digit(at + k);
      const IoCode code = EmitText(w, field, piece);
      if (code != IoCode::kOk) return code;
    }
    return IoCode::kOk;
  }
  // Only the last width digits appear.
  uint8_t* const end = w.work + kWorkBufferBytes;
  const uint16_t shown = static_cast<uint16_t>(digit_count < width ? digit_count : width);
  for (uint16_t k = 0; k < shown; ++k) *(end - shown + k) = digit(digit_count - shown + k);
  LayOutField(end, width, shown, min_digits);
  return EmitText(w, end - width, width);
}

bool IsDigit(uint8_t c) {
  return c >= '0' && c <= '9';
}

// Reads an unsigned decimal number at *pos. False when it does not fit in 16 bits.
bool ReadNumber(const CountedText& format, uint32_t* pos, uint16_t* value) {
  uint32_t number = 0;
  while (*pos < format.length && IsDigit(format.chars[*pos])) {
    number = number * 10 + (format.chars[*pos] - '0');
    if (number > 0xFFFF) return false;
    ++*pos;
  }
  *value = static_cast<uint16_t>(number);
  return true;
}

// The closing quote of the literal whose opening quote is at open, and whether it holds doubled
// quotes. False when the format ends inside it.
bool FindLiteralEnd(const CountedText& format, uint32_t open, uint32_t* close, bool* doubled) {
  const uint8_t quote = format.chars[open];
  *doubled = false;
  for (uint32_t i = open + 1; i < format.length; ++i) {
    if (format.chars[i] != quote) continue;
    if (i + 1 < format.length && format.chars[i + 1] == quote) {
      *doubled = true;
      ++i;
      continue;
    }
    *close = i;
    return true;
  }
  return false;
}

// The text between the quotes; doubled quotes are collapsed into the copy area first.
IoCode EmitLiteral(WriteRun& w, const CountedText& format, uint32_t open, uint32_t close,
                   bool doubled) {
  const uint8_t quote = format.chars[open];
  if (!doubled) {
    return EmitText(w, format.chars + open + 1, static_cast<uint16_t>(close - open - 1));
  }
  uint16_t held = 0;
  for (uint32_t i = open + 1; i < close; ++i) {
    if (format.chars[i] == quote) ++i;  // the first of a doubled pair stands for nothing
    w.work[held++] = format.chars[i];
    if (held == kCopyBytes) {
      const IoCode code = EmitText(w, w.work, held);
      if (code != IoCode::kOk) return code;
      held = 0;
    }
  }
  return EmitText(w, w.work, held);
}

// Walks the format. kOk: the statement's normal end; kMissingParenthesis or kFormatSpecifier: a
// format error (a record end is still to be written); any other code: a failed piece of output.
IoCode WalkFormat(WriteRun& w, const CountedText& format) {
  std::array<Group, kMaxGroupDepth> groups{};
  uint16_t depth = 0;
  uint32_t pos = 0;
  uint32_t reversion = 0;
  bool holds_item_descriptor = false;
  // An item element taken since the walk started or last reverted: without one, reverting again
  // would repeat the same output for ever.
  bool took_element = false;

  for (;;) {
    if (pos >= format.length) {
      if (depth > 0) return IoCode::kMissingParenthesis;
      if (!ItemLeft(w)) return IoCode::kOk;
      if (!holds_item_descriptor || !took_element) return IoCode::kFormatSpecifier;
      const IoCode code = RecordEnd(w);
      if (code != IoCode::kOk) return code;
      pos = reversion;
      took_element = false;
      continue;
    }
    uint8_t c = format.chars[pos];
    if (c == ',' || c == ' ') {
      ++pos;
      continue;
    }
    if (c == ')') {
      if (depth == 0) return IoCode::kFormatSpecifier;
      Group& group = groups[depth - 1];
      if (--group.repeats_left > 0) {
        pos = group.after_paren;
      } else {
        --depth;
        ++pos;
      }
      continue;
    }

    const uint32_t element_start = pos;
    uint16_t repeat = 1;
    const bool counted = IsDigit(c);
    if (counted && !ReadNumber(format, &pos, &repeat)) return IoCode::kFormatSpecifier;
    if (pos >= format.length) return IoCode::kFormatSpecifier;
    if (counted && repeat == 0) return IoCode::kFormatSpecifier;
    c = format.chars[pos];

    if (c == '(') {
      if (depth == kMaxGroupDepth) return IoCode::kFormatSpecifier;
      if (depth == 0 && element_start >= reversion) reversion = element_start;
      groups[depth++] = Group{repeat, pos + 1};
      ++pos;
      continue;
    }
    if (c == '\'' || c == '"') {
      uint32_t close = 0;
      bool doubled = false;
      if (!FindLiteralEnd(format, pos, &close, &doubled)) return IoCode::kFormatSpecifier;
      for (uint16_t k = 0; k < repeat; ++k) {
        const IoCode code = EmitLiteral(w, format, pos, close, doubled);
        if (code != IoCode::kOk) return code;
      }
      w.last = LastDescriptor::kLiteral;
      pos = close + 1;
      continue;
    }
    if (c == '/') {
      if (counted) return IoCode::kFormatSpecifier;
      const IoCode code = RecordEnd(w);
      if (code != IoCode::kOk) return code;
      w.last = LastDescriptor::kRecordEnd;
      ++pos;
      continue;
    }
    if (c == '\\' || c == '|') {
      w.last = LastDescriptor::kNoLineEnd;
      ++pos;
      continue;
    }

    const uint8_t letter = Upper(c);
    if (letter != 'A' && letter != 'I' && letter != 'Z') return IoCode::kFormatSpecifier;
    ++pos;
    uint16_t width = 0;
    uint16_t min_digits = 0;
    const bool has_width = pos < format.length && IsDigit(format.chars[pos]);
    if (has_width) {
      if (!ReadNumber(format, &pos, &width) || width == 0) return IoCode::kFormatSpecifier;
    }
    if (pos < format.length && format.chars[pos] == '.') {
      if (!has_width || letter == 'A') return IoCode::kFormatSpecifier;
      ++pos;
      if (pos >= format.length || !IsDigit(format.chars[pos])) return IoCode::kFormatSpecifier;
      if (!ReadNumber(format, &pos, &min_digits)) return IoCode::kFormatSpecifier;
    }
    holds_item_descriptor = true;
    for (uint16_t k = 0; k < repeat; ++k) {
      Element element;
      w.last = LastDescriptor::kItem;
      if (!NextElement(w, &element)) return IoCode::kOk;
      took_element = true;
      IoCode code = IoCode::kOk;
      if (letter == 'A') {
        code = ExecuteA(w, element, has_width, width);
      } else if (letter == 'I') {
        code = ExecuteI(w, element, has_width, width, min_digits);
      } else {
        code = ExecuteZ(w, element, has_width, width, min_digits);
      }
      if (code != IoCode::kOk) return code;
    }
  }
}

}  // namespace

IoCode WRITE(Runtime& rt, const ItemDescriptor& unit, CountedText format, const ItemList& items,
             uint32_t position, const IoLabels& labels) {
  ClearStatus(rt, labels);
  SetStatement(rt, Statement::kWrite);
  WriteRun w{rt, items, rt.format.work.data()};
  if (IsCharacterType(unit.type)) {
    w.internal = true;
    w.record = unit.address;
    w.target_type = unit.type;
    w.record_size = unit.size;
    w.room = unit.size;
    // A target outside the program's own data has no record to receive text.
    w.records_left = unit.address != nullptr && !IsVmItem(unit) ? unit.count : 0;
  } else {
    uint8_t number[2] = {0, 0};
    CopyElement(rt, unit, 0, 0, unit.size < 2 ? unit.size : 2, number);
    w.unit = unit.size == 1 ? number[0] : LoadWord(number);
    w.position = position;
  }
  if (format.length == 0) return RaiseIoError(rt, labels, IoCode::kListDirected);

  const IoCode walked = WalkFormat(w, format);
  if (walked == IoCode::kMissingParenthesis || walked == IoCode::kFormatSpecifier) {
    const IoCode ended = RecordEnd(w);
    return RaiseIoError(rt, labels, ended != IoCode::kOk ? ended : walked);
  }
  if (walked != IoCode::kOk) return RaiseIoError(rt, labels, walked);
  if (w.internal || w.last != LastDescriptor::kNoLineEnd) {
    const IoCode ended = RecordEnd(w);
    if (ended != IoCode::kOk) return RaiseIoError(rt, labels, ended);
  }
  if (w.too_many_records) return RaiseIoError(rt, labels, IoCode::kTooManyRecords);
  return IoCode::kOk;
}

IoCode PUT(Runtime& rt, uint16_t unit, const uint8_t* bytes, uint16_t count, uint32_t position,
           const IoLabels& labels) {
  return PutStatement(rt, Statement::kPut, PutKind::kPut, unit, bytes, count, position, labels);
}

IoCode PUTLN(Runtime& rt, uint16_t unit, const uint8_t* bytes, uint16_t count, uint32_t position,
             const IoLabels& labels) {
  return PutStatement(rt, Statement::kPutln, PutKind::kPutln, unit, bytes, count, position, labels);
}

IoCode XPUT(Runtime& rt, uint16_t unit, const uint8_t* bytes, uint16_t count, uint32_t position,
            const IoLabels& labels) {
  return PutStatement(rt, Statement::kXput, PutKind::kXput, unit, bytes, count, position, labels);
}

CountedText ItemText(Runtime& rt, const ItemDescriptor& item) {
  const bool length_word = HasLengthWord(item.type);
  uint16_t size = item.size;
  const uint8_t* chars = nullptr;
  uint16_t stored_length = 0;
  if ((item.type & kTypeVmAddress) != 0) {
    // With the length word the mapping starts at the word, two bytes before the text.
    const uint32_t offset = item.vm_address & kVmOffsetMask;
    const bool mapped_word = length_word && offset >= 2;
    const uint16_t extra = mapped_word ? 2 : 0;
    const VmAddress start = item.vm_address - extra;
    // Memory needs no pages: there only the count bits of one request limit the text.
    const uint16_t room =
        start < kMemoryFormLimit ? kVmCountMask : MappableBytes(start & kVmOffsetMask);
    if (static_cast<uint32_t>(size) + extra > room) size = static_cast<uint16_t>(room - extra);
    if (size + extra == 0) return CountedText{};
    const uint8_t* mapped = VMREF(rt, start, static_cast<VmRequest>(size + extra));
    if (mapped_word) stored_length = LoadWord(mapped);
    chars = mapped + extra;
  } else {
    if (item.address == nullptr) return CountedText{};
    chars = item.address;
    if (length_word) stored_length = LoadWord(item.address - 2);
  }
  return CountedText{chars, TextLength(item.type, chars, size, stored_length)};
}

}  // namespace runtime
