// Probe commands of formatted output: WRITE, PUT, PUTLN and XPUT with the default labels, so that
// the bytes on standard output, IOFAIL's report and the exit code come from a real process.
//
//   write FORMAT [N...]        WRITE to unit 0, each N a 2-byte signed item
//   write-unit UNIT FORMAT     WRITE to UNIT with no items
//   write-internal FORMAT      WRITE into a 10-byte C variable, then PUT it to unit 0
//   put|putln|xput UNIT TEXT [RECORD]
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "runtime/console/format_output.h"
#include "tests/probe/probe.h"

namespace {

using runtime::ItemDescriptor;
using runtime::TypeCode;

runtime::CountedText Text(const char* text) {
  return runtime::CountedText{reinterpret_cast<const uint8_t*>(text),
                              static_cast<uint16_t>(std::strlen(text))};
}

ItemDescriptor UnitItem(uint16_t* unit) {
  ItemDescriptor item;
  item.address = reinterpret_cast<uint8_t*>(unit);
  item.type = static_cast<uint8_t>(TypeCode::kUnsigned);
  item.size = 2;
  return item;
}

void Write(runtime::Runtime& rt, int argc, char** argv) {
  if (argc < 1) return;
  int16_t values[16] = {};
  ItemDescriptor items[16];
  uint16_t count = 0;
  for (int i = 1; i < argc && count < 16; ++i, ++count) {
    values[count] = static_cast<int16_t>(std::atoi(argv[i]));
    items[count].address = reinterpret_cast<uint8_t*>(&values[count]);
    items[count].type = static_cast<uint8_t>(TypeCode::kSigned);
    items[count].size = 2;
  }
  uint16_t unit = 0;
  runtime::WRITE(rt, UnitItem(&unit), Text(argv[0]), runtime::ItemList{count, items});
}

void WriteUnit(runtime::Runtime& rt, int argc, char** argv) {
  if (argc < 2) return;
  uint16_t unit = static_cast<uint16_t>(std::atoi(argv[0]));
  runtime::WRITE(rt, UnitItem(&unit), Text(argv[1]), runtime::ItemList{});
}

void WriteInternal(runtime::Runtime& rt, int argc, char** argv) {
  if (argc < 1) return;
  uint8_t target[10];
  std::memset(target, '.', sizeof target);
  ItemDescriptor unit;
  unit.address = target;
  unit.type = static_cast<uint8_t>(TypeCode::kCharacter);
  unit.size = sizeof target;
  runtime::WRITE(rt, unit, Text(argv[0]), runtime::ItemList{});
  runtime::PUTLN(rt, 0, target, sizeof target);
}

template <runtime::IoCode (*Statement)(runtime::Runtime&, uint16_t, const uint8_t*, uint16_t,
                                       uint32_t, const runtime::IoLabels&)>
void Put(runtime::Runtime& rt, int argc, char** argv) {
  if (argc < 2) return;
  const uint32_t record = argc > 2 ? static_cast<uint32_t>(std::atol(argv[2])) : 0;
  Statement(rt, static_cast<uint16_t>(std::atoi(argv[0])),
            reinterpret_cast<const uint8_t*>(argv[1]), static_cast<uint16_t>(std::strlen(argv[1])),
            record, runtime::kDefaultLabels);
}

torv_probe::ProbeRegistration write("write", &Write);
torv_probe::ProbeRegistration write_unit("write-unit", &WriteUnit);
torv_probe::ProbeRegistration write_internal("write-internal", &WriteInternal);
torv_probe::ProbeRegistration put("put", &Put<runtime::PUT>);
torv_probe::ProbeRegistration putln("putln", &Put<runtime::PUTLN>);
torv_probe::ProbeRegistration xput("xput", &Put<runtime::XPUT>);

}  // namespace
