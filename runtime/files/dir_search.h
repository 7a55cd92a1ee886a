// Directory search: FNAME1 starts a search for the entries that match a wildcard pattern in one of
// four search blocks, FNAME2 steps to the block's next match. Each match is reported as a name,
// with the pattern's directory in front when asked, and a kind.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/files/dir_search_state.h"
#include "runtime/statement.h"
#include "runtime/types.h"

namespace runtime {

struct FileRuntime;

// Kind word of a match.
enum class EntryKind : uint16_t { kFile = 0, kSystemFile = 1, kDirectory = 2 };

// FNAME1: block (taken mod 4); result receives the match (prefix when with_path is non-zero, then
// kResultNameBytes bytes) and must hold prefix length + 14 bytes; kind the EntryKind value. The
// three Booleans take only the DOS bit of their attribute (system 4, hidden 2, directory 16).
// Code -1 (end label) when nothing matches, 17 (error label) for a pattern over 78 characters or
// any other failure of the search. The status variable is written only on failure.
IoCode FNAME1(FileRuntime& rt, uint16_t block, char* result, uint16_t* kind, CountedText pattern,
              uint16_t include_system, uint16_t include_hidden, uint16_t include_directories,
              uint8_t with_path, const IoLabels& labels = kDefaultLabels);

// FNAME2: the next match of the block's search, reported as by FNAME1 with the prefix FNAME1
// saved. A block that never had an FNAME1 has no more matches (code -1, no DOS call).
IoCode FNAME2(FileRuntime& rt, uint16_t block, char* result, uint16_t* kind, uint8_t with_path,
              const IoLabels& labels = kDefaultLabels);

}  // namespace runtime
