#include "platform/pc/dos_process.h"

#include <cstring>

#include "platform/pc/dos_files.h"
#include "platform/pc/machine.h"
#include "platform/pc/real_memory.h"

namespace platform {

// With more than 126 characters, *tail still receives the whole text (for the host's report).
bool BuildCommandTail(const std::vector<std::string>& args, std::string* tail) {
  std::string built;
  for (const std::string& arg : args) {
    built += ' ';
    built += arg;
  }
  *tail = built;
  return built.size() <= kMaxCommandTail;
}

void InitDosProcess(Machine& pc) {
  pc.process.version = pc.config.dos_version;
  pc.process.psp_segment = kPspSegment;
  // INT 20h at the start of the prefix, as DOS lays it out.
  WriteRealByte(pc, kPspSegment, 0x00, 0xCD);
  WriteRealByte(pc, kPspSegment, 0x01, 0x20);
  const std::string& tail = pc.config.command_tail;
  const uint8_t length =
      static_cast<uint8_t>(tail.size() > kMaxCommandTail ? kMaxCommandTail : tail.size());
  WriteRealByte(pc, kPspSegment, kCommandTailOffset, length);
  CopyToReal(pc, kPspSegment, kCommandTailOffset + 1, tail.data(), length);
  WriteRealByte(pc, kPspSegment, static_cast<uint16_t>(kCommandTailOffset + 1 + length), '\r');
}

// INT 21h AH=30h: get DOS version.
DosVersion GetDosVersion(Machine& pc) { return pc.process.version; }

// INT 21h AH=62h: get program segment prefix address.
uint16_t GetPspSegment(Machine& pc) { return pc.process.psp_segment; }

// INT 21h AH=09h: display string up to "$" on standard output.
void DisplayString(Machine& pc, const uint8_t* text) {
  const void* end = std::memchr(text, '$', 0xFFFF);
  const uint16_t length =
      end ? static_cast<uint16_t>(static_cast<const uint8_t*>(end) - text) : 0xFFFF;
  uint16_t written = 0;
  WriteHandle(pc, 1, text, length, &written);
}

// INT 21h AH=4Ch: terminate with exit code.
void Terminate(Machine& pc, uint8_t exit_code) {
  if (pc.end_process != nullptr) pc.end_process(pc, exit_code);
  throw ProgramExit{exit_code};
}

}  // namespace platform
