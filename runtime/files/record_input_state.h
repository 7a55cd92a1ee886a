// Record input's record: the buffer that takes the rest of an over-long device line.
#pragma once

#include <array>
#include <cstdint>

namespace runtime {

// A line longer than GETLN's variable is read on and dropped in pieces of this many bytes.
inline constexpr uint16_t kDiscardBytes = 40;

struct InputState {
  std::array<uint8_t, kDiscardBytes> discard{};  // the rest of an over-long device line
};

}  // namespace runtime
