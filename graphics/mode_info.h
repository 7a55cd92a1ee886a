// Reading and writing fields of the mode information block kept in ScreenState (offsets in
// platform/pc/vesa_bios.h, mode_info). Words are little-endian, as the BIOS fills them.
#pragma once

#include <cstdint>

#include "graphics/screen_state.h"
#include "platform/pc/vesa_bios.h"

namespace graphics {

inline uint8_t ModeByte(const ScreenState& s, uint16_t offset) { return s.mode_info[offset]; }

// The little-endian word at offset in a block the BIOS filled (mode or controller information).
inline uint16_t BlockWord(const uint8_t* block, uint16_t offset) {
  return static_cast<uint16_t>(block[offset] | block[offset + 1] << 8);
}

inline uint16_t ModeWord(const ScreenState& s, uint16_t offset) {
  return BlockWord(s.mode_info.data(), offset);
}

inline void SetModeByte(ScreenState& s, uint16_t offset, uint8_t value) {
  s.mode_info[offset] = value;
}

inline void SetModeWord(ScreenState& s, uint16_t offset, uint16_t value) {
  s.mode_info[offset] = static_cast<uint8_t>(value);
  s.mode_info[offset + 1] = static_cast<uint8_t>(value >> 8);
}

inline constexpr uint8_t kGraphicsModeBit = 0x10;  // ModeAttributes bit 4

inline bool IsGraphicsMode(const ScreenState& s) {
  return (ModeByte(s, platform::mode_info::kModeAttributes) & kGraphicsModeBit) != 0;
}

}  // namespace graphics
