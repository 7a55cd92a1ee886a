// Formatted output's record: the work buffer of WRITE.
#pragma once

#include <array>
#include <cstdint>

namespace runtime {

inline constexpr uint16_t kWorkBufferBytes = 880;

struct FormatState {
  // Bytes 0-255: the copy of an I item, an un-doubled literal, the blanks of an A field;
  // bytes 256-879: the output field of I and Z.
  std::array<uint8_t, kWorkBufferBytes> work{};
};

}  // namespace runtime
