// The walker and the LZW decoder in-process: StartFile and WalkBlocks to the end of the stream
// over the benchmark's large still (2048 x 2048) and long animation (200 frames of 320 x 240),
// drawn into the virtual adapter (pixels per second). bench_show.sh times the same files through
// the whole program beside giflib.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/bench_disk.h"
#include "bench/pictures.h"
#include "graphics/graphics.h"
#include "platform/pc/dos_files.h"
#include "platform/pc/machine.h"
#include "runtime/files/units.h"
#include "runtime/runtime.h"
#include "viewer/gif/gif_walker.h"
#include "viewer/mode_list.h"
#include "viewer/viewer.h"

namespace {

// The machine, runtime, graphics and mode list are built once, before the timed loop, so an
// iteration holds only OPEN, the walk and CLOSE. disk is declared first and so destroyed last,
// after the objects that work on its file. pixels must equal frames x width x height of the GIF in
// bytes: it is not checked here, and the items per second rest on it.
void WalkFile(benchmark::State& state, const std::string& bytes, int64_t pixels) {
  const torv_bench::BenchDisk disk("PIC.GIF", bytes.data(), bytes.size());
  platform::MachineConfig config;
  auto pc = std::make_unique<platform::Machine>(config);
  auto rt = std::make_unique<runtime::Runtime>(*pc);
  auto g = std::make_unique<graphics::Graphics>(*rt);
  auto v = std::make_unique<viewer::ViewerState>();
  viewer::BuildModeList(*rt, *g, *v);
  int images = 0;
  for (auto _ : state) {
    // Opened anew in each iteration, so that every walk starts at the head of the stream.
    if (runtime::OPEN(*rt, 1, "PIC.GIF", platform::access_mode::kRead, 0, 0,
                      runtime::OwnLabels()) != runtime::IoCode::kOk) {
      state.SkipWithError("OPEN failed");
      return;
    }
    // WalkBlocks is called again as long as it reports a finished image; the first other event
    // ends the walk.
    viewer::StartFile(*rt, *g, *v);
    while (viewer::WalkBlocks(*rt, *g, *v) == viewer::StreamEvent::kImageDone) ++images;
    runtime::CLOSE(*rt, 1, 0);
  }
  benchmark::DoNotOptimize(images);
  state.SetItemsProcessed(state.iterations() * pixels);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

// The picture is built on the first call and kept, so when the library runs this function again to
// settle its iteration count, only a copy is made, before the timing starts.
void BM_LargeStill(benchmark::State& state) {
  WalkFile(state, torv_bench::LargeStill(), 2048 * 2048);
}

void BM_LongAnimation(benchmark::State& state) {
  WalkFile(state, torv_bench::LongAnimation(), 200 * 320 * 240);
}

// 20 frames of 307,200 pixels: 6,144,000 items an iteration.
void BM_SolidFrames(benchmark::State& state) {
  WalkFile(state, torv_bench::SolidFrames(), 20 * 640 * 480);
}

void BM_StripeFrames(benchmark::State& state) {
  WalkFile(state, torv_bench::StripeFrames(), 20 * 640 * 480);
}

void BM_TwoColourFrames(benchmark::State& state) {
  WalkFile(state, torv_bench::TwoColourFrames(), 60 * 640 * 480);
}

void BM_Animation640(benchmark::State& state) {
  WalkFile(state, torv_bench::Animation640(), 100 * 640 * 480);
}

BENCHMARK(BM_LargeStill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolidFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StripeFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoColourFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Animation640)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongAnimation)->Unit(benchmark::kMillisecond);

}  // namespace
