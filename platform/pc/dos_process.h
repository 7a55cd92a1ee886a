// DOS process services of the emulated PC (INT 21h): version, program segment prefix, display
// string, terminate with an exit code.
#pragma once

#include <cstdint>

namespace platform {

struct Machine;

// Thrown by Terminate and by nothing else when the machine has no end_process (in-process tests):
// it unwinds to the catcher, whose machine, destroyed, gives the host back what it changed.
struct ProgramExit {
  uint8_t code = 0;
};

struct DosVersion {
  uint8_t major = 0;
  uint8_t minor = 0;
};

// Where the emulated DOS loads the program segment prefix; the command tail is at offset 80h: a
// length byte, the characters and a carriage return.
inline constexpr uint16_t kPspSegment = 0x0800;
inline constexpr uint16_t kCommandTailOffset = 0x80;
// The longest command tail DOS passes: 126 characters and the carriage return.
inline constexpr uint16_t kMaxCommandTail = 126;

DosVersion GetDosVersion(Machine& pc);
uint16_t GetPspSegment(Machine& pc);
// Writes text up to (not including) the first "$" to standard output.
void DisplayString(Machine& pc, const uint8_t* text);
[[noreturn]] void Terminate(Machine& pc, uint8_t exit_code);

}  // namespace platform
