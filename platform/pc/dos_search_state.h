// State of the DOS directory search (internal to platform/).
//
// The caller's 43-byte search record carries the search itself; what is kept here is the table
// of directories searched during the run (a record names its directory by number) and, per
// directory, its last listing, so that find next does not read the directory again while it is
// unchanged.
#pragma once

#include <time.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/dos_names.h"
#include "platform/pc/dos_search.h"

namespace platform {

struct SearchEntry {
  std::string host_name;
  std::string dos_name;
  FcbName fcb{};
};

struct SearchDirectory {
  std::string host_path;
  // The listing in DOS order ("." and ".." first in a subdirectory), and the directory's state
  // when it was taken.
  std::vector<SearchEntry> entries;
  uint64_t inode = 0;
  timespec modified{};
  bool listed = false;
};

inline constexpr uint16_t kDefaultTransferAreaBytes = 128;

struct DosSearchState {
  uint8_t* transfer_area = nullptr;
  // The transfer area in force before the program sets one (DOS puts it in the PSP).
  std::array<uint8_t, kDefaultTransferAreaBytes> default_area{};
  // Numbered from 1 in the search records; at most 65535.
  std::vector<SearchDirectory> directories;
};

void InitDosSearch(Machine& pc);

}  // namespace platform
