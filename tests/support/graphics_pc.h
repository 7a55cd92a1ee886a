// Test support for the graphics run-time: an emulated PC with the display adapter a test asks
// for, its run-time and a fresh graphics data area, with video memory read directly from the
// adapter (not through the window, so that what the writer put there is seen where it is).
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/graphics.h"
#include "platform/pc/machine.h"
#include "platform/pc/video_adapter.h"
#include "runtime/runtime.h"

namespace torv_test {

// A graphics mode of a card's list.
platform::AdapterMode Mode(uint16_t number, uint16_t width, uint16_t height, uint8_t bits);
// A card of 4 MiB with these modes and windows of window_kb in steps of granularity_kb.
platform::AdapterDescription CustomCard(std::vector<platform::AdapterMode> modes,
                                        uint16_t window_kb, uint16_t granularity_kb);

struct WindowPositions {
  uint16_t a = 0;
  uint16_t b = 0;
  bool operator==(const WindowPositions&) const = default;
};

class GraphicsPc {
 public:
  explicit GraphicsPc(const platform::AdapterDescription& card = platform::SvgaAdapter());
  GraphicsPc(const GraphicsPc&) = delete;
  GraphicsPc& operator=(const GraphicsPc&) = delete;

  platform::Machine pc;
  runtime::Runtime rt;
  graphics::Graphics g;

  // count bytes of video memory from address.
  std::vector<uint8_t> Video(uint32_t address, uint32_t count);
  // The first count bytes of video memory set to PaintedByte(address), so that a byte written
  // and a byte left alone can be told apart. Written through window A of the mode in effect;
  // both windows are then put back where the writer's window start says they are.
  void PaintVideo(uint32_t count);
  // Where the VESA BIOS says windows A and B are (INT 10h AX=4F05h BH=01h).
  WindowPositions Windows();
  // Moves both windows behind the writer's back (INT 10h AX=4F05h BH=00h).
  void MoveWindows(uint16_t position);
};

// The byte PaintVideo leaves at address.
inline uint8_t PaintedByte(uint32_t address) { return static_cast<uint8_t>(address * 7 + 1); }

}  // namespace torv_test
