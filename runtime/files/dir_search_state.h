// The directory search's record: four search blocks, each with its pattern, its prefix and DOS's
// search record.
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc/dos_search.h"

namespace runtime {

inline constexpr uint16_t kSearchBlocks = 4;
inline constexpr uint16_t kMaxPattern = 78;  // characters, without the zero byte
// The name part of a result: the 13-byte zero-ended name of the match and one more byte.
inline constexpr uint16_t kResultNameBytes = 14;
// The largest result text: a prefix of the whole pattern and the name part.
inline constexpr uint16_t kMaxResultBytes = kMaxPattern + kResultNameBytes;

struct SearchBlock {
  uint16_t prefix_length = 0;  // leading characters up to and including the last "\" or ":"
  std::array<char, kMaxPattern + 1> pattern{};
  std::array<uint8_t, platform::kSearchRecordBytes> record{};  // DOS's find-first data area
  bool started = false;  // an FNAME1 has put a search in this block
};

struct SearchState {
  std::array<SearchBlock, kSearchBlocks> blocks{};
  uint8_t current_block = 0;
};

}  // namespace runtime
