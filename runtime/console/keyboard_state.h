// The keyboard reader's record: the choice of BIOS services and the escape decoder of redirected
// input.
#pragma once

#include <array>
#include <cstdint>

namespace runtime {

inline constexpr uint16_t kReplayBytes = 16;

// Which BIOS keyboard services PollKey uses; decided at its first call.
enum class KeyServices : uint8_t { kUndecided, kEnhanced, kPlain };

enum class DecoderState : uint8_t { kGround, kEscape, kSs3, kCsi };

// The decoder of redirected input. The replay buffer keeps the bytes of the sequence in progress
// (at most kReplayBytes; later bytes of a longer sequence are decoded but not kept), and after an
// undecodable sequence gives them back one a call.
struct EscapeReader {
  DecoderState state = DecoderState::kGround;
  std::array<uint8_t, kReplayBytes> replay{};
  uint8_t length = 0;     // bytes held
  uint8_t position = 0;   // bytes already given back
  uint8_t param_index = 0;  // 0: the first parameter, 1: the second
};

struct KeyboardState {
  KeyServices services = KeyServices::kUndecided;
  EscapeReader reader;
  // The first and second numeric parameter of the last CSI sequence (16-bit, wrapping).
  std::array<uint16_t, 2> escape_params{};
};

}  // namespace runtime
