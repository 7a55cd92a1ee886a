// File units 0-127 over DOS handles: OPEN, CLOSE, the unit lookup every I/O statement makes, the
// handle records that identify shared files, and the name pool of the files opened.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/files/units_state.h"
#include "runtime/statement.h"
#include "runtime/types.h"

namespace runtime {

struct FileRuntime;

enum class OpenType : uint8_t {
  kExisting = 0,
  kCreateNew = 1,
  kCreate = 2,
  kExistingOrCreate = 3,
  kTemporary = 4,
};

// OPEN: binds unit to the file name (zero-ended). access is the DOS access mode with its sharing
// bits; open_type 0-4 (any other value acts as 3).
IoCode OPEN(FileRuntime& rt, uint16_t unit, const char* name, uint8_t access, uint16_t record_length,
            uint8_t open_type, const IoLabels& labels = kDefaultLabels);

// CLOSE: releases unit; a non-zero del deletes the file once its last unit is closed.
IoCode CLOSE(FileRuntime& rt, uint16_t unit, uint16_t del, const IoLabels& labels = kDefaultLabels);

enum class ConsoleDefault : uint8_t { kNone, kStandardInput, kStandardOutput };

struct UnitLookup {
  uint8_t handle = kUnitNotOpen;
  uint8_t access_block = 0;
  HandleAddress handle_address = 0;  // handle x 2^25
  bool device = false;
  bool console_default = false;  // unit 0 not opened, standing for a standard handle
};

// Finds the unit's handle. Returns kBadFileNumber or kFileNotOpen without raising: the statement
// raises after its clean-up. The status variables are the statement's to clear (ClearStatus,
// its first step).
IoCode LookUpUnit(FileRuntime& rt, uint16_t unit, ConsoleDefault console_default,
                  UnitLookup* out);

// Where output of count bytes to a file unit goes (*start), the positions made ready for it.
// position n >= 1 first sets the unit's block to record n. The output goes on at the block's
// position when a record number or a GET placed it (never for the console default), else at the
// handle's write position; output that is not placed by a record number makes its start the
// file's recorded size, the handle's write position and (but for the console default) the
// block's position. Returns the codes of the record positioning, or kPositionBeyondLimit when
// the output would not end within 2^25; nothing else is changed then.
IoCode BeginFileOutput(FileRuntime& rt, const UnitLookup& unit, uint32_t position, uint32_t count,
                       uint32_t* start);
// After that output: GET's mark is cleared, the block's position (but for the console default)
// and the handle's write position (unless a record number placed it) move on by count.
void EndFileOutput(FileRuntime& rt, const UnitLookup& unit, uint32_t count);

// Position := (record - 1) x record length; kRecordLengthNotSet, or kPositionBeyondLimit when the
// product overflows or reaches 2^25. Does not raise.
IoCode SetRecordPosition(FileRuntime& rt, uint8_t access_block, uint32_t record);

// The device-information byte of the unit's handle, 0 for a unit that is not open (unit 0 gives
// standard input's). Touches no status variable.
uint32_t UnitDeviceInfo(FileRuntime& rt, uint16_t unit);

// Whether two handle records stand for one file or device: equal identities and information
// words, the run-time's own flag bits left out.
bool SameFile(const HandleRecord& a, const HandleRecord& b);

// The recorded size of the unit's file: its size at OPEN, raised by every paged access beyond it
// (so a reader that wants the file's own size takes it before reading). 0 for a unit that is not
// open. Touches no status variable.
uint32_t UnitRecordedSize(const FileRuntime& rt, uint16_t unit);

// Sets up the records of DOS handles 0-4 once; a standard handle on a file writes on from the
// handle's file pointer.
void InitStandardHandles(FileRuntime& rt);

// ExitChainB's hook: closes handles 5-19, deletes temporary files, marks all units closed.
void CloseAllFiles(FileRuntime& rt);

}  // namespace runtime
