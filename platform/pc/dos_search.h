// DOS directory search of the emulated PC (INT 21h AH=1Ah, 2Fh, 4Eh, 4Fh).
//
// The search record is DOS's 43-byte find-first / find-next data area, which the caller owns:
//   0-20  search state of DOS's own, enough for find next to continue
//   21    attribute byte of the match
//   22    time word, 24 date word (DOS packed forms)
//   26    32-bit size
//   30    13-byte zero-ended 8.3 name, upper case
// Matching follows the 8.3 wildcard rules; entries come sorted by their DOS name, but on drive D:
// (the host's pictures) in the host's order.
#pragma once

#include <cstdint>

#include "platform/pc/dos_errors.h"

namespace platform {

struct Machine;

inline constexpr uint16_t kSearchRecordBytes = 43;
inline constexpr uint16_t kSearchAttributeOffset = 21;
inline constexpr uint16_t kSearchTimeOffset = 22;
inline constexpr uint16_t kSearchDateOffset = 24;
inline constexpr uint16_t kSearchSizeOffset = 26;
inline constexpr uint16_t kSearchNameOffset = 30;

// INT 21h AH=1Ah: the transfer area is kSearchRecordBytes bytes owned by the caller.
void SetTransferArea(Machine& pc, uint8_t* area);
// INT 21h AH=2Fh.
uint8_t* GetTransferArea(Machine& pc);
// INT 21h AH=4Eh: normal files always match; hidden, system and directory entries match when
// their bit is in attributes.
DosError FindFirst(Machine& pc, const char* pattern, uint16_t attributes);
// INT 21h AH=4Fh: continues the search whose record the transfer area holds.
DosError FindNext(Machine& pc);

}  // namespace platform
