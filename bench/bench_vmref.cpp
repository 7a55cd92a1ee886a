// The paged view's hit path: a 16 MiB file read front to back with a 3-byte VMREF at every byte
// offset, as the GIF walker and the LZW decoder read (bytes per second of the file), beside the
// same reads from a flat array.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_disk.h"
#include "platform/pc/machine.h"
#include "runtime/files/units.h"
#include "runtime/files/vmref.h"
#include "runtime/runtime.h"

namespace {

constexpr uint32_t kFileBytes = 16u << 20;

// The file read: 16 MiB of bytes that differ from their neighbours.
std::vector<uint8_t> DataBytes() {
  std::vector<uint8_t> bytes(kFileBytes);
  for (uint32_t i = 0; i < kFileBytes; ++i) bytes[i] = static_cast<uint8_t>(i * 131u ^ (i >> 9));
  return bytes;
}

void BM_VmrefThreeBytesAtEveryOffset(benchmark::State& state) {
  const std::vector<uint8_t> bytes = DataBytes();
  const torv_bench::BenchDisk disk("DATA.BIN", bytes.data(), bytes.size());
  platform::MachineConfig config;
  auto pc = std::make_unique<platform::Machine>(config);
  auto rt = std::make_unique<runtime::Runtime>(*pc);
  if (runtime::OPEN(*rt, 1, "DATA.BIN", 0, 0, 0, runtime::OwnLabels()) != runtime::IoCode::kOk) {
    state.SkipWithError("OPEN failed");
    return;
  }
  const runtime::VmAddress base = runtime::MakeVmAddress(1, 0);
  uint32_t sum = 0;
  for (auto _ : state) {
    for (uint32_t offset = 0; offset + 3 <= kFileBytes; ++offset) {
      const uint8_t* p = runtime::VMREF(*rt, base + offset, 3);
      sum += static_cast<uint32_t>(p[0] ^ p[1] ^ p[2]);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileBytes);
}

// The same reads from a flat array of the same data: the rate the paged view is measured
// against (its 3-byte access should reach at least a quarter of it).
void BM_FlatArrayThreeBytesAtEveryOffset(benchmark::State& state) {
  const std::vector<uint8_t> bytes = DataBytes();
  uint32_t sum = 0;
  for (auto _ : state) {
    for (uint32_t offset = 0; offset + 3 <= kFileBytes; ++offset) {
      const uint8_t* p = bytes.data() + offset;
      benchmark::DoNotOptimize(p);
      sum += static_cast<uint32_t>(p[0] ^ p[1] ^ p[2]);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileBytes);
}

BENCHMARK(BM_VmrefThreeBytesAtEveryOffset)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatArrayThreeBytesAtEveryOffset)->Unit(benchmark::kMillisecond);

}  // namespace
