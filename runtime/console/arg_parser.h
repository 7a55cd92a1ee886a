// The command-line argument parser: the ArgumentTable format, a compile-time builder for it,
// ParseArguments (command tail -> the program's variables) and ShowArgumentHelp (the usage
// screen). The table format is described with a worked example in README.md beside this file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "runtime/console/startup_state.h"
#include "runtime/types.h"

namespace runtime {

struct Runtime;

// An ArgumentTable: the packed, little-endian byte sequence of the program name (bit 7 on its
// last character), the entry count (0-127) and the entries. The bytes belong to the program's
// data; the parser sets the given flag (bit 7 of an entry's storage byte) in them, so they must be
// writable. Reading never goes past length bytes, whatever the bytes say.
struct ArgumentTable {
  uint8_t* bytes = nullptr;
  uint16_t length = 0;
};

inline constexpr uint8_t kNameEnd = 0x80;        // on the last character of a name
inline constexpr uint8_t kGivenFlag = 0x80;      // in the storage byte: the argument has a value
inline constexpr uint8_t kStorageMask = 0x7F;
inline constexpr uint8_t kStorageFar = 0;        // offset word and segment word: real memory
inline constexpr uint8_t kStorageData = 1;       // offset into the program's data segment
inline constexpr uint8_t kStorageFrameFirst = 2; // 2-127: signed offset from the caller's frame
inline constexpr uint8_t kMaxArgumentEntries = 127;

// Where the variables of storage 1 and 2-127 live. The data segment is the program's own data
// record (offset 0 is its first byte); the frame is the area of the routine that called StartUp,
// frame_bytes long, whose frame pointer lies frame_pointer bytes above its start, so that a
// signed offset o names the byte at frame + frame_pointer + o. A variable (with its length word)
// that does not lie wholly inside its area is not stored: its value is scanned, its flag set.
struct ArgumentMemory {
  uint8_t* data = nullptr;
  uint32_t data_bytes = 0;
  uint8_t* frame = nullptr;
  uint32_t frame_bytes = 0;
  uint32_t frame_pointer = 0;
};

// The parser's failures, each with its message (argument_error_text below).
enum class ArgumentError : uint8_t {
  kNone,
  kMustBeByName,       // "Argument following BY_NAME must be BY_NAME."
  kNameNotFound,       // "Argument Name not found: " and the name as typed
  kUnterminated,       // "Last Character literal is unterminated."
  kAlreadyGiven,       // "Argument or Alias already given: " and the name as typed
  kNonNumeric,         // "Non-numeric value given for integer argument."
  kOutOfRange,         // "Numeric value exceeds range for variable."
  kNotBoolean,         // "Value given is not Boolean."
};

// The message of an error, without any name (empty for kNone).
const char* ArgumentErrorText(ArgumentError error);

struct ArgumentFailure {
  ArgumentError error = ArgumentError::kNone;
  // The name as typed, for kNameNotFound and kAlreadyGiven: it points into the tail.
  const uint8_t* name = nullptr;
  uint16_t name_length = 0;
};

// Walks tail (length bytes, at most 127 are looked at) once over table, storing every value in its
// variable and setting its given flag. Rewrites the tail in place where it compacts literals.
// Returns the first failure; values stored before it stay. Never ends the program.
ArgumentFailure ScanArguments(Runtime& rt, ArgumentTable table, uint8_t* tail, uint16_t length,
                              const ArgumentMemory& memory);

// ScanArguments, ending the program through FailStartUp on a failure (message on standard
// output, no line end, exit code 1).
void ParseArguments(Runtime& rt, ArgumentTable table, uint8_t* tail, uint16_t length,
                    const ArgumentMemory& memory);

// The usage screen of table on standard output, each line written once complete and ended with
// LF CR; ends the program with exit code 1.
[[noreturn]] void ShowArgumentHelp(Runtime& rt, ArgumentTable table);

// ---------------------------------------------------------------------------------------------
// Building a table at compile time from a readable declaration.
//
//   constexpr std::array kArgs{
//       DataArgument("PFNAME", offsetof(State, PFNAME), TypeCode::kZeroEnded, 66),
//       DataArgument("W|WIDTH", offsetof(State, WIDTH), TypeCode::kUnsigned, 2),
//   };
//   constexpr auto kTable = BuildArgumentTable<ArgumentTableBytes("PROG", kArgs)>("PROG", kArgs);
//
// Names are separated by "|"; all are equal for lookup, and the usage screen shows the type on
// the line of the last. ArgumentDeclarationsValid checks what the format requires.

struct ArgumentDeclaration {
  const char* names = "";
  uint8_t storage = kStorageData;
  uint16_t offset = 0;   // storage 2-127: the signed offset as its 16-bit pattern
  uint16_t segment = 0;  // storage 0 only
  uint8_t type = 0;      // type code, with kTypeLengthWord for a length word
  uint16_t size = 0;
};

constexpr uint8_t ArgumentTypeByte(TypeCode code, bool length_word) {
  return static_cast<uint8_t>(static_cast<uint8_t>(code) | (length_word ? kTypeLengthWord : 0));
}

constexpr ArgumentDeclaration DataArgument(const char* names, size_t offset, TypeCode code,
                                           uint16_t size, bool length_word = false) {
  return ArgumentDeclaration{
      names, kStorageData, static_cast<uint16_t>(offset), 0,
      ArgumentTypeByte(code, length_word),
      size};
}

constexpr ArgumentDeclaration FrameArgument(const char* names, int16_t offset, TypeCode code,
                                            uint16_t size, bool length_word = false) {
  return ArgumentDeclaration{
      names, kStorageFrameFirst, static_cast<uint16_t>(offset), 0,
      ArgumentTypeByte(code, length_word),
      size};
}

constexpr ArgumentDeclaration FarArgument(const char* names, uint16_t segment, uint16_t offset,
                                          TypeCode code, uint16_t size, bool length_word = false) {
  return ArgumentDeclaration{
      names, kStorageFar, offset, segment,
      ArgumentTypeByte(code, length_word),
      size};
}

namespace table_builder {

constexpr uint16_t TextLength(const char* text) {
  uint16_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

constexpr uint16_t NameCount(const char* names) {
  uint16_t count = 1;
  for (uint16_t i = 0; names[i] != 0; ++i) {
    if (names[i] == '|') ++count;
  }
  return count;
}

constexpr bool NamesValid(const char* names) {
  uint16_t run = 0;
  for (uint16_t i = 0;; ++i) {
    const char c = names[i];
    if (c == '|' || c == 0) {
      if (run == 0) return false;
      if (c == 0) return true;
      run = 0;
    } else {
      if (static_cast<unsigned char>(c) >= 0x80 || (c >= 'a' && c <= 'z')) return false;
      ++run;
    }
  }
}

}  // namespace table_builder

template <size_t kCount>
constexpr bool ArgumentDeclarationsValid(const char* program,
                                         const std::array<ArgumentDeclaration, kCount>& entries) {
  if (kCount > kMaxArgumentEntries || table_builder::TextLength(program) == 0) return false;
  for (const ArgumentDeclaration& entry : entries) {
    if (!table_builder::NamesValid(entry.names) || table_builder::NameCount(entry.names) > 255 ||
        entry.storage > kStorageMask) {
      return false;
    }
  }
  return true;
}

template <size_t kCount>
constexpr uint16_t ArgumentTableBytes(const char* program,
                                      const std::array<ArgumentDeclaration, kCount>& entries) {
  uint32_t bytes = table_builder::TextLength(program) + 1u;
  for (const ArgumentDeclaration& entry : entries) {
    const uint16_t names = table_builder::TextLength(entry.names);
    const uint16_t separators = static_cast<uint16_t>(table_builder::NameCount(entry.names) - 1);
    bytes += 1u + (names - separators) + 1u + 2u + (entry.storage == kStorageFar ? 2u : 0u) + 1u +
             2u;
  }
  return static_cast<uint16_t>(bytes);
}

template <uint16_t kBytes, size_t kCount>
constexpr std::array<uint8_t, kBytes> BuildArgumentTable(
    const char* program, const std::array<ArgumentDeclaration, kCount>& entries) {
  std::array<uint8_t, kBytes> out{};
  uint16_t at = 0;
  const auto put = [&](uint8_t byte) {
    if (at < kBytes) out[at] = byte;
    ++at;
  };
  const auto put_word = [&](uint16_t word) {
    put(static_cast<uint8_t>(word));
    put(static_cast<uint8_t>(word >> 8));
  };
  for (uint16_t i = 0; program[i] != 0; ++i) {
    put(static_cast<uint8_t>(program[i] | (program[i + 1] == 0 ? kNameEnd : 0)));
  }
  put(static_cast<uint8_t>(kCount));
  for (const ArgumentDeclaration& entry : entries) {
    put(static_cast<uint8_t>(table_builder::NameCount(entry.names)));
    for (uint16_t i = 0; entry.names[i] != 0; ++i) {
      if (entry.names[i] == '|') continue;
      const char next = entry.names[i + 1];
      put(static_cast<uint8_t>(entry.names[i] | (next == '|' || next == 0 ? kNameEnd : 0)));
    }
    put(entry.storage);
    put_word(entry.offset);
    if (entry.storage == kStorageFar) put_word(entry.segment);
    put(entry.type);
    put_word(entry.size);
  }
  return out;
}

}  // namespace runtime
