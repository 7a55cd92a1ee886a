// WRITE over arbitrary formats and item lists. The input, field by field:
//   target byte: bits 0-1 the destination (0 standard output, 1 a file unit, 2 and 3 an internal
//                write), bits 2-3 the internal target's type (C, S, Z, Z), bit 4 its length word;
//   target size (1 byte, 0 read as 1) and count (1 byte, 1-4) of an internal target;
//   position (4 bytes), record length of the file unit (2 bytes);
//   format length (1 byte) and the format;
//   item count (1 byte, 0-8), then per item: type byte, size (1 byte, 1-255, or 2 bytes when the
//   size byte is 0), count (1 byte, 1-4), kind (1 byte: 0 the program's data, 1 a VmAddress on an
//   open unit at the 3-byte offset that follows, 2 the memory form, 3 an unopened unit),
//   and for data items the element bytes.
// Every item and target lives in a buffer of its exact size.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "runtime/console/arg_parser.h"
#include "runtime/console/format_output.h"
#include "runtime/files/units.h"

namespace {

constexpr uint16_t kMaxItems = 8;
constexpr uint8_t kDataUnit = 1;  // a VmAddress item's file
constexpr uint8_t kOutUnit = 3;   // the file a unit write goes to

const std::string& DataFile() {
  static const std::string bytes = [] {
    std::string b(3000, '\0');
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>(i * 7 + (i >> 8));
    torv_fuzz::ScratchDisk::Get().Write("DATA.BIN", b);
    return b;
  }();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DataFile();
  torv_fuzz::Bytes in(data, size);
  const uint8_t target = in.U8();
  const uint8_t size_byte = in.U8();
  const uint16_t target_size = size_byte == 0 ? 1 : size_byte;
  const uint16_t target_count = static_cast<uint16_t>(1 + in.U8() % 4);
  const uint32_t position = in.U32();
  const uint16_t record_length = in.U16();
  const std::string format = in.Take(in.U8());

  torv_fuzz::FuzzPc f;
  runtime::Runtime& rt = *f.rt;
  const runtime::IoLabels own = runtime::OwnLabels();
  if (runtime::OPEN(rt, kDataUnit, "DATA.BIN", 0, 0, 0, own) != runtime::IoCode::kOk ||
      runtime::OPEN(rt, kOutUnit, "OUT.BIN", 2, record_length, 2, own) != runtime::IoCode::kOk) {
    torv_fuzz::Fail("cannot open the scratch files");
  }

  std::vector<std::unique_ptr<uint8_t[]>> storage;
  std::vector<runtime::ItemDescriptor> items;
  const uint16_t item_count = static_cast<uint16_t>(in.U8() % (kMaxItems + 1));
  for (uint16_t i = 0; i < item_count; ++i) {
    runtime::ItemDescriptor item;
    item.type = in.U8();
    uint16_t item_size = in.U8();
    if (item_size == 0) item_size = static_cast<uint16_t>(1 + in.U16() % 1200);
    item.size = item_size;
    item.count = static_cast<uint16_t>(1 + in.U8() % 4);
    const uint8_t kind = in.U8() % 4;
    if (kind == 0) {
      const size_t lw = runtime::HasLengthWord(item.type) ? 2 : 0;
      const size_t bytes = (item.size + lw) * item.count;
      storage.push_back(std::make_unique<uint8_t[]>(bytes));
      const std::string fill = in.Take(bytes);
      std::memcpy(storage.back().get(), fill.data(), fill.size());
      item.address = storage.back().get() + lw;
    } else {
      item.address_kind = runtime::kAddressKindVm;
      const uint32_t offset = in.U16() | static_cast<uint32_t>(in.U8()) << 16;
      const uint8_t unit = kind == 1 ? kDataUnit : kind == 2 ? 0 : 9;
      item.vm_address = runtime::MakeVmAddress(unit, kind == 2 ? offset & 0xFFFFF : offset);
    }
    items.push_back(item);
  }

  runtime::ItemDescriptor unit;
  uint16_t unit_number = (target & 3) == 1 ? kOutUnit : 0;
  std::unique_ptr<uint8_t[]> internal;
  size_t internal_bytes = 0;
  if ((target & 3) >= 2) {
    static constexpr runtime::TypeCode kTargets[] = {
        runtime::TypeCode::kCharacter, runtime::TypeCode::kS, runtime::TypeCode::kZeroEnded,
        runtime::TypeCode::kZeroEnded};
    const bool lw = (target & 0x10) != 0;
    unit.type = runtime::ArgumentTypeByte(kTargets[(target >> 2) & 3], lw);
    unit.size = target_size;
    unit.count = target_count;
    internal_bytes = (target_size + (lw ? 2u : 0u)) * target_count;
    internal = std::make_unique<uint8_t[]>(internal_bytes);
    unit.address = internal.get() + (lw ? 2 : 0);
  } else {
    unit.type = static_cast<uint8_t>(runtime::TypeCode::kUnsigned);
    unit.size = 2;
    unit.address = reinterpret_cast<uint8_t*>(&unit_number);
  }

  // The format: a buffer of its exact length.
  const auto format_bytes = std::make_unique<uint8_t[]>(format.size() + 1);
  std::memcpy(format_bytes.get(), format.data(), format.size());
  const runtime::CountedText text{format_bytes.get(), static_cast<uint16_t>(format.size())};
  const runtime::ItemList list{static_cast<uint16_t>(items.size()), items.data()};
  int16_t status = 0;
  const runtime::IoCode code =
      runtime::WRITE(rt, unit, text, list, position, runtime::OwnLabels(&status));
  const int16_t value = static_cast<int16_t>(code);
  if (value != status || value < -1 || value > 18) torv_fuzz::Fail("WRITE's code out of its set");
  return 0;
}
