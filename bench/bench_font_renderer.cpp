// The font renderer's graphics path: one centred line of 44 characters in the larger font, as the
// exit screen draws its credits, in a 640 x 480 x 8 mode (characters per second; every character
// is a cell of 20 scan lines written through PutPixelRow).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "graphics/font_renderer.h"
#include "graphics/fonts/fonts.h"
#include "graphics/graphics.h"
#include "graphics/vesa_modes.h"
#include "platform/pc/machine.h"
#include "runtime/runtime.h"

namespace {

void BM_DrawTextLargerFontCentred(benchmark::State& state) {
  platform::MachineConfig config;
  auto pc = std::make_unique<platform::Machine>(config);
  auto rt = std::make_unique<runtime::Runtime>(*pc);
  auto g = std::make_unique<graphics::Graphics>(*rt);
  graphics::SetVideoMode(*g, 0x101);
  graphics::SetFont(*g, graphics::kLargeFont);
  const std::string line = "The quick brown fox jumps over the lazy dog.";
  std::string counted = {static_cast<char>(line.size()), static_cast<char>(line.size() >> 8)};
  counted += "%C" + line;
  counted[0] = static_cast<char>(line.size() + 2);
  const auto* text = reinterpret_cast<const uint8_t*>(counted.data()) + 2;
  for (auto _ : state) {
    uint16_t x = 0;
    graphics::DrawText(*g, text, &x, 100, 1, 0, 2048);
    benchmark::DoNotOptimize(x);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_DrawTextLargerFontCentred);

}  // namespace
