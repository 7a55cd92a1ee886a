// The window path of the real-memory primitives: a 1024 x 768 8-bit screen written row by row
// (1024-byte rows) through A000h with 4F05h window moves where a row crosses 64 KB, by CopyToReal
// and through RealPointer, beside memcpy of the same rows into a plain buffer (bytes per second).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/pc/machine.h"
#include "platform/pc/real_memory.h"
#include "platform/pc/vesa_bios.h"

namespace {

constexpr uint32_t kWidth = 1024;
constexpr uint32_t kHeight = 768;

std::vector<uint8_t> Row() {
  std::vector<uint8_t> row(kWidth);
  for (uint32_t i = 0; i < kWidth; ++i) row[i] = static_cast<uint8_t>(i * 7);
  return row;
}

// Writes one screen of rows; put(offset, bytes, count) writes within the current window.
template <typename Put>
void Screen(platform::Machine& pc, const uint8_t* row, Put put) {
  uint16_t position = 0xFFFF;
  for (uint32_t y = 0; y < kHeight; ++y) {
    uint32_t address = y * kWidth;
    uint32_t left = kWidth;
    while (left > 0) {
      const uint16_t want = static_cast<uint16_t>(address >> 16);
      if (want != position) {
        platform::VesaSetWindow(pc, 0, want);
        platform::VesaSetWindow(pc, 1, want);
        position = want;
      }
      const uint32_t offset = address & 0xFFFF;
      const uint32_t n = left < 0x10000 - offset ? left : 0x10000 - offset;
      put(static_cast<uint16_t>(offset), row + (kWidth - left), n);
      address += n;
      left -= n;
    }
  }
}

void BM_CopyToRealThroughWindow(benchmark::State& state) {
  platform::Machine pc(platform::MachineConfig{});
  platform::VesaSetMode(pc, 0x105);
  const std::vector<uint8_t> row = Row();
  for (auto _ : state) {
    Screen(pc, row.data(), [&](uint16_t offset, const uint8_t* bytes, uint32_t n) {
      platform::CopyToReal(pc, 0xA000, offset, bytes, static_cast<uint16_t>(n));
    });
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_CopyToRealThroughWindow);

void BM_RealPointerThroughWindow(benchmark::State& state) {
  platform::Machine pc(platform::MachineConfig{});
  platform::VesaSetMode(pc, 0x105);
  const std::vector<uint8_t> row = Row();
  for (auto _ : state) {
    Screen(pc, row.data(), [&](uint16_t offset, const uint8_t* bytes, uint32_t n) {
      std::memcpy(platform::RealPointer(pc, platform::LinearAddress(0xA000, offset), n), bytes, n);
    });
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_RealPointerThroughWindow);

void BM_MemcpySameRows(benchmark::State& state) {
  std::vector<uint8_t> screen(kWidth * kHeight);
  const std::vector<uint8_t> row = Row();
  for (auto _ : state) {
    for (uint32_t y = 0; y < kHeight; ++y) std::memcpy(&screen[y * kWidth], row.data(), kWidth);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_MemcpySameRows);

}  // namespace
