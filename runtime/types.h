// Types shared by the whole run-time: the type byte of arguments, output items and STOP, the
// item descriptor, counted texts and the paged view's address forms.
#pragma once

#include <cstdint>

namespace runtime {

// Type codes (bits 0-3 of a type byte); the letters are "UCBFXRA-IS-DYZ--" indexed by code.
enum class TypeCode : uint8_t {
  kUnsigned = 0,   // U
  kCharacter = 1,  // C: blank-padded character field
  kBoolean = 2,    // B
  kF = 3,
  kX = 4,
  kR = 5,
  kA = 6,
  kCode7 = 7,
  kSigned = 8,     // I
  kS = 9,          // S: a character type for output
  kCode10 = 10,
  kD = 11,
  kY = 12,
  kZeroEnded = 13, // Z: ended by a zero byte
  kCode14 = 14,
  kCode15 = 15,
};

inline constexpr char kTypeLetters[] = "UCBFXRA-IS-DYZ--";
inline constexpr uint8_t kTypeCodeMask = 0x0F;
inline constexpr uint8_t kTypeLengthWord = 0x10;  // the 16-bit word before the value is its length
inline constexpr uint8_t kTypeVmAddress = 0x80;   // STOP and ItemText: the address is a VmAddress

constexpr TypeCode TypeOf(uint8_t type_byte) {
  return static_cast<TypeCode>(type_byte & kTypeCodeMask);
}
constexpr bool IsCharacterType(uint8_t type_byte) {
  const TypeCode code = TypeOf(type_byte);
  return code == TypeCode::kCharacter || code == TypeCode::kS || code == TypeCode::kZeroEnded;
}
constexpr bool HasLengthWord(uint8_t type_byte) { return (type_byte & kTypeLengthWord) != 0; }

// VmAddress: unit number in bits 25-31, byte offset in bits 0-24. HandleAddress: the same with a
// DOS handle in bits 25-31. An address whose upper 16 bits are below 16 is conventional memory.
using VmAddress = uint32_t;
using HandleAddress = uint32_t;
inline constexpr uint32_t kVmOffsetMask = 0x01FFFFFF;
inline constexpr uint32_t kVmLimit = 0x02000000;  // 2^25: the first offset the view cannot reach
inline constexpr unsigned kVmUnitShift = 25;

constexpr VmAddress MakeVmAddress(uint8_t unit, uint32_t offset) {
  return (static_cast<uint32_t>(unit) << kVmUnitShift) | (offset & kVmOffsetMask);
}

// The description of one output item (also GET's variable and STOP's value). The elements follow
// each other size bytes apart, or size + 2 with the length word (each element then has its own
// length word in the two bytes before it).
struct ItemDescriptor {
  // The first element, when address_kind is below 0xC0: the program's own data, or real memory
  // through a pointer the platform handed out.
  uint8_t* address = nullptr;
  // The first element, when address_kind is 0xC0 or above; reached through VMREF.
  VmAddress vm_address = 0;
  uint8_t address_kind = 6;
  uint8_t type = 0;
  uint16_t size = 0;
  uint16_t count = 1;
};

inline constexpr uint8_t kAddressKindVm = 0xC0;

constexpr bool IsVmItem(const ItemDescriptor& item) { return item.address_kind >= kAddressKindVm; }

// An item count and its descriptors.
struct ItemList {
  uint16_t count = 0;
  const ItemDescriptor* items = nullptr;
};

// A counted text: characters and their 16-bit length (the length word stored before them).
struct CountedText {
  const uint8_t* chars = nullptr;
  uint16_t length = 0;
};

// A counted text from a string literal, without its terminating zero.
template <uint16_t N>
inline CountedText Counted(const char (&text)[N]) {
  return CountedText{reinterpret_cast<const uint8_t*>(text), static_cast<uint16_t>(N - 1)};
}

}  // namespace runtime
