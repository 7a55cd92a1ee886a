/*
 * Cursor and colour requests are turned either into video BIOS calls or into escape sequences sent
 * through WRITE. A cursor move picks its route by the unit's device information, while colours go
 * out as sequences on any unit. The sequences are built from item descriptors that only point at
 * constants or locals, so that storage must outlive the WRITE call. File name joining stands apart
 * and shares no state with the rest.
 */
#include "runtime/console/text_screen.h"

#include <array>

#include "platform/pc/bios_video.h"
#include "platform/pc/dos_files.h"
#include "runtime/console/format_output.h"
#include "runtime/files/units.h"
#include "runtime/runtime.h"

namespace runtime {

namespace {


// The pieces of the sequences: escape and "[" as a 2-byte text, ";" and "H".
constexpr std::array<uint8_t, 2> kCsiIntro = {27, '['};
constexpr std::array<uint8_t, 1> kSemicolon = {';'};
constexpr std::array<uint8_t, 1> kCursorFinal = {'H'};

ItemDescriptor TextItem(const uint8_t* text, uint16_t size) {
  ItemDescriptor item;
  item.address = const_cast<uint8_t*>(text);  // output items are only read
  item.type = static_cast<uint8_t>(TypeCode::kCharacter);
  item.size = size;
  return item;
}

ItemDescriptor UnsignedItem(uint8_t* value, uint16_t size) {
  ItemDescriptor item;
  item.address = value;
  item.type = static_cast<uint8_t>(TypeCode::kUnsigned);
  item.size = size;
  return item;
}

// A 16-bit value as the program's data holds it: low byte first.
struct Word16 {
  std::array<uint8_t, 2> bytes{};
  explicit Word16(uint16_t value)
      : bytes{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)} {}
};

// The descriptor keeps a pointer into unit, so pass a named local, not a temporary.
ItemDescriptor UnitItem(Word16& unit) { return UnsignedItem(unit.bytes.data(), 2); }

}  // namespace

void SetCursor(Runtime& rt, uint16_t row, uint16_t column) {
  const uint8_t row_byte = static_cast<uint8_t>(row);
  const uint8_t column_byte = static_cast<uint8_t>(column);
  // Tested after the cut to low bytes, so row 256 counts as 0 here.
  if (row_byte == 0 && column_byte == 0) return;
  const platform::CursorInfo now = platform::GetCursorPosition(rt.pc, 0);
  // INT 10h AH=02h, page 0.
  platform::SetCursorPosition(rt.pc, 0,
                              row_byte == 0 ? now.row : static_cast<uint8_t>(row_byte - 1),
                              column_byte == 0 ? now.column : static_cast<uint8_t>(column_byte - 1));
}

void MoveCursor(Runtime& rt, uint16_t unit, uint16_t row, uint16_t column) {
  if (UnitDeviceInfo(rt, unit) == platform::device_info::kCookedConsole) {
    SetCursor(rt, row, column);
    return;
  }
  // Zeros get no special treatment on this path: row 0 is sent as the number 0, not replaced by
  // the current row.
  Word16 unit_value(unit), row_value(row), column_value(column);
  const ItemDescriptor items[] = {
      TextItem(kCsiIntro.data(), 2),
      UnsignedItem(row_value.bytes.data(), 2),
      TextItem(kSemicolon.data(), 1),
      UnsignedItem(column_value.bytes.data(), 2),
      TextItem(kCursorFinal.data(), 1),
  };
  WRITE(rt, UnitItem(unit_value), Counted("AIAIA\\"), ItemList{5, items});
}

void SetTextColor(Runtime& rt, uint16_t unit, uint16_t foreground, uint16_t background) {
  Word16 unit_value(unit);
  const ItemDescriptor intro[] = {TextItem(kCsiIntro.data(), 2)};
  // The intensity goes first because ESC[0m resets all attributes and would undo colours set
  // before it.
  if (foreground >= 8) {
    WRITE(rt, UnitItem(unit_value), Counted("A2'1m'\\"), ItemList{1, intro});
  } else {
    WRITE(rt, UnitItem(unit_value), Counted("A2'0m'\\"), ItemList{1, intro});
  }
  Word16 background_value(static_cast<uint16_t>(background + 40));
  // Foreground 12 gives (12 & 7) + 30 = 34, after the bold sequence above. The result stays within
  // 30-37 and fits one byte; the background is not masked, so its sum is kept in a word.
  uint8_t foreground_value = static_cast<uint8_t>((foreground & 7) + 30);
  const ItemDescriptor items[] = {
      TextItem(kCsiIntro.data(), 2),
      UnsignedItem(background_value.bytes.data(), 2),
      TextItem(kSemicolon.data(), 1),
      UnsignedItem(&foreground_value, 1),
  };
  WRITE(rt, UnitItem(unit_value), Counted("A2IA1I'm'\\"), ItemList{4, items});
}

uint8_t* JoinFileName(uint8_t* destination, CountedText name, CountedText extension) {
  uint8_t* out = destination;
  // An empty extension still leaves the dot: "A" with "" becomes "A." and the zero byte.
  for (uint16_t i = 0; i < name.length; ++i) *out++ = name.chars[i];
  *out++ = '.';
  for (uint16_t i = 0; i < extension.length; ++i) *out++ = extension.chars[i];
  *out = 0;
  return destination;
}

}  // namespace runtime
