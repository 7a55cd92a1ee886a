// The command-line parser over arbitrary command tails. The first byte picks the table:
//   0: the viewer's own, through its whole start-up (ReadOptions) as DOS hands the tail over;
//   1: a table of every kind of variable (widths 1-60, signed, Boolean, texts with and without
//      length words, several names), scanned directly from the rest;
//   2: a table made of fuzzer bytes (a length byte, then the table), over a data area of its own
//      and a frame, and the rest as the tail.
// The variables live in buffers of their exact size, so that a store past one is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "runtime/console/arg_parser.h"
#include "tests/support/every_kind_arguments.h"
#include "viewer/viewer.h"

namespace {

using runtime::FrameArgument;
using runtime::TypeCode;

using Vars = torv_test::EveryKindVars;

constexpr uint32_t kFrameBytes = 64;
constexpr uint32_t kFramePointer = 32;

// The table of every kind of variable, and two frame variables: one inside the frame, one that
// runs off its end.
constexpr auto kDeclarations = [] {
  constexpr size_t kData = torv_test::kEveryKindArguments.size();
  std::array<runtime::ArgumentDeclaration, kData + 2> all{};
  for (size_t i = 0; i < kData; ++i) all[i] = torv_test::kEveryKindArguments[i];
  all[kData] = FrameArgument("FR", -8, TypeCode::kZeroEnded, 8);
  all[kData + 1] = FrameArgument("FO", 28, TypeCode::kCharacter, 8);
  return all;
}();
constexpr uint16_t kTableBytes = runtime::ArgumentTableBytes("TEST", kDeclarations);
constexpr auto kTable = runtime::BuildArgumentTable<kTableBytes>("TEST", kDeclarations);

void Scan(torv_fuzz::FuzzPc& f, uint8_t* table, uint16_t table_bytes, const std::string& tail,
          uint32_t data_bytes) {
  const auto data = std::make_unique<uint8_t[]>(data_bytes);
  const auto frame = std::make_unique<uint8_t[]>(kFrameBytes);
  // The tail is rewritten in place: a buffer of exactly its length.
  const auto tail_copy = std::make_unique<uint8_t[]>(tail.size() + 1);
  std::memcpy(tail_copy.get(), tail.data(), tail.size());
  runtime::ArgumentMemory memory;
  memory.data = data.get();
  memory.data_bytes = data_bytes;
  memory.frame = frame.get();
  memory.frame_bytes = kFrameBytes;
  memory.frame_pointer = kFramePointer;
  const runtime::ArgumentFailure failure =
      runtime::ScanArguments(*f.rt, runtime::ArgumentTable{table, table_bytes}, tail_copy.get(),
                             static_cast<uint16_t>(tail.size()), memory);
  if (failure.name != nullptr &&
      (failure.name < tail_copy.get() ||
       failure.name + failure.name_length > tail_copy.get() + tail.size())) {
    torv_fuzz::Fail("the failing name lies outside the tail");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  torv_fuzz::Bytes in(data, size);
  const uint8_t mode = in.U8() % 3;
  if (mode == 0) {
    // DOS passes at most 126 characters; the tail ends at a carriage return.
    std::string tail = in.Take(platform::kMaxCommandTail);
    const size_t cr = tail.find('\r');
    if (cr != std::string::npos) tail.resize(cr);
    torv_fuzz::FuzzPc f(torv_fuzz::Input::kNull, {}, tail);
    const auto v = std::make_unique<viewer::ViewerState>();
    int code = -1;
    if (torv_fuzz::RunToExit([&] { viewer::ReadOptions(*f.rt, *v); }, &code)) {
      if (code != 0 && code != 1) torv_fuzz::Fail("start-up ended with an unexpected code");
    } else if (v->MAXWIDE > viewer::kRowBufferBytes || v->PFNAME[0] == 0) {
      torv_fuzz::Fail("options out of their bounds after start-up");
    }
    return 0;
  }
  torv_fuzz::FuzzPc f;
  if (mode == 1) {
    std::array<uint8_t, kTableBytes> table = kTable;
    Scan(f, table.data(), kTableBytes, in.Take(65535), sizeof(Vars));
    return 0;
  }
  const uint8_t table_bytes = in.U8();
  const std::string table_text = in.Take(table_bytes);
  const auto table = std::make_unique<uint8_t[]>(table_text.size() + 1);
  std::memcpy(table.get(), table_text.data(), table_text.size());
  const uint32_t data_bytes = 1u + in.U8();
  Scan(f, table.get(), static_cast<uint16_t>(table_text.size()), in.Rest(), data_bytes);
  return 0;
}
