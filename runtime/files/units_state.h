// The units' records: the unit table, the access blocks with their free list, the handle records
// that identify shared files, and the name pool of the files opened.
#pragma once

#include <array>
#include <cstdint>

namespace runtime {

inline constexpr uint16_t kUnits = 128;
inline constexpr uint16_t kAccessBlocks = 33;  // block 0 is the default block of unit 0
inline constexpr uint16_t kHandleRecords = 20;
inline constexpr uint16_t kNamePoolBytes = 512;
inline constexpr uint16_t kMaxPoolName = 80;  // a canonical name with its zero byte
inline constexpr uint8_t kUnitNotOpen = 255;

struct UnitEntry {
  uint8_t handle = kUnitNotOpen;
  uint8_t access_block = 0;
};

namespace block_flag {
inline constexpr uint8_t kTemporary = 0x01;   // opened with type 4
inline constexpr uint8_t kMovedByGet = 0x40;  // a GET moved the position; output clears it
inline constexpr uint8_t kFromRecord = 0x80;  // the position was set from a record number
}  // namespace block_flag

struct AccessBlock {
  uint8_t next_free = 0;  // free list link (0 ends the list)
  uint8_t flags = 0;
  uint16_t record_length = 0;
  uint32_t position = 0;
};

// Bits of a handle record's information word.
namespace handle_info {
inline constexpr uint16_t kDevice = 0x0080;        // device-information bit 7
inline constexpr uint16_t kWritten = 0x0040;       // a page of the handle was written back
inline constexpr uint16_t kDeleteAtExit = 0x0020;  // files only
inline constexpr uint16_t kDeviceByteMask = 0x00FF;
}  // namespace handle_info

struct HandleRecord {
  uint32_t identity = 0;
  uint16_t info = 0;  // low byte: device information (bit 6 cleared, then run-time flags);
                      // high byte: the identity's entry index
  uint16_t name_offset = 0;
  uint32_t recorded_size = 0;
  uint32_t write_position = 0;
  // The end of the furthest byte written through the handle: for a standard handle on a file the
  // shell's position at set-up, raised by every paged write and every message written straight to
  // it. Where its file pointer is left at the program's end.
  uint32_t output_end = 0;
  bool has_name = false;  // the name at name_offset belongs to this handle (not the standard ones)
};

// The standard handles 0-4 are set up once and never closed by CLOSE or CloseAllFiles.
inline constexpr uint8_t kStandardHandles = 5;
// Bits of an access block's position that CLOSE sets when it frees the block.
inline constexpr uint32_t kFreedPosition = 0xFFFF0000;

struct UnitState {
  std::array<UnitEntry, kUnits> units{};
  std::array<AccessBlock, kAccessBlocks> blocks{};
  uint8_t free_head = 1;
  std::array<HandleRecord, kHandleRecords> handles{};
  std::array<uint8_t, kNamePoolBytes> name_pool{};
  uint16_t name_pool_used = 0;
  bool standard_handles_set_up = false;
  bool close_all_installed = false;
};

// Sets the free list 1, 2, ... 32 and every unit not open. Inline, so that a program which opens
// nothing does not take the unit statements with it.
inline void InitUnits(UnitState& units) {
  units = UnitState{};
  for (uint8_t b = 1; b < kAccessBlocks; ++b) {
    units.blocks[b].next_free = static_cast<uint8_t>(b + 1 < kAccessBlocks ? b + 1 : 0);
  }
  units.free_head = 1;
  // The default block's position marks the standard handles as not yet set up.
  units.blocks[0].position = kFreedPosition;
}

}  // namespace runtime
