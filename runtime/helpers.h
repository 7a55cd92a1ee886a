// The small helpers the whole run-time shares: the upper case of an ASCII letter, and the
// two's-complement negation of a little-endian integer of any width.
#pragma once

#include <cstdint>

namespace runtime {

// 'a'-'z' become 'A'-'Z'; every other byte stays as it is.
constexpr uint8_t Upper(uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - ('a' - 'A')) : c;
}

// Negates the count-byte little-endian integer in place (complement, then add 1 with the carry
// running up through the bytes); the most negative value stays as it is, as it does in hardware.
inline void NegateInteger(uint8_t* bytes, uint16_t count) {
  uint16_t carry = 1;
  for (uint16_t i = 0; i < count; ++i) {
    const uint16_t sum = static_cast<uint16_t>(static_cast<uint8_t>(~bytes[i]) + carry);
    bytes[i] = static_cast<uint8_t>(sum);
    carry = static_cast<uint16_t>(sum >> 8);
  }
}

}  // namespace runtime
