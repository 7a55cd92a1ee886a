// The virtual display adapter of the emulated PC: video memory, the DAC, the layout of the mode in
// effect, windows A and B, and the apertures through which real memory reaches video memory. The
// video BIOS and the VESA BIOS drive it; the displays and the snapshot writer see it through the
// screen view the machine fills from it (platform/display/screen_view.h). Nothing above
// platform/ includes this header.
//
// Apertures. Graphics modes on the A000 segment show window A: real-memory addresses A0000h to
// AFFFFh are video memory from window A's start on. Text modes show their text buffer at B8000h
// (B0000h for the monochrome mode 07h), fixed at the start of video memory, two bytes a cell
// (character, attribute). Addresses outside the aperture of the mode in effect are plain memory
// that no display shows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/screen_view.h"

namespace platform {

struct Machine;

enum class AdapterKind : uint8_t {
  kSvga,    // 4 MiB, 64 KB windows of 64 KB granularity, the standard mode list
  kVga,     // 256 KB, no VESA BIOS
  kCustom,  // modes, window and memory as described
};

// One mode of the VESA BIOS's list. Graphics modes give pixels, text modes characters.
struct AdapterMode {
  uint16_t number = 0;          // 0x100-0x3FFF
  uint16_t width = 0;           // pixels, or text columns
  uint16_t height = 0;          // pixels, or text rows
  uint8_t bits_per_pixel = 0;   // 8, 15, 16, 24 or 32; 0 for a text mode
  bool text = false;
};

// The card: what TORV_ADAPTER and TORV_VESA_* describe.
struct AdapterDescription {
  AdapterKind kind = AdapterKind::kSvga;
  std::vector<AdapterMode> modes;  // in the order of the BIOS's list; empty for kVga
  uint32_t memory_kb = 4096;       // a multiple of 64, 64 to 16384
  uint16_t window_kb = 64;         // 1-64, a multiple of the granularity
  uint16_t granularity_kb = 64;    // a power of two, at most the window
  bool has_vesa_bios = true;
};

AdapterDescription SvgaAdapter();
AdapterDescription VgaAdapter();

// The longest mode list a card may have (its copy in the BIOS's ROM area holds that many words
// and the end marker).
inline constexpr uint16_t kMaxAdapterModes = 256;
// Text buffers hold 32 KB: a text mode's columns x rows x 2 must fit.
inline constexpr uint32_t kTextBufferBytes = 0x8000;

// The bytes a mode needs in video memory (a text mode: its text buffer).
uint32_t ModeBytes(const AdapterMode& mode);
// Bytes from one scan line to the next (a text row: 2 bytes a column).
uint16_t ModeBytesPerLine(const AdapterMode& mode);
// What is wrong with a card's description, and in which part of it.
enum class AdapterField : uint8_t { kNone, kModes, kWindow, kMemory };
struct AdapterCheck {
  AdapterField field = AdapterField::kNone;  // kNone: the card can be built
  std::string text;  // why not, in a few words: "mode 0x101 (640x480x8) needs 300 KB, ..."
};
AdapterCheck CheckAdapterDescription(const AdapterDescription& card);

// The layout of the mode in effect.
struct ScreenLayout {
  PixelFormat format = PixelFormat::kText;
  uint16_t width = 80;            // pixels, or text columns
  uint16_t height = 25;           // pixels, or text rows
  uint16_t bytes_per_line = 160;  // scan line, or text row
  uint32_t aperture_linear = 0xB8000;  // where real memory shows video memory
  uint32_t aperture_bytes = kTextBufferBytes;
  bool windowed = false;  // the aperture shows window A; else the start of video memory
};

inline constexpr uint32_t kWindowApertureLinear = 0xA0000;
inline constexpr uint32_t kWindowApertureBytes = 0x10000;
inline constexpr uint32_t kColourTextLinear = 0xB8000;
inline constexpr uint32_t kMonoTextLinear = 0xB0000;
// Real-memory addresses that may belong to an aperture: A0000h up to C0000h.
inline constexpr uint32_t kAdapterLinearLow = 0xA0000;
inline constexpr uint32_t kAdapterLinearHigh = 0xC0000;

// The standard VGA default palette: the 16 CGA colours, 16 greys, a wheel of 24 hues at three
// intensities and three saturations (216 entries), and 8 black ones.
const DacTable& DefaultDac();

// Switches the adapter to layout: windows A and B at 0, the DAC reloaded with the default
// palette, video memory cleared (zeros; the text buffer blank cells of attribute 07h) unless
// keep_memory. Marks the screen changed. In a text mode the cells past the screen's are written
// at the first access through the aperture (VideoMemory shows them before as zeros).
void SetAdapterLayout(Machine& pc, const ScreenLayout& layout, bool keep_memory);
const ScreenLayout& AdapterLayout(const Machine& pc);

// Windows A (0) and B (1), positions in granularity units. False (nothing moved) for another
// window or a position whose start lies at or beyond the end of video memory.
bool SetAdapterWindow(Machine& pc, uint8_t window, uint16_t position);
uint16_t AdapterWindow(const Machine& pc, uint8_t window);

// The DAC registers (6-bit values). Writing them marks the screen changed.
void SetDacRegister(Machine& pc, uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
const DacTable& AdapterDac(const Machine& pc);

// Video memory: VideoMemoryBytes() bytes from VideoMemory() on.
const uint8_t* VideoMemory(const Machine& pc);
uint32_t VideoMemoryBytes(const Machine& pc);

// The host bytes behind real-memory address linear when it lies in the aperture of the mode in
// effect, or nullptr. Any run of up to 64 KiB from the returned pointer stays inside the adapter's
// allocation: a run past the end of video memory lands in scratch bytes no display shows.
uint8_t* ApertureBytes(Machine& pc, uint32_t linear);

// count bytes from host (a pointer ApertureBytes gave) have been written, or may be: the next
// mode set clears video memory up to there. Writes through the real-memory primitives and the
// pointers RealPointer hands out (any 64 KiB from them) are marked; video memory comes zeroed,
// so the first mode set clears only what was written before it.
void MarkVideoWritten(Machine& pc, const uint8_t* host, uint32_t count);

// Screen changes: a counter that grows at every change (a write through an aperture, a pointer
// into one handed out, a DAC load, a mode set). Displays and snapshots remember the value they
// last showed.
void MarkScreenChanged(Machine& pc);
uint64_t ScreenGeneration(const Machine& pc);

}  // namespace platform
