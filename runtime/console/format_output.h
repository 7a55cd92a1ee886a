// Formatted output: WRITE walks a format in the run-time's format language over an item list;
// PUT, PUTLN and XPUT write a run of bytes to a unit; ItemText locates the text an item
// describes.
#pragma once

#include <cstdint>

#include "runtime/console/format_output_state.h"
#include "runtime/statement.h"
#include "runtime/types.h"

namespace runtime {

struct Runtime;

// WRITE to the unit or internal variable described by unit (a C, S or Z item is an internal
// write; otherwise its value is the unit number). position goes to PUT with the first piece of
// output of a unit write (0: no positioning). An internal target is a variable of the program's
// own data; I takes items of at most 255 bytes and I and Z fields are at most 624 wide (code 14
// beyond). The format language is described in README.md beside this file.
IoCode WRITE(Runtime& rt, const ItemDescriptor& unit, CountedText format, const ItemList& items,
             uint32_t position = 0, const IoLabels& labels = kDefaultLabels);

// PUT, PUTLN (the bytes, then CR LF) and XPUT (a device first switched to raw mode) write count
// bytes to the unit; position n >= 1 starts at record n of a file. Output to a file goes through
// the page cache; a start at 2^25 or an end beyond it is code 8, with nothing written.
IoCode PUT(Runtime& rt, uint16_t unit, const uint8_t* bytes, uint16_t count, uint32_t position = 0,
           const IoLabels& labels = kDefaultLabels);
IoCode PUTLN(Runtime& rt, uint16_t unit, const uint8_t* bytes, uint16_t count,
             uint32_t position = 0, const IoLabels& labels = kDefaultLabels);
IoCode XPUT(Runtime& rt, uint16_t unit, const uint8_t* bytes, uint16_t count, uint32_t position = 0,
            const IoLabels& labels = kDefaultLabels);

// The text an item describes: bit 7 of its type byte marks a VmAddress (mapped through VMREF),
// bit 4 a length word (the text's length, never beyond the size). The pointer stays valid until the
// next VMREF; a paged text is cut to the bytes one access can map (in-page offset + 2 + size at
// most 1024), a text in memory (the memory form) to 4,095 bytes with its length word.
CountedText ItemText(Runtime& rt, const ItemDescriptor& item);

}  // namespace runtime
