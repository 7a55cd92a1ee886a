// State of the snapshot writer: where snapshots go and what was last written.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct SnapshotState {
  // Where snapshots go (TORV_SNAPSHOT); empty: none are written.
  std::string directory;
  uint32_t next_number = 1;  // the next file is NNNNNN.png with this number
  // The screen generation last looked at: a wait takes a snapshot only after a change.
  uint64_t seen_generation = 0;
  // A snapshot could not be written: reported once, no further ones are tried.
  bool failed = false;
};

}  // namespace platform
