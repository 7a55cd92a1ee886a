// Directory search: FNAME1 starts a search for the entries that match a wildcard pattern in one of
// four search blocks, FNAME2 steps to the block's next match. Each match is reported as a name,
// with the pattern's directory in front when asked, and a kind.
#pragma once

#include <array>
#include <cstdint>

#include "platform/dos_search.h"
#include "runtime/files/io_error.h"
#include "runtime/types.h"

namespace runtime {

struct Runtime;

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

// Kind word of a match.
enum class EntryKind : uint16_t { kFile = 0, kSystemFile = 1, kDirectory = 2 };

// FNAME1: block (taken mod 4); result receives the match (prefix when with_path is non-zero, then
// kResultNameBytes bytes) and must hold prefix length + 14 bytes; kind the EntryKind value. The
// three Booleans take only the DOS bit of their attribute (system 4, hidden 2, directory 16).
// Code -1 (end label) when nothing matches, 17 (error label) for a pattern over 78 characters or
// any other failure of the search. The status variable is written only on failure.
IoCode FNAME1(Runtime& rt, uint16_t block, char* result, uint16_t* kind, CountedText pattern,
              uint16_t include_system, uint16_t include_hidden, uint16_t include_directories,
              uint8_t with_path, const IoLabels& labels = kDefaultLabels);

// FNAME2: the next match of the block's search, reported as by FNAME1 with the prefix FNAME1
// saved. A block that never had an FNAME1 has no more matches (code -1, no DOS call).
IoCode FNAME2(Runtime& rt, uint16_t block, char* result, uint16_t* kind, uint8_t with_path,
              const IoLabels& labels = kDefaultLabels);

}  // namespace runtime
