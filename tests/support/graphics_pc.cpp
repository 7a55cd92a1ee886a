/*
 * Builds a test machine around a chosen card and lets a test fill and read back its video memory.
 * PaintVideo writes through the banked window at kWindowSegment, which MoveWindows positions,
 * while Video reads the adapter's memory directly and leaves the windows where they are. Mode and
 * CustomCard prepare card descriptions for the constructor.
 */
#include "tests/support/graphics_pc.h"

#include <utility>

#include "graphics/mode_info.h"
#include "platform/pc/real_memory.h"
#include "platform/pc/vesa_bios.h"

namespace torv_test {

namespace {

platform::MachineConfig ConfigFor(const platform::AdapterDescription& card) {
  platform::MachineConfig config;
  config.adapter = card;
  return config;
}

constexpr uint16_t kWindowSegment = 0xA000;

}  // namespace

platform::AdapterMode Mode(uint16_t number, uint16_t width, uint16_t height, uint8_t bits) {
  platform::AdapterMode mode;
  mode.number = number;
  mode.width = width;
  mode.height = height;
  mode.bits_per_pixel = bits;
  return mode;
}

// Whatever is not set here keeps its value from SvgaAdapter.
platform::AdapterDescription CustomCard(std::vector<platform::AdapterMode> modes,
                                        uint16_t window_kb, uint16_t granularity_kb) {
  platform::AdapterDescription card = platform::SvgaAdapter();
  card.kind = platform::AdapterKind::kCustom;
  card.modes = std::move(modes);
  card.window_kb = window_kb;
  card.granularity_kb = granularity_kb;
  return card;
}

GraphicsPc::GraphicsPc(const platform::AdapterDescription& card)
    : pc(ConfigFor(card)), rt(pc), g(rt) {}

std::vector<uint8_t> GraphicsPc::Video(uint32_t address, uint32_t count) {
  const uint8_t* memory = platform::VideoMemory(pc);
  const uint32_t size = platform::VideoMemoryBytes(pc);
  std::vector<uint8_t> bytes(count, 0);
  // Bytes past the end of video memory stay 0, so the result has count bytes even there.
  for (uint32_t i = 0; i < count && address + i < size; ++i) bytes[i] = memory[address + i];
  return bytes;
}

void GraphicsPc::PaintVideo(uint32_t count) {
  namespace mi = platform::mode_info;
  // Both values must be nonzero: the window size is the step of the loop below, and the
  // granularity is a divisor.
  const uint32_t window_bytes = graphics::ModeWord(g.screen, mi::kWinSize) * 1024u;
  const uint32_t granularity_bytes = graphics::ModeWord(g.screen, mi::kWinGranularity) * 1024u;
  std::vector<uint8_t> chunk(window_bytes);
  for (uint32_t start = 0; start < count; start += window_bytes) {
    // Window positions count granularity units, not bytes: start 65536 is position 1 at 64 KB
    // granularity but 16 at 4 KB.
    MoveWindows(static_cast<uint16_t>(start / granularity_bytes));
    const uint32_t n = count - start < window_bytes ? count - start : window_bytes;
    for (uint32_t i = 0; i < n; ++i) chunk[i] = PaintedByte(start + i);
    for (uint32_t done = 0; done < n;) {
      // The offset and length passed to CopyToReal are cast to 16 bits, where a full 64 KB window
      // would become 0. Pieces of at most 0x8000 bytes avoid that: 65536 bytes go as two copies,
      // at offsets 0 and 0x8000.
      const uint32_t piece = n - done < 0x8000u ? n - done : 0x8000u;
      platform::CopyToReal(pc, kWindowSegment, static_cast<uint16_t>(done), chunk.data() + done,
                           static_cast<uint16_t>(piece));
      done += piece;
    }
  }
  // Puts both windows back at the position g.screen records, so that record matches the card again
  // after the painting.
  MoveWindows(static_cast<uint16_t>(g.screen.window_start / granularity_bytes));
}

WindowPositions GraphicsPc::Windows() {
  WindowPositions w;
  platform::VesaGetWindow(pc, 0, &w.a);
  platform::VesaGetWindow(pc, 1, &w.b);
  return w;
}

void GraphicsPc::MoveWindows(uint16_t position) {
  platform::VesaSetWindow(pc, 0, position);
  platform::VesaSetWindow(pc, 1, position);
}

}  // namespace torv_test
