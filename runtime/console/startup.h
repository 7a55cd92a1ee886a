// Start-up and controlled stop: StartUp, FailStartUp, STOP, FormatDecimal.
#pragma once

#include <cstdint>

#include "runtime/console/arg_parser.h"
#include "runtime/console/startup_state.h"
#include "runtime/types.h"

namespace runtime {

struct Runtime;

// Checks the DOS version, remembers the program segment prefix, copies the command tail, then
// shows the usage screen (a tail of two characters whose second is "?") or parses the tail over
// table into the variables memory locates. Returns only when the command line was accepted;
// every failure ends the program with exit code 1.
void StartUp(Runtime& rt, ArgumentTable table, const ArgumentMemory& memory);

// Writes message (up to its zero byte), then name_length bytes of name when given, to standard
// output with the display-string service (which stops at a "$" and adds no line end), and ends
// the program with exit code 1. The name is cut where the message buffer ends.
[[noreturn]] void FailStartUp(Runtime& rt, const char* message, const uint8_t* name = nullptr,
                              uint16_t name_length = 0);

// Ends the program with value, described like an output item: address (or vm_address when bit 7
// of the type byte is set), type byte (type code, bit 4 length word) and size. A text (types C, S,
// Z) goes to DOS handle 2 with CR LF, exit code 0; anything else is an integer (its 16-bit word,
// or its low byte when size is below 2) written as the 24-byte line "Return code " + ten places
// + CR LF, exit code its low byte. Runs no exit chain.
[[noreturn]] void STOP(Runtime& rt, const ItemDescriptor& value);

// STOP with a constant text of the program (type C, its length as size). STOP only reads it.
template <uint16_t N>
[[noreturn]] void STOP(Runtime& rt, const char (&text)[N]) {
  ItemDescriptor item;
  item.address = const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(text));
  item.type = static_cast<uint8_t>(TypeCode::kCharacter);
  item.size = static_cast<uint16_t>(N - 1);
  STOP(rt, item);
}

// Writes value in decimal right-aligned into the width bytes of field and fills the positions to
// its left with fill; when the digits do not fit, the whole field becomes "*".
void FormatDecimal(uint16_t value, uint8_t* field, uint16_t width, uint8_t fill);

}  // namespace runtime
