// Hexadecimal forms of values for failure messages: "have 0x1C0D, want 0x011B".
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace torv_test {

// A 16-bit word as 0x1C0D.
inline std::string Hex(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

// A value of any width without leading zeros: 0x5A, 0x1234567.
inline std::string HexValue(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

// Words as "0x1C0D 0x011B ".
inline std::string HexList(const std::vector<uint16_t>& values) {
  std::string text;
  for (uint16_t v : values) text += Hex(v) + " ";
  return text;
}

// Bytes as "1C 0D ".
inline std::string HexBytes(const std::string& bytes) {
  std::string text;
  char item[4];
  for (unsigned char c : bytes) {
    std::snprintf(item, sizeof item, "%02X ", c);
    text += item;
  }
  return text;
}

}  // namespace torv_test
