/*
 * Turns a program's command tail into values for its variables, and prints a usage screen from the
 * same packed table. Scanning decodes the table's head, then takes tail tokens one by one: each is
 * paired with an entry, either the next in order or the one found by name, and its variable is
 * located and written according to the entry's type. A flag bit inside the table records which
 * entries have a value, so the table is shared, changing state that outlasts a scan. Literals are
 * compacted inside the tail, so the caller's text changes too. Once a named argument appears,
 * later ones must also be named.
 */
#include "runtime/console/arg_parser.h"

#include "platform/pc/dos_files.h"
#include "platform/pc/dos_process.h"
#include "platform/pc/real_memory.h"
#include "runtime/console/startup.h"
#include "runtime/helpers.h"
#include "runtime/runtime.h"

namespace runtime {

namespace {

// Indexed by the numeric value of ArgumentError, so the order here must follow the enumerators and
// a new error needs its text at the same position. The two texts ending in a blank are followed by
// the name as typed.
constexpr const char* kErrorTexts[] = {
    "",
    "Argument following BY_NAME must be BY_NAME.",
    "Argument Name not found: ",
    "Last Character literal is unterminated.",
    "Argument or Alias already given: ",
    "Non-numeric value given for integer argument.",
    "Numeric value exceeds range for variable.",
    "Value given is not Boolean.",
};

// ---- Reading the table -----------------------------------------------------------------------

// One entry as it stands in the table; offsets are byte positions in the table.
struct Entry {
  uint8_t name_count = 0;
  uint16_t names_at = 0;
  // Kept so that Assign can set the given flag in the table itself; storage below is a copy
  // without that flag.
  uint16_t storage_at = 0;
  uint8_t storage = 0;
  // For frame storage this is a signed 16-bit pattern; Locate casts it back before adding the
  // frame pointer.
  uint16_t offset = 0;
  uint16_t segment = 0;
  uint8_t type = 0;
  uint16_t size = 0;
  uint16_t next = 0;  // the byte after the entry
};

// The end of the name starting at at (the byte after the one with bit 7), or 0 when the table
// ends inside it.
uint16_t NameEnd(ArgumentTable table, uint16_t at) {
  // The position is advanced before returning, so a name that is found ends at 1 or later and 0 is
  // free to mean failure.
  while (at < table.length) {
    if ((table.bytes[at++] & kNameEnd) != 0) return at;
  }
  return 0;
}

// Low byte first: bytes 34h 12h give 1234h. There is no bounds check here, so the caller must
// already know that both bytes lie inside the table.
uint16_t TableWord(ArgumentTable table, uint16_t at) {
  return static_cast<uint16_t>(table.bytes[at] | (table.bytes[at + 1] << 8));
}

// Reads the entry at at; false when the table ends inside it.
bool ReadEntry(ArgumentTable table, uint16_t at, Entry* entry) {
  // On failure the entry may be partly filled, so callers must not use it after false.
  if (at >= table.length) return false;
  entry->name_count = table.bytes[at++];
  entry->names_at = at;
  for (uint8_t n = 0; n < entry->name_count; ++n) {
    at = NameEnd(table, at);
    if (at == 0) return false;
  }
  entry->storage_at = at;
  // The mask removes the given flag, so an entry that already has a value still decodes to the
  // same storage kind. When the names end exactly at the table's end, the stand-by 0 avoids
  // reading past it, and the length test below then fails.
  const uint8_t storage = static_cast<uint8_t>(
      at < table.length ? table.bytes[at] & kStorageMask : 0);
  const uint16_t fixed = storage == kStorageFar ? 8 : 6;  // storage, offset, [segment], type, size
  // This one test covers all the fixed fields read below. The sum is taken in 32 bits because a
  // 16-bit one could wrap near 65535 and pass.
  if (static_cast<uint32_t>(at) + fixed > table.length) return false;
  entry->storage = storage;
  entry->offset = TableWord(table, static_cast<uint16_t>(at + 1));
  at = static_cast<uint16_t>(at + 3);
  entry->segment = 0;
  if (storage == kStorageFar) {
    entry->segment = TableWord(table, at);
    at = static_cast<uint16_t>(at + 2);
  }
  entry->type = table.bytes[at];
  entry->size = TableWord(table, static_cast<uint16_t>(at + 1));
  entry->next = static_cast<uint16_t>(at + 3);
  return true;
}

// The entry count and the position of the first entry; count 0 for a table that ends early.
struct TableHead {
  uint8_t count = 0;
  uint16_t first = 0;
  // Also the position of the count byte; 0 when the table has no usable head.
  uint16_t program_end = 0;
};

TableHead ReadHead(ArgumentTable table) {
  TableHead head;
  if (table.bytes == nullptr) return head;
  head.program_end = NameEnd(table, 0);
  // A program name that ends exactly at the table's end leaves no count byte to read.
  if (head.program_end == 0 || head.program_end >= table.length) {
    head.program_end = 0;
    return head;
  }
  // The limit 127 also serves as a bit mask, so bit 7 of the count byte is ignored: 83h counts as
  // 3 entries.
  head.count = table.bytes[head.program_end] & kMaxArgumentEntries;
  head.first = static_cast<uint16_t>(head.program_end + 1);
  return head;
}

// ---- Where a variable is ---------------------------------------------------------------------

struct Target {
  uint8_t* value = nullptr;        // size bytes; nullptr: store nothing
  uint8_t* length_word = nullptr;  // the two bytes before the value, with bit 4
};

// A pointer to bytes bytes at index first of an area of area_bytes, or nullptr when they do not
// all lie inside it.
uint8_t* InArea(uint8_t* area, uint32_t area_bytes, int64_t first, uint32_t bytes) {
  // The sum is formed in 64 bits, so neither a negative index nor a large size can wrap around
  // into the valid range.
  if (area == nullptr || first < 0 || first + bytes > area_bytes) return nullptr;
  return area + first;
}

// The table's offset names the value, while a length word sits in the two bytes before it, so both
// are checked as one run. With offset 10, size 4 and a length word, the run is 6 bytes from 8 and
// the value starts at 10.
Target Locate(Runtime& rt, const Entry& entry, const ArgumentMemory& memory) {
  const bool length_word = HasLengthWord(entry.type);
  const uint32_t lead = length_word ? 2 : 0;
  const uint32_t bytes = lead + entry.size;
  uint8_t* start = nullptr;
  if (entry.storage == kStorageFar) {
    const int64_t linear =
        static_cast<int64_t>(platform::LinearAddress(entry.segment, entry.offset)) - lead;
    // Real memory holds every run of up to 64 KiB that starts below 1 MiB.
    if (linear >= 0 && linear < 0x100000 && bytes <= 0x10000) {
      start = platform::RealPointer(rt.pc, static_cast<uint32_t>(linear), bytes);
    }
  } else if (entry.storage == kStorageData) {
    start = InArea(memory.data, memory.data_bytes, static_cast<int64_t>(entry.offset) - lead,
                   bytes);
  } else {
    // With the frame pointer at 20, an offset of FFFAh is -6 and gives index 14. Storage kinds 2
    // to 127 all take this path.
    const int64_t first = static_cast<int64_t>(memory.frame_pointer) +
                          static_cast<int16_t>(entry.offset) - static_cast<int64_t>(lead);
    start = InArea(memory.frame, memory.frame_bytes, first, bytes);
  }
  Target target;
  // If no place was found, both pointers stay null; the store functions still check the value, so
  // a bad one is reported even when nothing can be written.
  if (start != nullptr) {
    target.length_word = length_word ? start : nullptr;
    target.value = start + lead;
  }
  return target;
}

void PutLengthWord(const Target& target, uint16_t length) {
  if (target.value == nullptr || target.length_word == nullptr) return;
  target.length_word[0] = static_cast<uint8_t>(length);
  target.length_word[1] = static_cast<uint8_t>(length >> 8);
}

// ---- Storing values --------------------------------------------------------------------------

// The magnitude of the longest integer a tail can hold: 127 digits are below 2^422, 53 bytes.
constexpr uint16_t kMagnitudeBytes = 64;

// All checks come before the first write, so a rejected number leaves the variable as it was.
ArgumentError StoreInteger(const Target& target, const Entry& entry, bool is_signed,
                           const uint8_t* value, uint16_t length) {
  uint16_t i = 0;
  bool negative = false;
  if (is_signed && length > 0 && value[0] == '-') {
    negative = true;
    i = 1;
  }
  // An empty value and a lone minus sign both end here.
  if (i == length) return ArgumentError::kNonNumeric;
  // The digits are checked in a pass of their own, so a value with a stray character is
  // non-numeric however large its digits are.
  for (uint16_t k = i; k < length; ++k) {
    if (value[k] < '0' || value[k] > '9') return ArgumentError::kNonNumeric;
  }

  // The number is built as base-256 digits, lowest first, so its size does not depend on a machine
  // integer. For "300" the low byte goes 3, 30, then 300 = 12Ch, which leaves 2Ch and carries 1
  // into a second byte.
  std::array<uint8_t, kMagnitudeBytes> magnitude{};
  uint16_t used = 1;
  for (; i < length; ++i) {
    uint16_t carry = static_cast<uint16_t>(value[i] - '0');
    for (uint16_t b = 0; b < used; ++b) {
      const uint16_t x = static_cast<uint16_t>(magnitude[b] * 10 + carry);
      magnitude[b] = static_cast<uint8_t>(x);
      carry = static_cast<uint16_t>(x >> 8);
    }
    if (carry != 0) {
      // Tails are cut to 127 bytes, so the scan does not get this far; the test keeps the index
      // inside the array if that limit grows.
      if (used == kMagnitudeBytes) return ArgumentError::kOutOfRange;
      magnitude[used++] = static_cast<uint8_t>(carry);
    }
  }
  uint16_t width = used;
  while (width > 1 && magnitude[width - 1] == 0) --width;
  const bool zero = width == 1 && magnitude[0] == 0;
  // A magnitude whose top bit is set needs one more byte for the sign: 200 is C8h and fits one
  // unsigned byte, but takes two when signed.
  if (is_signed && (magnitude[width - 1] & 0x80) != 0) ++width;
  // The width is at least 1, so a variable of size 0 rejects every number.
  if (width > entry.size) return ArgumentError::kOutOfRange;

  if (target.value != nullptr) {
    // The extra sign byte can make width one more than the array, so reads beyond it give 0.
    const auto byte_at = [&](uint16_t k) -> uint8_t {
      return k < kMagnitudeBytes ? magnitude[k] : 0;
    };
    // "-0" must take the other branch: here its single zero byte would be followed by FFh fill,
    // and a two-byte variable would hold -256.
    if (negative && !zero) {
      for (uint16_t k = 0; k < width; ++k) target.value[k] = byte_at(k);
      NegateInteger(target.value, width);
      // Extends the sign over the rest of the variable: -5 in four bytes is FBh FFh FFh FFh.
      for (uint32_t k = width; k < entry.size; ++k) target.value[k] = 0xFF;
    } else {
      for (uint32_t k = 0; k < entry.size; ++k) {
        target.value[k] = k < width ? byte_at(static_cast<uint16_t>(k)) : 0;
      }
    }
    // For integers the length word holds the bytes the number needs, not the variable's size: 5 in
    // a four-byte variable records 1.
    PutLengthWord(target, width);
  }
  return ArgumentError::kNone;
}

// Only the value is folded, so word must be given in upper case. The whole word has to match: "YE"
// runs out inside the loop, and "YESS" fails the final length test.
bool SameWord(const uint8_t* value, uint16_t length, const char* word) {
  uint16_t i = 0;
  for (; word[i] != 0; ++i) {
    if (i == length || Upper(value[i]) != static_cast<uint8_t>(word[i])) return false;
  }
  return i == length;
}

ArgumentError StoreBoolean(const Target& target, const Entry& entry, const uint8_t* value,
                           uint16_t length) {
  uint8_t fill = 0;
  if (SameWord(value, length, "TRUE") || SameWord(value, length, "YES") ||
      SameWord(value, length, "ON")) {
    fill = 0xFF;
  } else if (!SameWord(value, length, "FALSE") && !SameWord(value, length, "NO") &&
             !SameWord(value, length, "OFF")) {
    // An empty value matches none of the words and ends here as well.
    return ArgumentError::kNotBoolean;
  }
  if (target.value != nullptr) {
    // Every byte of the variable gets the same fill, whatever its size. The length word, if there
    // is one, is not touched.
    for (uint32_t k = 0; k < entry.size; ++k) target.value[k] = fill;
  }
  return ArgumentError::kNone;
}

void StoreText(const Target& target, const Entry& entry, bool zero_ended, const uint8_t* value,
               uint16_t length) {
  if (target.value == nullptr) return;
  // Longer text is cut to the variable's size without an error.
  const uint16_t copied = length < entry.size ? length : entry.size;
  for (uint16_t k = 0; k < copied; ++k) target.value[k] = value[k];
  if (zero_ended) {
    // The zero is written only if there is room: 8 characters in a variable of size 8 fill it and
    // no zero follows.
    if (copied < entry.size) target.value[copied] = 0;
  } else if (target.length_word == nullptr) {
    // Blank padding is for text without a length word. With one, the bytes after the copied text
    // keep their old content, and the word tells where the text ends.
    for (uint32_t k = copied; k < entry.size; ++k) target.value[k] = ' ';
  }
  PutLengthWord(target, copied);
}

// ---- Walking the tail ------------------------------------------------------------------------

bool IsSeparator(uint8_t c) { return c == '\t' || c == ' ' || c == ',' || c == '/' || c == ';'; }
bool IsQuote(uint8_t c) { return c == '"' || c == '\''; }

// The position of a scan: pos is the next tail byte not yet consumed. The table is a copy of
// pointer and length, so flags set through it reach the caller's bytes.
struct Scan {
  ArgumentTable table;
  uint8_t* tail;
  uint16_t length;
  uint16_t pos;
};

// The literal whose opening quote is at scan.pos, compacted in place; scan.pos moves past its
// closing quote.
ArgumentError ScanLiteral(Scan& scan, const uint8_t** value, uint16_t* value_length) {
  const uint8_t quote = scan.tail[scan.pos];
  const uint16_t first = static_cast<uint16_t>(scan.pos + 1);
  uint16_t read = first;
  uint16_t write = first;
  for (;;) {
    // On this failure pos and both outputs are left as they were, so the caller must not use the
    // value.
    if (read >= scan.length) return ArgumentError::kUnterminated;
    const uint8_t c = scan.tail[read];
    if (c == quote) {
      // A doubled quote stands for one quote character: 'it''s' yields the four characters it's.
      // The other kind of quote needs no doubling.
      if (read + 1 < scan.length && scan.tail[read + 1] == quote) {
        scan.tail[write++] = quote;
        read = static_cast<uint16_t>(read + 2);
        continue;
      }
      break;
    }
    // The write position never passes the read position, so compaction cannot overwrite characters
    // still to be read.
    scan.tail[write++] = c;
    ++read;
  }
  scan.pos = static_cast<uint16_t>(read + 1);
  *value = scan.tail + first;
  *value_length = static_cast<uint16_t>(write - first);
  return ArgumentError::kNone;
}

// Gives entry its value: the given flag, then the store of its type.
ArgumentFailure Assign(Runtime& rt, const Scan& scan, const Entry& entry,
                       const ArgumentMemory& memory, const uint8_t* value, uint16_t value_length,
                       const uint8_t* name, uint16_t name_length) {
  ArgumentFailure failure;
  uint8_t& storage_byte = scan.table.bytes[entry.storage_at];
  // The flag belongs to the entry, not to a name, so giving an argument once by its name and once
  // by an alias is caught too.
  if ((storage_byte & kGivenFlag) != 0) {
    failure.error = ArgumentError::kAlreadyGiven;
    failure.name = name;
    failure.name_length = name_length;
    return failure;
  }
  // Set before the value is checked, so it stays set even when the store below fails.
  storage_byte = static_cast<uint8_t>(storage_byte | kGivenFlag);
  const Target target = Locate(rt, entry, memory);
  switch (TypeOf(entry.type)) {
    case TypeCode::kUnsigned:
      failure.error = StoreInteger(target, entry, false, value, value_length);
      break;
    case TypeCode::kSigned:
      failure.error = StoreInteger(target, entry, true, value, value_length);
      break;
    case TypeCode::kBoolean:
      failure.error = StoreBoolean(target, entry, value, value_length);
      break;
    case TypeCode::kCharacter:
      StoreText(target, entry, false, value, value_length);
      break;
    case TypeCode::kZeroEnded:
      StoreText(target, entry, true, value, value_length);
      break;
    // A type code without a store here still consumes its value and counts as given.
    default:
      break;
  }
  return failure;
}

// The first entry holding name (folded to upper case), in table order; false when none does.
bool LookUp(const TableHead& head, ArgumentTable table, const uint8_t* name, uint16_t length,
            Entry* found) {
  uint16_t at = head.first;
  for (uint8_t e = 0; e < head.count; ++e) {
    Entry entry;
    // A broken entry ends the search, because the start of the next one is unknown; entries before
    // it have already been compared.
    if (!ReadEntry(table, at, &entry)) return false;
    uint16_t name_at = entry.names_at;
    for (uint8_t n = 0; n < entry.name_count; ++n) {
      const uint16_t end = NameEnd(table, name_at);
      // ReadEntry has already walked these names, so NameEnd cannot fail here. Comparing whole
      // lengths means abbreviations do not match.
      if (end - name_at == length) {
        // Only the typed name is folded; the table's side just loses its end bit. A table name
        // must therefore be in upper case to be found.
        uint16_t k = 0;
        while (k < length &&
               Upper(name[k]) == (table.bytes[name_at + k] & static_cast<uint8_t>(~kNameEnd))) {
          ++k;
        }
        if (k == length) {
          *found = entry;
          return true;
        }
      }
      name_at = end;
    }
    at = entry.next;
  }
  return false;
}

}  // namespace

const char* ArgumentErrorText(ArgumentError error) {
  return kErrorTexts[static_cast<uint8_t>(error)];
}

ArgumentFailure ScanArguments(Runtime& rt, ArgumentTable table, uint8_t* tail, uint16_t length,
                              const ArgumentMemory& memory) {
  const TableHead head = ReadHead(table);
  Scan scan{table, tail, static_cast<uint16_t>(length > kMaxTailBytes ? kMaxTailBytes : length),
            0};
  // Goes from true to false at the first named argument and never back.
  bool positional = true;
  // The entries still free for positional use. With cursor, it matters only while positional is
  // true.
  uint8_t open = head.count;
  uint16_t cursor = head.first;
  ArgumentFailure failure;

  for (;;) {
    while (scan.pos < scan.length && IsSeparator(scan.tail[scan.pos])) ++scan.pos;
    if (scan.pos >= scan.length) return failure;
    // Once every entry has been filled by position, the rest of the tail is ignored without an
    // error, named arguments included. A table with no entries likewise accepts any tail.
    if (positional && open == 0) return failure;

    const uint16_t start = scan.pos;
    Entry entry;
    if (positional) {
      // A table shorter than its count ends positional assignment like a full one.
      if (!ReadEntry(table, cursor, &entry)) return failure;
      --open;
      // Quotes open a literal here only in positional mode. After a named argument, a token
      // starting with a quote is read as a name and needs its "=".
      if (IsQuote(scan.tail[start])) {
        const uint8_t* value = nullptr;
        uint16_t value_length = 0;
        failure.error = ScanLiteral(scan, &value, &value_length);
        if (failure.error != ArgumentError::kNone) return failure;
        failure = Assign(rt, scan, entry, memory, value, value_length, tail + start,
                         static_cast<uint16_t>(scan.pos - start));
        if (failure.error != ArgumentError::kNone) return failure;
        cursor = entry.next;
        // No separator is needed after a closing quote: 'A'B gives A to one entry and B to the
        // next.
        continue;
      }
    }

    // The token runs to the next separator; its first character is never its "=".
    uint16_t end = static_cast<uint16_t>(start + 1);
    while (end < scan.length && !IsSeparator(scan.tail[end]) && scan.tail[end] != '=') ++end;
    // Without "=" the token is a value, which is allowed only until the first named argument.
    if (end >= scan.length || scan.tail[end] != '=') {
      if (!positional) {
        failure.error = ArgumentError::kMustBeByName;
        return failure;
      }
      scan.pos = end;
      failure = Assign(rt, scan, entry, memory, tail + start, static_cast<uint16_t>(end - start),
                       tail + start, static_cast<uint16_t>(end - start));
      if (failure.error != ArgumentError::kNone) return failure;
      cursor = entry.next;
      continue;
    }

    // A named argument: the positional entry taken above, if any, is given up.
    const uint8_t* name = tail + start;
    const uint16_t name_length = static_cast<uint16_t>(end - start);
    // Success overwrites entry with the one found, so the positional entry read above gets neither
    // flag nor value and can still be given by name.
    if (!LookUp(head, table, name, name_length, &entry)) {
      failure.error = ArgumentError::kNameNotFound;
      failure.name = name;
      failure.name_length = name_length;
      return failure;
    }
    positional = false;
    scan.pos = static_cast<uint16_t>(end + 1);
    const uint8_t* value = tail + scan.pos;
    // Stays 0 when "=" ends the tail. Text variables then become blank or empty, while integer and
    // Boolean ones report an error.
    uint16_t value_length = 0;
    if (scan.pos < scan.length && IsQuote(scan.tail[scan.pos])) {
      failure.error = ScanLiteral(scan, &value, &value_length);
      if (failure.error != ArgumentError::kNone) return failure;
    } else if (scan.pos < scan.length) {
      // The value's first character belongs to it, even a separator.
      const uint16_t first = scan.pos++;
      while (scan.pos < scan.length && !IsSeparator(scan.tail[scan.pos])) ++scan.pos;
      // Later "=" characters stay in the value, so A=B=C gives B=C. A blank right after "=" is
      // kept as well: W= 80 gives " 80", which an integer rejects.
      value_length = static_cast<uint16_t>(scan.pos - first);
    }
    // An "=" that ends the tail gives the empty value, as an empty literal would.
    failure = Assign(rt, scan, entry, memory, value, value_length, name, name_length);
    if (failure.error != ArgumentError::kNone) return failure;
  }
}

void ParseArguments(Runtime& rt, ArgumentTable table, uint8_t* tail, uint16_t length,
                    const ArgumentMemory& memory) {
  const ArgumentFailure failure = ScanArguments(rt, table, tail, length, memory);
  if (failure.error != ArgumentError::kNone) {
    // Errors without a name pass a null pointer and length 0.
    FailStartUp(rt, ArgumentErrorText(failure.error), failure.name, failure.name_length);
  }
}

namespace {

// One line of the usage screen, written to standard output once complete.
struct HelpLine {
  // The longest line: 14 bytes of escapes, "Program: ", 50 characters and LF CR.
  std::array<uint8_t, 80> bytes{};
  uint16_t length = 0;

  // Bytes beyond the buffer are dropped, which would include the line end, so a longer line layout
  // needs a larger array.
  void Put(uint8_t c) {
    if (length < bytes.size()) bytes[length++] = c;
  }
  void Put(const char* text) {
    for (uint16_t i = 0; text[i] != 0; ++i) Put(static_cast<uint8_t>(text[i]));
  }
  // A table name starting at at, cut to limit characters; returns the characters put.
  uint16_t PutName(ArgumentTable table, uint16_t at, uint16_t limit) {
    // Characters past the limit are walked but not put; the count returned lets the caller work
    // out its padding.
    uint16_t put = 0;
    while (at < table.length) {
      const uint8_t c = table.bytes[at++];
      if (put < limit) {
        Put(static_cast<uint8_t>(c & ~kNameEnd));
        ++put;
      }
      if ((c & kNameEnd) != 0) break;
    }
    return put;
  }
  void Write(Runtime& rt) {
    Put('\n');
    Put('\r');
    uint16_t written = 0;
    // INT 21h AH=40h: write to handle 1, standard output.
    platform::WriteHandle(rt.pc, 1, bytes.data(), length, &written);
    // Empties the buffer so that the same object can build the next line.
    length = 0;
  }
};

constexpr uint16_t kNameColumn = 9;
constexpr uint16_t kNameLimit = 30;
// Wider than kNameLimit, so at least two dots separate a name from its type. A name of 5
// characters gets 27 dots, and the type letters line up in one column.
constexpr uint16_t kNameField = 32;
constexpr uint16_t kProgramLimit = 50;

}  // namespace

void ShowArgumentHelp(Runtime& rt, ArgumentTable table) {
  HelpLine line;
  // The colours are chosen before the screen is cleared. The output device has to understand ANSI
  // escapes for this to have any effect.
  line.Put("\x1b[37;44m\x1b[H\x1b[JProgram: ");
  if (table.bytes != nullptr) line.PutName(table, 0, kProgramLimit);
  line.Write(rt);

  const TableHead head = ReadHead(table);
  uint16_t at = head.first;
  for (uint8_t e = 0; e < head.count; ++e) {
    Entry entry;
    // A table that breaks off ends the list early; the lines already written stay and the program
    // still ends below.
    if (!ReadEntry(table, at, &entry)) break;
    uint16_t name_at = entry.names_at;
    for (uint8_t n = 0; n < entry.name_count; ++n) {
      for (uint16_t k = 0; k < kNameColumn; ++k) line.Put(' ');
      const uint16_t shown = line.PutName(table, name_at, kNameLimit);
      // PutName may have cut the name, so the next one is found from the table and not from the
      // characters shown.
      name_at = NameEnd(table, name_at);
      // A name that is not the entry's last gets a line of its own, without dots or type.
      if (n + 1 < entry.name_count) {
        line.Write(rt);
        continue;
      }
      for (uint16_t k = shown; k < kNameField; ++k) line.Put('.');
      line.Put(static_cast<uint8_t>(kTypeLetters[entry.type & kTypeCodeMask]));
      line.Put('(');
      // The size field has room for three digits, so larger sizes show as stars.
      if (entry.size >= 1000) {
        line.Put("***");
      } else {
        // The width matches the number, so no padding appears between the brackets: 66 uses two
        // digits and 0 uses one.
        const uint16_t digits = entry.size >= 100 ? 3 : entry.size >= 10 ? 2 : 1;
        std::array<uint8_t, 3> field{};
        FormatDecimal(entry.size, field.data(), digits, ' ');
        for (uint16_t k = 0; k < digits; ++k) line.Put(field[k]);
      }
      // Marks a variable with a length word: size 10 then shows as (10-).
      if (HasLengthWord(entry.type)) line.Put('-');
      line.Put(')');
      line.Write(rt);
    }
    at = entry.next;
  }
  // INT 21h AH=4Ch: terminate with exit code 1.
  platform::Terminate(rt.pc, 1);
}

}  // namespace runtime
