#include "runtime/console/startup.h"

#include "platform/pc/dos_files.h"
#include "platform/pc/dos_process.h"
#include "platform/pc/real_memory.h"
#include "runtime/console/format_output.h"
#include "runtime/files/vmref.h"
#include "runtime/runtime.h"

namespace runtime {

namespace {

constexpr char kOldDosMessage[] = "DOS 3.0 or later required for VARN";

}  // namespace

void StartUp(Runtime& rt, ArgumentTable table, const ArgumentMemory& memory) {
  // INT 21h AH=30h: get DOS version.
  if (platform::GetDosVersion(rt.pc).major < 3) FailStartUp(rt, kOldDosMessage);
  // INT 21h AH=62h: get program segment prefix address.
  rt.startup.psp_segment = platform::GetPspSegment(rt.pc);

  uint8_t length = platform::ReadRealByte(rt.pc, rt.startup.psp_segment,
                                          platform::kCommandTailOffset);
  // The length byte comes from memory outside the run-time; the cap keeps the copy within the 127
  // bytes of tail.
  if (length > kMaxTailBytes) length = kMaxTailBytes;
  platform::CopyFromReal(rt.pc, rt.startup.tail.data(), rt.startup.psp_segment,
                         platform::kCommandTailOffset + 1, length);
  rt.startup.tail_length = length;

  // A blank and "?" after the program name give length 2 and show the help; a blank and "/?" give
  // length 3 and go to the parser.
  if (length == 2 && rt.startup.tail[1] == '?') ShowArgumentHelp(rt, table);
  ParseArguments(rt, table, rt.startup.tail.data(), length, memory);
}

void FailStartUp(Runtime& rt, const char* message, const uint8_t* name, uint16_t name_length) {
  std::array<uint8_t, kStartupMessageBytes>& buffer = rt.startup.message;
  const uint16_t room = kStartupMessageBytes - 1;  // the last byte is kept for the "$"
  uint16_t at = 0;
  for (uint16_t i = 0; message[i] != 0 && at < room; ++i) {
    buffer[at++] = static_cast<uint8_t>(message[i]);
  }
  for (uint16_t i = 0; name != nullptr && i < name_length && at < room; ++i) {
    buffer[at++] = name[i];
  }
  buffer[at] = '$';
  // The message follows whatever output went before it to the same file.
  SettleStandardHandles(rt);
  // INT 21h AH=09h: display string.
  platform::DisplayString(rt.pc, buffer.data());
  // INT 21h AH=4Ch: terminate with exit code.
  platform::Terminate(rt.pc, 1);
}

void STOP(Runtime& rt, const ItemDescriptor& value) {
  const bool vm_form = (value.type & kTypeVmAddress) != 0 || IsVmItem(value);
  if (IsCharacterType(value.type)) {
    ItemDescriptor item = value;
    if (vm_form) {
      item.type = static_cast<uint8_t>(item.type | kTypeVmAddress);
      item.address_kind = kAddressKindVm;
    }
    const CountedText text = ItemText(rt, item);
    // Output already given to a standard handle is not lost with the program's end, and the
    // message follows it (INT 21h AH=40h to handle 2).
    SettleStandardHandles(rt);
    if (text.chars != nullptr && text.length > 0) {
      WriteStandardMessage(rt, 2, text.chars, text.length);
    }
    static constexpr uint8_t kLineEnd[] = {'\r', '\n'};
    WriteStandardMessage(rt, 2, kLineEnd, 2);
    platform::Terminate(rt.pc, 0);
  }

  const uint16_t bytes = value.size < 2 ? 1 : 2;
  const uint8_t* at = nullptr;
  if (vm_form) {
    at = VMREF(rt, value.vm_address, bytes);
  } else {
    at = value.address;
  }
  uint16_t number = 0;
  if (at != nullptr) {
    number = at[0];
    if (bytes == 2) number = static_cast<uint16_t>(number | (at[1] << 8));
  }

  // "Return code " (12 bytes), ten places, CR LF: 24 bytes in one write.
  std::array<uint8_t, 24> line{'R', 'e', 't', 'u', 'r', 'n', ' ', 'c', 'o', 'd', 'e', ' '};
  FormatDecimal(number, line.data() + 12, 10, ' ');
  line[22] = '\r';
  line[23] = '\n';
  SettleStandardHandles(rt);
  WriteStandardMessage(rt, 2, line.data(), static_cast<uint16_t>(line.size()));
  platform::Terminate(rt.pc, static_cast<uint8_t>(number & 0xFF));
}

void FormatDecimal(uint16_t value, uint8_t* field, uint16_t width, uint8_t fill) {
  uint16_t quotient = value;
  uint16_t at = width;
  // Digits are laid down from the right, and the loop runs once even for 0, so zero shows as "0".
  do {
    // No place is left but digits remain: 1234 in width 3 has stored 4, 3 and 2 when the 1 finds
    // no room, and the stars overwrite them.
    if (at == 0) {
      for (uint16_t i = 0; i < width; ++i) field[i] = '*';
      return;
    }
    field[--at] = static_cast<uint8_t>('0' + quotient % 10);
    quotient = static_cast<uint16_t>(quotient / 10);
  } while (quotient != 0);
  while (at > 0) field[--at] = fill;
}

}  // namespace runtime
