#include "platform/pc/video_adapter.h"

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/pc/machine.h"
#include "platform/pc/video_adapter_state.h"

namespace platform {

namespace {

AdapterMode Graphics(uint16_t number, uint16_t width, uint16_t height, uint8_t bits) {
  return AdapterMode{number, width, height, bits, false};
}

AdapterMode Text(uint16_t number, uint16_t columns, uint16_t rows) {
  return AdapterMode{number, columns, rows, 0, true};
}

std::string Kb(uint64_t bytes) { return std::to_string((bytes + 1023) / 1024) + " KB"; }

std::string ModeName(const AdapterMode& mode) {
  char name[48];
  if (mode.text) {
    snprintf(name, sizeof name, "mode 0x%X (%ux%ut)", mode.number, mode.width, mode.height);
  } else {
    snprintf(name, sizeof name, "mode 0x%X (%ux%ux%u)", mode.number, mode.width, mode.height,
             mode.bits_per_pixel);
  }
  return name;
}

bool IsPowerOfTwo(uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }

// The intensities of the hue wheel: for each of three intensities (high, medium, low) and three
// saturations (high, medium, low), the five 6-bit levels from the weakest to the strongest
// component.
constexpr uint8_t kWheelLevels[9][5] = {
    {0x00, 0x10, 0x1F, 0x2F, 0x3F}, {0x1F, 0x27, 0x2F, 0x37, 0x3F}, {0x2D, 0x31, 0x36, 0x3A, 0x3F},
    {0x00, 0x07, 0x0E, 0x15, 0x1C}, {0x0E, 0x11, 0x15, 0x18, 0x1C}, {0x14, 0x16, 0x18, 0x1A, 0x1C},
    {0x00, 0x04, 0x08, 0x0C, 0x10}, {0x08, 0x0A, 0x0C, 0x0E, 0x10}, {0x0B, 0x0C, 0x0D, 0x0F, 0x10},
};
constexpr uint8_t kGreys[16] = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};

constexpr DacTable BuildDefaultDac() {
  DacTable dac{};
  // The 16 CGA colours: bit 0 blue, bit 1 green, bit 2 red at two thirds, bit 3 adds a third to
  // each; colour 6 is brown (green at one third).
  for (int i = 0; i < 16; ++i) {
    const uint8_t low = (i & 8) ? 0x15 : 0x00;
    dac[3 * i + 0] = static_cast<uint8_t>(low + ((i & 4) ? 0x2A : 0));
    dac[3 * i + 1] = static_cast<uint8_t>(low + ((i & 2) ? 0x2A : 0));
    dac[3 * i + 2] = static_cast<uint8_t>(low + ((i & 1) ? 0x2A : 0));
  }
  dac[3 * 6 + 1] = 0x15;
  for (int i = 0; i < 16; ++i) {
    dac[3 * (16 + i) + 0] = dac[3 * (16 + i) + 1] = dac[3 * (16 + i) + 2] = kGreys[i];
  }
  // The wheel runs blue, magenta, red, yellow, green, cyan and back, in six legs of four steps;
  // each leg moves one component between the weakest and the strongest level.
  int entry = 32;
  for (const auto& level : kWheelLevels) {
    for (int step = 0; step < 24; ++step) {
      const int leg = step / 4;
      const int k = step % 4;
      uint8_t r = 0, g = 0, b = 0;
      switch (leg) {
        case 0: r = level[k], g = level[0], b = level[4]; break;      // red rises
        case 1: r = level[4], g = level[0], b = level[4 - k]; break;  // blue falls
        case 2: r = level[4], g = level[k], b = level[0]; break;      // green rises
        case 3: r = level[4 - k], g = level[4], b = level[0]; break;  // red falls
        case 4: r = level[0], g = level[4], b = level[k]; break;      // blue rises
        default: r = level[0], g = level[4 - k], b = level[4]; break; // green falls
      }
      dac[3 * entry + 0] = r;
      dac[3 * entry + 1] = g;
      dac[3 * entry + 2] = b;
      ++entry;
    }
  }
  return dac;  // entries 248-255 stay black
}

// bytes (even) of blank cells of attribute 07h from cells on: one cell, then the cells so far
// copied after themselves.
void WriteBlankCells(uint8_t* cells, uint32_t bytes) {
  cells[0] = ' ';
  cells[1] = 0x07;
  for (uint32_t done = 2; done < bytes; done *= 2) {
    std::memcpy(cells + done, cells, std::min(done, bytes - done));
  }
}

// Bytes [begin, end) of video memory may no longer be zero.
void MarkWritten(VideoAdapterState& a, uint32_t begin, uint32_t end) {
  if (a.written_begin == a.written_end) {
    a.written_begin = begin;
    a.written_end = end;
    return;
  }
  a.written_begin = std::min(a.written_begin, begin);
  a.written_end = std::max(a.written_end, end);
}

void WritePendingBlanks(VideoAdapterState& a) {
  if (a.pending_blanks_from == 0) return;
  WriteBlankCells(a.memory.get() + a.pending_blanks_from,
                  kTextBufferBytes - a.pending_blanks_from);
  MarkWritten(a, a.pending_blanks_from, kTextBufferBytes);
  a.pending_blanks_from = 0;
}

void UpdateAperture(Machine& pc) {
  VideoAdapterState& a = pc.adapter;
  const uint32_t start =
      a.layout.windowed ? a.window_position[0] * a.granularity_bytes : 0;
  a.aperture_host = a.memory.get() + start;
  a.aperture_begin = a.layout.aperture_linear;
  a.aperture_end = a.layout.aperture_linear + a.layout.aperture_bytes;
}

}  // namespace

AdapterDescription SvgaAdapter() {
  AdapterDescription card;
  card.kind = AdapterKind::kSvga;
  card.modes = {
      Graphics(0x100, 640, 400, 8),   Graphics(0x101, 640, 480, 8),
      Graphics(0x103, 800, 600, 8),   Graphics(0x105, 1024, 768, 8),
      Graphics(0x107, 1280, 1024, 8), Text(0x108, 80, 60),
      Text(0x10C, 132, 43),           Graphics(0x110, 640, 480, 15),
      Graphics(0x111, 640, 480, 16),  Graphics(0x112, 640, 480, 24),
      Graphics(0x113, 800, 600, 15),  Graphics(0x114, 800, 600, 16),
      Graphics(0x115, 800, 600, 24),  Graphics(0x116, 1024, 768, 15),
      Graphics(0x117, 1024, 768, 16), Graphics(0x118, 1024, 768, 24),
  };
  card.memory_kb = 4096;
  card.window_kb = 64;
  card.granularity_kb = 64;
  card.has_vesa_bios = true;
  return card;
}

AdapterDescription VgaAdapter() {
  AdapterDescription card;
  card.kind = AdapterKind::kVga;
  card.memory_kb = 256;
  card.window_kb = 64;
  card.granularity_kb = 64;
  card.has_vesa_bios = false;
  return card;
}

uint16_t ModeBytesPerLine(const AdapterMode& mode) {
  if (mode.text) return static_cast<uint16_t>(2 * mode.width);
  const uint32_t bytes = mode.width * ((mode.bits_per_pixel + 7u) / 8u);
  return bytes > 0xFFFF ? 0 : static_cast<uint16_t>(bytes);
}

uint32_t ModeBytes(const AdapterMode& mode) {
  if (mode.text) return 2u * mode.width * mode.height;
  return static_cast<uint32_t>(mode.width) * ((mode.bits_per_pixel + 7u) / 8u) * mode.height;
}

AdapterCheck CheckAdapterDescription(const AdapterDescription& card) {
  const auto fail = [](AdapterField field, std::string text) {
    return AdapterCheck{field, std::move(text)};
  };
  if (card.memory_kb < 64 || card.memory_kb > 16384 || card.memory_kb % 64 != 0) {
    return fail(AdapterField::kMemory, "the video memory must be a multiple of 64 KB from 64 to "
                                       "16384 KB (have " + std::to_string(card.memory_kb) + ")");
  }
  if (card.window_kb < 1 || card.window_kb > 64) {
    return fail(AdapterField::kWindow, "the window must be 1 to 64 KB (have " +
                                           std::to_string(card.window_kb) + ")");
  }
  if (!IsPowerOfTwo(card.granularity_kb) || card.granularity_kb > card.window_kb) {
    return fail(AdapterField::kWindow,
                "the granularity must be a power of two of at most the window (have " +
                    std::to_string(card.granularity_kb) + " KB)");
  }
  if (card.window_kb % card.granularity_kb != 0) {
    return fail(AdapterField::kWindow,
                "the window (" + std::to_string(card.window_kb) +
                    " KB) must be a multiple of the granularity (" +
                    std::to_string(card.granularity_kb) + " KB)");
  }
  if (card.modes.size() > kMaxAdapterModes) {
    return fail(AdapterField::kModes, "at most " + std::to_string(kMaxAdapterModes) +
                                          " modes (have " + std::to_string(card.modes.size()) +
                                          ")");
  }
  if (!card.has_vesa_bios && !card.modes.empty()) {
    return fail(AdapterField::kModes, "a card without a VESA BIOS lists no modes");
  }
  // Mode numbers seen, by number (each is checked to be below 0x4000 first).
  std::bitset<0x4000> numbers;
  const uint64_t memory_bytes = uint64_t{card.memory_kb} * 1024;
  for (const AdapterMode& mode : card.modes) {
    // Only a failure names the mode: a card that passes costs no formatting.
    const auto name = [&mode] { return ModeName(mode); };
    if (mode.number < 0x100 || mode.number > 0x3FFF) {
      return fail(AdapterField::kModes, name() + ": VESA mode numbers are 0x100 to 0x3FFF");
    }
    if (numbers.test(mode.number)) {
      return fail(AdapterField::kModes, name() + " is listed twice");
    }
    numbers.set(mode.number);
    if (mode.width == 0 || mode.height == 0) {
      return fail(AdapterField::kModes, name() + " has no pixels");
    }
    if (mode.text) {
      if (mode.width > 255 || mode.height > 255) {
        return fail(AdapterField::kModes,
                    name() + ": a text mode has at most 255 columns and rows");
      }
      if (ModeBytes(mode) > kTextBufferBytes) {
        return fail(AdapterField::kModes,
                    name() + " needs " + Kb(ModeBytes(mode)) +
                        " of text buffer, which holds 32 KB");
      }
      continue;
    }
    const uint8_t bits = mode.bits_per_pixel;
    if (bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32) {
      return fail(AdapterField::kModes, name() + ": bits per pixel are 8, 15, 16, 24 or 32");
    }
    if (ModeBytesPerLine(mode) == 0) {
      return fail(AdapterField::kModes, name() + ": a scan line would be over 65535 bytes");
    }
    if (ModeBytes(mode) > memory_bytes) {
      return fail(AdapterField::kModes, name() + " needs " + Kb(ModeBytes(mode)) +
                                            " of video memory, the card has " +
                                            std::to_string(card.memory_kb) + " KB");
    }
  }
  return AdapterCheck{};
}

// Built by the compiler: the table is constant data, with nothing to build or guard at the first
// mode set.
constexpr DacTable kDefaultDac = BuildDefaultDac();

const DacTable& DefaultDac() { return kDefaultDac; }

void InitVideoAdapter(Machine& pc) {
  const AdapterCheck check = CheckAdapterDescription(pc.config.adapter);
  if (check.field != AdapterField::kNone) {
    throw std::invalid_argument("bad adapter description: " + check.text);
  }
  VideoAdapterState& a = pc.adapter;
  a = VideoAdapterState{};
  a.memory_bytes = pc.config.adapter.memory_kb * 1024;
  a.granularity_bytes = pc.config.adapter.granularity_kb * 1024u;
  a.memory = TakeZeroedBytes(a.memory_bytes + kVideoScratchBytes);
  a.dac = DefaultDac();
  UpdateAperture(pc);
}

void SetAdapterLayout(Machine& pc, const ScreenLayout& layout, bool keep_memory) {
  VideoAdapterState& a = pc.adapter;
  // Memory kept holds every blank cell of the text mode before.
  if (keep_memory) WritePendingBlanks(a);
  a.layout = layout;
  a.window_position = {0, 0};
  if (!keep_memory) {
    // Only what may have been written since the last clear: a mode set clears 4 MiB at most
    // where a picture touched a few hundred KiB (and a small one a few bytes in the middle).
    std::memset(a.memory.get() + a.written_begin, 0, a.written_end - a.written_begin);
    a.written_begin = 0;
    a.written_end = 0;
    a.pending_blanks_from = 0;
    if (layout.format == PixelFormat::kText) {
      // The screen's cells now (80 x 25 fills one of the buffer's eight host pages), the rest of
      // the buffer at its first access.
      const uint32_t screen =
          std::min<uint32_t>(2u * layout.width * layout.height, kTextBufferBytes);
      WriteBlankCells(a.memory.get(), screen);
      MarkWritten(a, 0, screen);
      if (screen < kTextBufferBytes) a.pending_blanks_from = screen;
    }
  }
  a.dac = DefaultDac();
  UpdateAperture(pc);
  MarkScreenChanged(pc);
}

const ScreenLayout& AdapterLayout(const Machine& pc) { return pc.adapter.layout; }

bool SetAdapterWindow(Machine& pc, uint8_t window, uint16_t position) {
  VideoAdapterState& a = pc.adapter;
  if (window > 1) return false;
  if (uint64_t{position} * a.granularity_bytes >= a.memory_bytes) return false;
  a.window_position[window] = position;
  if (window == 0) UpdateAperture(pc);
  return true;
}

uint16_t AdapterWindow(const Machine& pc, uint8_t window) {
  return window > 1 ? 0 : pc.adapter.window_position[window];
}

void SetDacRegister(Machine& pc, uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  uint8_t* entry = pc.adapter.dac.data() + 3 * index;
  entry[0] = red & 0x3F;
  entry[1] = green & 0x3F;
  entry[2] = blue & 0x3F;
  MarkScreenChanged(pc);
}

const DacTable& AdapterDac(const Machine& pc) { return pc.adapter.dac; }

const uint8_t* VideoMemory(const Machine& pc) { return pc.adapter.memory.get(); }
uint32_t VideoMemoryBytes(const Machine& pc) { return pc.adapter.memory_bytes; }

uint8_t* ApertureBytes(Machine& pc, uint32_t linear) {
  VideoAdapterState& a = pc.adapter;
  if (linear < a.aperture_begin || linear >= a.aperture_end) return nullptr;
  WritePendingBlanks(a);
  return a.aperture_host + (linear - a.aperture_begin);
}

void MarkVideoWritten(Machine& pc, const uint8_t* host, uint32_t count) {
  VideoAdapterState& a = pc.adapter;
  const uint32_t total = a.memory_bytes + kVideoScratchBytes;
  const uint32_t begin = static_cast<uint32_t>(host - a.memory.get());
  if (count == 0 || begin >= total) return;
  MarkWritten(a, begin, std::min(begin + count, total));
}

void MarkScreenChanged(Machine& pc) { ++pc.adapter.generation; }
uint64_t ScreenGeneration(const Machine& pc) { return pc.adapter.generation; }

}  // namespace platform
