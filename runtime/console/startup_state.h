// Start-up's record: the program segment prefix, the copy of the command tail and FailStartUp's
// message.
#pragma once

#include <array>
#include <cstdint>

namespace runtime {

// The longest command tail: its length byte holds 0-127.
inline constexpr uint16_t kMaxTailBytes = 127;

// The longest start-up message with a name copied in: the longest parser text (45 characters),
// a whole command tail as the name, and the "$".
inline constexpr uint16_t kStartupMessageBytes = 48 + kMaxTailBytes + 1;

struct StartupState {
  uint16_t psp_segment = 0;
  // The run-time's copy of the command tail (the parser rewrites it where it compacts literals).
  std::array<uint8_t, kMaxTailBytes> tail{};
  uint8_t tail_length = 0;
  // FailStartUp's message, ended by "$" for the display-string service.
  std::array<uint8_t, kStartupMessageBytes> message{};
};

}  // namespace runtime
