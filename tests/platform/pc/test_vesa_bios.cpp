// The VESA BIOS 2.0 of the virtual adapter: controller information with the mode list in the
// BIOS's ROM area, mode information in the VESA layout, set mode (BIOS numbers too), current
// mode, window control; and the `vga` card, which has none of it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pc/bios_video.h"
#include "platform/pc/machine.h"
#include "platform/pc/real_memory.h"
#include "platform/pc/vesa_bios.h"
#include "platform/pc/video_adapter.h"
#include "tests/support/hex.h"

namespace {

using platform::Machine;
using platform::MachineConfig;
namespace mi = platform::mode_info;
namespace vi = platform::vbe_info;

using torv_test::HexValue;

// Low byte first, as the PC stores words: bytes 00 02 give 0x0200. The operands are promoted to
// int, hence the cast back.
uint16_t Get16(const uint8_t* block, uint16_t offset) {
  return static_cast<uint16_t>(block[offset] | block[offset + 1] << 8);
}

// Builds a card from a mode list whose entries give number, width, height, bits per pixel and
// whether it is a text mode. The defaults are a 64 KB window moved in 64 KB steps over 4 MiB.
MachineConfig Custom(std::vector<platform::AdapterMode> modes, uint16_t window_kb = 64,
                     uint16_t granularity_kb = 64, uint32_t memory_kb = 4096) {
  MachineConfig config;
  config.adapter.kind = platform::AdapterKind::kCustom;
  config.adapter.modes = std::move(modes);
  config.adapter.window_kb = window_kb;
  config.adapter.granularity_kb = granularity_kb;
  config.adapter.memory_kb = memory_kb;
  return config;
}

// A zero-ended string of the ROM area, through a far pointer of an information block.
std::string FarString(Machine& pc, const uint8_t* block, uint16_t at) {
  std::string text;
  const uint16_t offset = Get16(block, at);
  // A far pointer stores its offset word first and its segment word second.
  const uint16_t segment = Get16(block, static_cast<uint16_t>(at + 2));
  // The bound ends the loop when no zero byte turns up; a longer string comes back cut to 64
  // characters.
  for (uint16_t i = 0; i < 64; ++i) {
    // The cast wraps the offset at 64 KB, keeping the read in the same segment.
    const uint8_t c = platform::ReadRealByte(pc, segment, static_cast<uint16_t>(offset + i));
    if (c == 0) break;
    text += static_cast<char>(c);
  }
  return text;
}

TEST(VesaBios, ControllerInformationFillsExactly256Bytes) {
  Machine pc(MachineConfig{});
  // Twice the size of the block and filled with a value other than 0, so that the test can tell
  // bytes written as 0 from bytes not touched at all.
  std::array<uint8_t, 512> buffer;
  buffer.fill(0xAB);
  ASSERT_EQ(platform::VesaControllerInfo(pc, buffer.data()), platform::kVesaSuccess);
  EXPECT_EQ(std::memcmp(buffer.data(), "VESA", 4), 0);
  EXPECT_EQ(Get16(buffer.data(), vi::kVersion), 0x0200);
  EXPECT_EQ(Get16(buffer.data(), vi::kTotalMemory), 64) << "4 MiB in 64 KB units";
  EXPECT_EQ(FarString(pc, buffer.data(), vi::kOemStringPtr), "TORV virtual adapter");
  // The fields checked above lie in the first 20 bytes; from there to 255 the block must have been
  // cleared over the fill.
  for (size_t i = 20; i < 256; ++i) {
    ASSERT_EQ(buffer[i], 0) << "byte " << i << ": reserved without a \"VBE2\" signature";
  }
  for (size_t i = 256; i < buffer.size(); ++i) {
    ASSERT_EQ(buffer[i], 0xAB) << "byte " << i << " past the block was written";
  }
  // The mode list lies in the BIOS's ROM area, not in the caller's buffer.
  const uint16_t list_offset = Get16(buffer.data(), vi::kVideoModePtr);
  const uint16_t list_segment = Get16(buffer.data(), vi::kVideoModePtr + 2);
  EXPECT_EQ(list_segment, 0xC000);
  std::vector<uint16_t> have;
  // The loop has no condition of its own: it stops at the end marker, or once more than 300 modes
  // are read, so a list without its marker fails the comparison instead of running on.
  for (uint16_t at = list_offset;; at = static_cast<uint16_t>(at + 2)) {
    const uint16_t mode = platform::ReadRealWord(pc, list_segment, at);
    if (mode == platform::kVesaModeListEnd || have.size() > 300) break;
    have.push_back(mode);
  }
  // Vectors compare in order, so the list must be ascending as well as complete. The gaps matter
  // too: 0x102 and 0x119 serve as unknown modes in the tests further down.
  const std::vector<uint16_t> want = {0x100, 0x101, 0x103, 0x105, 0x107, 0x108,
                                      0x10C, 0x110, 0x111, 0x112, 0x113, 0x114,
                                      0x115, 0x116, 0x117, 0x118};
  EXPECT_EQ(have, want);
}

TEST(VesaBios, ModeInformationInTheVesaLayout) {
  // One expected field. The flag says whether to compare two bytes or one, since a byte field read
  // as a word would take in its neighbour.
  struct Want {
    uint16_t offset;
    uint16_t value;
    bool word;
  };
  struct Case {
    const char* name;
    MachineConfig config;
    uint16_t mode;
    std::vector<Want> want;
  };
  const auto W = [](uint16_t offset, uint16_t value) { return Want{offset, value, true}; };
  const auto B = [](uint16_t offset, uint16_t value) { return Want{offset, value, false}; };
  // Image pages are the whole frames that fit, less one: 4 MiB over 640 x 480 bytes is 13.65, so
  // 13 frames and the value 12, while 512 KB holds one frame and gives 0. A scan line counts whole
  // bytes per pixel, so 15 bits take two and 640 pixels take 1280 bytes; text takes two bytes a
  // cell, 132 x 2 = 264. In the 15-bit mode the unused top bit is reported as a reserved mask of
  // size 1 at position 15.
  const Case cases[] = {
      {"svga 640x480x8",
       MachineConfig{},
       0x101,
       {W(mi::kModeAttributes, 0x1F), B(mi::kWinAAttributes, 0x07), B(mi::kWinBAttributes, 0x01),
        W(mi::kWinGranularity, 64), W(mi::kWinSize, 64), W(mi::kWinASegment, 0xA000),
        W(mi::kWinBSegment, 0xA000), W(mi::kWinFuncPtr, 0), W(mi::kBytesPerScanLine, 640),
        W(mi::kXResolution, 640), W(mi::kYResolution, 480), B(mi::kXCharSize, 8),
        B(mi::kYCharSize, 16), B(mi::kNumberOfPlanes, 1), B(mi::kBitsPerPixel, 8),
        B(mi::kMemoryModel, 4), B(mi::kNumberOfImagePages, 12), B(mi::kRedMaskSize, 0)}},
      {"svga 640x480x15",
       MachineConfig{},
       0x110,
       {W(mi::kBytesPerScanLine, 1280), B(mi::kBitsPerPixel, 15), B(mi::kMemoryModel, 6),
        B(mi::kRedMaskSize, 5), B(mi::kRedFieldPosition, 10), B(mi::kGreenMaskSize, 5),
        B(mi::kGreenFieldPosition, 5), B(mi::kBlueMaskSize, 5), B(mi::kBlueFieldPosition, 0),
        B(mi::kRsvdMaskSize, 1), B(mi::kRsvdFieldPosition, 15)}},
      {"svga 800x600x16",
       MachineConfig{},
       0x114,
       {W(mi::kBytesPerScanLine, 1600), W(mi::kXResolution, 800), B(mi::kBitsPerPixel, 16),
        B(mi::kRedMaskSize, 5), B(mi::kRedFieldPosition, 11), B(mi::kGreenMaskSize, 6),
        B(mi::kGreenFieldPosition, 5), B(mi::kBlueMaskSize, 5), B(mi::kBlueFieldPosition, 0),
        B(mi::kRsvdMaskSize, 0)}},
      {"svga 1024x768x24",
       MachineConfig{},
       0x118,
       {W(mi::kBytesPerScanLine, 3072), W(mi::kYResolution, 768), B(mi::kBitsPerPixel, 24),
        B(mi::kRedMaskSize, 8), B(mi::kRedFieldPosition, 16), B(mi::kGreenMaskSize, 8),
        B(mi::kGreenFieldPosition, 8), B(mi::kBlueMaskSize, 8), B(mi::kBlueFieldPosition, 0),
        B(mi::kNumberOfImagePages, 0)}},
      {"svga 132x43 text",
       MachineConfig{},
       0x10C,
       {W(mi::kModeAttributes, 0x0F), W(mi::kWinASegment, 0xB800), W(mi::kBytesPerScanLine, 264),
        W(mi::kXResolution, 132), W(mi::kYResolution, 43), B(mi::kYCharSize, 8),
        B(mi::kBitsPerPixel, 4), B(mi::kMemoryModel, 0)}},
      {"custom 64/4 window",
       Custom({{0x101, 640, 480, 8, false}}, 64, 4, 512),
       0x101,
       {W(mi::kWinGranularity, 4), W(mi::kWinSize, 64), B(mi::kNumberOfImagePages, 0)}},
      {"custom 32-bit",
       Custom({{0x120, 320, 240, 32, false}}),
       0x120,
       {W(mi::kBytesPerScanLine, 1280), B(mi::kBitsPerPixel, 32), B(mi::kRsvdMaskSize, 8),
        B(mi::kRsvdFieldPosition, 24), B(mi::kYCharSize, 8)}},
  };
  for (const Case& c : cases) {
    Machine pc(c.config);
    // Larger than the 256-byte block, so a write past its end lands in the filled tail and shows.
    std::array<uint8_t, 300> block;
    block.fill(0xAB);
    ASSERT_EQ(platform::VesaModeInfo(pc, c.mode, block.data()), platform::kVesaSuccess) << c.name;
    for (const Want& w : c.want) {
      const uint16_t have = w.word ? Get16(block.data(), w.offset) : block[w.offset];
      EXPECT_EQ(have, w.value) << c.name << ", offset " << w.offset << ": have " << HexValue(have)
                               << ", want " << HexValue(w.value);
    }
    EXPECT_EQ(block[256], 0xAB) << c.name << ": 256 bytes, not more";
  }
}

TEST(VesaBios, ModeInformationFailsForBiosNumbersAndUnknownModes) {
  Machine pc(MachineConfig{});
  // 0x03 and 0x13 are modes that set mode accepts, yet they have no VESA information block. 0x102
  // and 0x119 lie among or just past the card's listed numbers without being on the list.
  for (const uint16_t mode : {0x03, 0x13, 0xFF, 0x102, 0x119, 0x7FFF}) {
    std::array<uint8_t, 256> block;
    block.fill(0xAB);
    // AL 4Fh says the function exists and AH 01h that the call failed; success is 0x004F.
    EXPECT_EQ(platform::VesaModeInfo(pc, mode, block.data()), 0x014F) << HexValue(mode);
    EXPECT_EQ(block[0], 0xAB) << HexValue(mode) << ": a failed call leaves the block alone";
  }
}

TEST(VesaBios, SetModeAndCurrentMode) {
  struct Case {
    const char* name;
    uint16_t mode;
    uint16_t want_ax;
    uint16_t want_current;   // 4F03h afterwards (the power-on mode is 3)
    uint16_t want_width;     // the adapter's layout afterwards
  };
  // Bit 15 is a flag and not part of the number, so 0x8103 sets 0x103 and reads back without it.
  // Bit 14 is refused even though 0x101 itself is listed. A refused call must leave the power-on
  // mode, so those rows want mode 3 and width 80.
  const Case cases[] = {
      {"VESA 8-bit", 0x101, 0x004F, 0x101, 640},
      {"VESA 24-bit", 0x118, 0x004F, 0x118, 1024},
      {"VESA text", 0x108, 0x004F, 0x108, 80},
      {"keep memory, bit 15", 0x8103, 0x004F, 0x103, 800},
      {"BIOS 13h", 0x13, 0x004F, 0x13, 320},
      {"BIOS 03h", 0x03, 0x004F, 0x03, 80},
      {"BIOS number the VGA lacks", 0x0A, 0x014F, 0x03, 80},
      {"BIOS number above 14h", 0x6A, 0x014F, 0x03, 80},
      {"unlisted VESA number", 0x102, 0x014F, 0x03, 80},
      {"linear frame buffer, bit 14", 0x4101, 0x014F, 0x03, 80},
  };
  for (const Case& c : cases) {
    // A new machine for each case keeps a mode set by one row from passing for the result of the
    // next.
    Machine pc(MachineConfig{});
    EXPECT_EQ(platform::VesaSetMode(pc, c.mode), c.want_ax) << c.name;
    // No row expects 0, so a call that reported success without storing a mode would be caught.
    uint16_t current = 0;
    EXPECT_EQ(platform::VesaCurrentMode(pc, &current), platform::kVesaSuccess) << c.name;
    EXPECT_EQ(current, c.want_current) << c.name << ": have " << HexValue(current) << ", want "
                                       << HexValue(c.want_current);
    // The width is in pixels for graphics modes and in character columns for text modes, hence 640
    // for 0x101 but 80 for 0x108.
    EXPECT_EQ(platform::AdapterLayout(pc).width, c.want_width) << c.name;
  }
}

TEST(VesaBios, VesaModesFillTheBiosDataArea) {
  Machine pc(MachineConfig{});
  ASSERT_EQ(platform::VesaSetMode(pc, 0x108), platform::kVesaSuccess);
  EXPECT_EQ(platform::GetVideoMode(pc).columns, 80);
  // Rows are stored less one: 59 stands for the 60 rows of mode 0x108.
  EXPECT_EQ(platform::GetFontInformation(pc, 0).rows_less1, 59);
  ASSERT_EQ(platform::VesaSetMode(pc, 0x101), platform::kVesaSuccess);
  EXPECT_GT(platform::GetVideoMode(pc).mode, platform::kLastBiosMode)
      << "a VESA mode is no BIOS mode";
  // Graphics modes get a text grid from their character cell: 640 / 8 gives 80 columns, and 480 /
  // 16 gives 30 rows, stored as 29.
  EXPECT_EQ(platform::GetVideoMode(pc).columns, 80);
  EXPECT_EQ(platform::GetFontInformation(pc, 0).char_height, 16);
  EXPECT_EQ(platform::GetFontInformation(pc, 0).rows_less1, 29);
}

TEST(VesaBios, WindowControl) {
  struct Case {
    const char* name;
    uint16_t granularity_kb;
    uint8_t window;
    uint16_t position;
    uint16_t want_ax;
  };
  // Positions count granules, and the start must lie inside the memory. At 64 KB granules, 63
  // starts at 4032 KB and 64 at 4096 KB, the end of the 4 MiB. At 4 KB granules, 1023 starts at
  // 4092 KB and is accepted although a 64 KB window from there reaches past the end.
  const Case cases[] = {
      {"A at 1", 64, 0, 1, 0x004F},
      {"B at 63, the last 64 KB of 4 MiB", 64, 1, 63, 0x004F},
      {"A at 64 starts past the memory", 64, 0, 64, 0x014F},
      {"B at 64 likewise", 64, 1, 64, 0x014F},
      {"4 KB granules: the last", 4, 0, 1023, 0x004F},
      {"4 KB granules: one more", 4, 0, 1024, 0x014F},
      {"no window C", 64, 2, 0, 0x014F},
  };
  for (const Case& c : cases) {
    Machine pc(Custom({{0x101, 640, 480, 8, false}}, 64, c.granularity_kb, 4096));
    // Puts both windows at 0, the position that a refused move is expected to leave behind.
    ASSERT_EQ(platform::VesaSetMode(pc, 0x101), platform::kVesaSuccess);
    EXPECT_EQ(platform::VesaSetWindow(pc, c.window, c.position), c.want_ax) << c.name;
    uint16_t have = 0xEEEE;
    const uint16_t got = platform::VesaGetWindow(pc, c.window, &have);
    // With no third window there is no position to compare, so only the failure code is checked.
    if (c.window > 1) {
      EXPECT_EQ(got, 0x014F) << c.name;
      continue;
    }
    EXPECT_EQ(have, c.want_ax == 0x004F ? c.position : 0) << c.name;
    // A mode set puts both windows back at 0.
    platform::VesaSetMode(pc, 0x101);
    // This tells something only for the accepted rows, where the window had moved, such as B going
    // from 63 back to 0; the refused ones stood at 0 already.
    platform::VesaGetWindow(pc, c.window, &have);
    EXPECT_EQ(have, 0) << c.name;
  }
}

TEST(VesaBios, CustomCardWithTextModeAndEmptyList) {
  Machine pc(Custom({{0x150, 100, 40, 0, true}}, 64, 64, 64));
  std::array<uint8_t, 256> block{};
  ASSERT_EQ(platform::VesaModeInfo(pc, 0x150, block.data()), platform::kVesaSuccess);
  // Bit 4 of the attributes marks a graphics mode; the svga rows above show the same split, 0x1F
  // for graphics and 0x0F for text.
  EXPECT_EQ(Get16(block.data(), mi::kModeAttributes) & 0x10, 0) << "a text mode";
  ASSERT_EQ(platform::VesaSetMode(pc, 0x150), platform::kVesaSuccess);
  EXPECT_EQ(platform::GetVideoMode(pc).columns, 100);

  // A card without modes still answers the call, and its list pointer leads straight to the end
  // marker. A caller walking the list therefore needs no special case for an empty one.
  Machine empty(Custom({}));
  ASSERT_EQ(platform::VesaControllerInfo(empty, block.data()), platform::kVesaSuccess);
  EXPECT_EQ(platform::ReadRealWord(empty, Get16(block.data(), vi::kVideoModePtr + 2),
                                   Get16(block.data(), vi::kVideoModePtr)),
            platform::kVesaModeListEnd);
}

TEST(VesaBios, TheVgaCardHasNone) {
  MachineConfig config;
  config.adapter = platform::VgaAdapter();
  Machine pc(config);
  std::array<uint8_t, 256> block;
  block.fill(0xAB);
  uint16_t value = 0xEEEE;
  // The braces evaluate the calls in the order written, so all six have run before the first
  // check, and the checks on the block, the value and the mode cover them together.
  const uint16_t results[] = {
      platform::VesaControllerInfo(pc, block.data()),
      platform::VesaModeInfo(pc, 0x101, block.data()),
      platform::VesaSetMode(pc, 0x13),
      platform::VesaCurrentMode(pc, &value),
      platform::VesaSetWindow(pc, 0, 1),
      platform::VesaGetWindow(pc, 0, &value),
  };
  for (const uint16_t ax : results) {
    // A BIOS without VESA support shows it by an AL other than 4Fh. AH is left out, since it means
    // nothing without that.
    EXPECT_NE(ax & 0xFF, platform::kVesaSupported) << "have AX " << HexValue(ax);
  }
  EXPECT_EQ(block[0], 0xAB);
  EXPECT_EQ(value, 0xEEEE);
  EXPECT_EQ(platform::GetVideoMode(pc).mode, 0x03) << "4F02h set nothing";
  // The same number 0x13 that the VESA call above didn't set is accepted by the plain video BIOS
  // call, so the refusal lies with the VESA function and not with the mode.
  platform::SetBiosVideoMode(pc, 0x13);
  EXPECT_EQ(platform::GetVideoMode(pc).mode, 0x13) << "the video BIOS still sets its modes";
}

}  // namespace
