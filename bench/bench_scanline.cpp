// The scan-line writer's row path: PutByteRow of 1024-byte rows filling an 8-bit 1024 x 768
// screen (twelve window changes a screen), in bytes per second, beside memcpy of the same rows
// into a host buffer of the screen's size in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/graphics.h"
#include "graphics/scanline_writer.h"
#include "graphics/vesa_modes.h"
#include "platform/pc/machine.h"
#include "runtime/runtime.h"

namespace {

constexpr uint16_t kMode = 0x105;  // 1024 x 768 x 8 on the default card
constexpr uint16_t kWidth = 1024;
constexpr uint16_t kHeight = 768;

// Rows of a picture, different from row to row so that no copy is of a repeated block.
std::vector<uint8_t> Picture() {
  std::vector<uint8_t> rows(static_cast<size_t>(kWidth) * kHeight);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(i * 29 + (i >> 10));
  return rows;
}

void BM_PutByteRow(benchmark::State& state) {
  platform::MachineConfig config;
  auto pc = std::make_unique<platform::Machine>(config);
  auto rt = std::make_unique<runtime::Runtime>(*pc);
  auto g = std::make_unique<graphics::Graphics>(*rt);
  if (graphics::SetVideoMode(*g, kMode) != kMode) {
    state.SkipWithError("mode 0x105 not set");
    return;
  }
  const std::vector<uint8_t> rows = Picture();
  for (auto _ : state) {
    for (uint16_t y = 0; y < kHeight; ++y) {
      graphics::PutByteRow(*g, 0, y, rows.data() + static_cast<size_t>(y) * kWidth, kWidth);
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_PutByteRow);

void BM_MemcpyRows(benchmark::State& state) {
  const std::vector<uint8_t> rows = Picture();
  std::vector<uint8_t> screen(rows.size());
  for (auto _ : state) {
    for (uint16_t y = 0; y < kHeight; ++y) {
      const size_t at = static_cast<size_t>(y) * kWidth;
      std::memcpy(screen.data() + at, rows.data() + at, kWidth);
    }
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_MemcpyRows);

}  // namespace
