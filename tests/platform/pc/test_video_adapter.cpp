// The virtual adapter: the default palette, the apertures through which real memory reaches video
// memory (window A at A000h, the text buffer at B800h), window moves that copy nothing, harmless
// runs past the end of video memory, and what marks the screen changed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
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

using torv_test::HexValue;

MachineConfig CardConfig(uint16_t window_kb, uint16_t granularity_kb, uint32_t memory_kb) {
  MachineConfig config;
  config.adapter = platform::SvgaAdapter();
  config.adapter.kind = platform::AdapterKind::kCustom;
  config.adapter.window_kb = window_kb;
  config.adapter.granularity_kb = granularity_kb;
  config.adapter.memory_kb = memory_kb;
  // A mode that fits the smallest memory a test asks for.
  config.adapter.modes = {{0x100, 640, 400, 8, false}};
  return config;
}

TEST(VideoAdapter, DefaultPaletteOfTheVga) {
  struct Case {
    int index;
    uint8_t r, g, b;
    const char* what;
  };
  const Case cases[] = {
      {0, 0x00, 0x00, 0x00, "black"},
      {1, 0x00, 0x00, 0x2A, "blue"},
      {6, 0x2A, 0x15, 0x00, "brown"},
      {7, 0x2A, 0x2A, 0x2A, "light grey"},
      {8, 0x15, 0x15, 0x15, "dark grey"},
      {9, 0x15, 0x15, 0x3F, "light blue"},
      {14, 0x3F, 0x3F, 0x15, "yellow"},
      {15, 0x3F, 0x3F, 0x3F, "white"},
      {16, 0x00, 0x00, 0x00, "first grey"},
      {17, 0x05, 0x05, 0x05, "second grey"},
      {23, 0x18, 0x18, 0x18, "eighth grey"},
      {31, 0x3F, 0x3F, 0x3F, "last grey"},
      {32, 0x00, 0x00, 0x3F, "wheel: blue"},
      {33, 0x10, 0x00, 0x3F, "wheel: red rises"},
      {36, 0x3F, 0x00, 0x3F, "wheel: magenta"},
      {40, 0x3F, 0x00, 0x00, "wheel: red"},
      {44, 0x3F, 0x3F, 0x00, "wheel: yellow"},
      {48, 0x00, 0x3F, 0x00, "wheel: green"},
      {52, 0x00, 0x3F, 0x3F, "wheel: cyan"},
      {55, 0x00, 0x10, 0x3F, "wheel: last step back to blue"},
      {56, 0x1F, 0x1F, 0x3F, "medium saturation starts"},
      {80, 0x2D, 0x2D, 0x3F, "low saturation starts"},
      {104, 0x00, 0x00, 0x1C, "medium intensity starts"},
      {176, 0x00, 0x00, 0x10, "low intensity starts"},
      {247, 0x0B, 0x0C, 0x10, "last wheel entry"},
      {248, 0x00, 0x00, 0x00, "black tail"},
      {255, 0x00, 0x00, 0x00, "last entry"},
  };
  Machine pc(MachineConfig{});
  uint8_t dac[3 * 256];
  platform::GetDacBlock(pc, 0, 256, dac);
  for (const Case& c : cases) {
    const uint8_t* have = dac + 3 * c.index;
    EXPECT_TRUE(have[0] == c.r && have[1] == c.g && have[2] == c.b)
        << c.what << " (" << c.index << "): have " << HexValue(have[0]) << "," << HexValue(have[1]) << ","
        << HexValue(have[2]) << ", want " << HexValue(c.r) << "," << HexValue(c.g) << "," << HexValue(c.b);
  }
}

TEST(VideoAdapter, WindowAShowsVideoMemoryAtItsPosition) {
  struct Case {
    const char* name;
    uint16_t window_kb, granularity_kb;
    uint16_t position;
    uint16_t offset;
    uint32_t want_address;  // where a byte written at A000:offset lands in video memory
  };
  const Case cases[] = {
      {"64/64 at 0", 64, 64, 0, 0x1234, 0x1234},
      {"64/64 at 1", 64, 64, 1, 0x0010, 0x10010},
      {"64/64 at the last granule", 64, 64, 3, 0xFFFF, 0x3FFFF},
      {"64/4 at 40", 64, 4, 40, 0x0100, 40 * 4096 + 0x100},
      {"32/16 at 3", 32, 16, 3, 0x7FFF, 3 * 16384 + 0x7FFF},
  };
  for (const Case& c : cases) {
    Machine pc(CardConfig(c.window_kb, c.granularity_kb, 256));
    ASSERT_EQ(platform::VesaSetMode(pc, 0x100), platform::kVesaSuccess) << c.name;
    ASSERT_EQ(platform::VesaSetWindow(pc, 0, c.position), platform::kVesaSuccess) << c.name;
    platform::WriteRealByte(pc, 0xA000, c.offset, 0x5A);
    const uint8_t* memory = platform::VideoMemory(pc);
    EXPECT_EQ(memory[c.want_address], 0x5A) << c.name << ": byte not at " << HexValue(c.want_address);
    EXPECT_EQ(platform::ReadRealByte(pc, 0xA000, c.offset), 0x5A) << c.name;
    const uint8_t* pointer =
        platform::RealPointer(pc, platform::LinearAddress(0xA000, c.offset), 1);
    EXPECT_EQ(pointer, memory + c.want_address)
        << c.name << ": have video memory + " << HexValue(static_cast<uint32_t>(pointer - memory))
        << ", want + " << HexValue(c.want_address);
  }
}

TEST(VideoAdapter, MovingTheWindowCopiesNothingAndRowsLandAtOnce) {
  Machine pc(CardConfig(64, 64, 4096));
  ASSERT_EQ(platform::VesaSetMode(pc, 0x100), platform::kVesaSuccess);
  const uint8_t* memory = platform::VideoMemory(pc);
  // A pointer handed out at position 0 keeps writing where it pointed after the window moved on.
  uint8_t* row = platform::RealPointer(pc, platform::LinearAddress(0xA000, 0xFF00), 256);
  ASSERT_EQ(platform::VesaSetWindow(pc, 0, 1), platform::kVesaSuccess);
  std::memset(row, 7, 256);
  EXPECT_EQ(memory[0xFF00], 7);
  EXPECT_EQ(memory[0xFFFF], 7);
  const uint8_t bytes[4] = {1, 2, 3, 4};
  platform::CopyToReal(pc, 0xA000, 0, bytes, 4);
  EXPECT_EQ(std::memcmp(memory + 0x10000, bytes, 4), 0) << "window at 1 writes from 64 KB on";
  EXPECT_EQ(memory[0], 0) << "the old window's bytes are not touched";
  // A run that passes the segment's end wraps to its start, as real mode does.
  std::vector<uint8_t> run(32, 9);
  platform::CopyToReal(pc, 0xA000, 0xFFF0, run.data(), 32);
  EXPECT_EQ(memory[0x1FFFF], 9);
  EXPECT_EQ(memory[0x1000F], 9);
  EXPECT_EQ(memory[0x10010], 0);
}

TEST(VideoAdapter, RunsPastTheEndOfVideoMemoryAreHarmless) {
  // 256 KB with a 64 KB window of 4 KB granularity: at the last granule only 4 KB of the window
  // lie in video memory.
  Machine pc(CardConfig(64, 4, 256));
  ASSERT_EQ(platform::VesaSetMode(pc, 0x100), platform::kVesaSuccess);
  ASSERT_EQ(platform::VesaSetWindow(pc, 0, 63), platform::kVesaSuccess);
  std::vector<uint8_t> run(0xFFFF, 0xEE);
  platform::CopyToReal(pc, 0xA000, 0, run.data(), 0xFFFF);
  uint8_t* pointer = platform::RealPointer(pc, platform::LinearAddress(0xA000, 0xFFFF), 0x10000);
  std::memset(pointer, 0xDD, 0x10000);  // stays inside the adapter's allocation (ASan checks it)
  platform::FillReal(pc, 0xA000, 0x8000, 0xCC, 0x8000);
  EXPECT_EQ(platform::ReadRealByte(pc, 0xA000, 0x0FFF), 0xEE);
  const uint8_t* memory = platform::VideoMemory(pc);
  EXPECT_EQ(memory[252 * 1024], 0xEE);
  EXPECT_EQ(memory[256 * 1024 - 1], 0xEE);
  EXPECT_EQ(memory[0], 0) << "nothing wraps to the start of video memory";
  // Positions whose start lies beyond the memory are refused and leave the window where it was.
  EXPECT_EQ(platform::VesaSetWindow(pc, 0, 64), 0x014F);
  uint16_t position = 0;
  EXPECT_EQ(platform::VesaGetWindow(pc, 0, &position), platform::kVesaSuccess);
  EXPECT_EQ(position, 63);
}

TEST(VideoAdapter, ApertureOfEachKindOfMode) {
  struct Case {
    const char* name;
    uint16_t vesa_mode;     // set through 4F02h (BIOS numbers too)
    uint16_t shown_segment;  // writes here reach video memory at its start
    uint16_t plain_segment;  // writes here are plain memory
  };
  const Case cases[] = {
      {"colour text (03h)", 0x03, 0xB800, 0xA000},
      {"monochrome text (07h)", 0x07, 0xB000, 0xB800},
      {"CGA graphics (04h)", 0x04, 0xB800, 0xA000},
      {"VGA 256 colours (13h)", 0x13, 0xA000, 0xB800},
      {"16 colours (12h)", 0x12, 0xA000, 0xB800},
      {"VESA graphics (101h)", 0x101, 0xA000, 0xB800},
      {"VESA text (108h)", 0x108, 0xB800, 0xA000},
  };
  for (const Case& c : cases) {
    Machine pc(MachineConfig{});
    ASSERT_EQ(platform::VesaSetMode(pc, c.vesa_mode), platform::kVesaSuccess) << c.name;
    const uint64_t before = platform::ScreenGeneration(pc);
    platform::WriteRealByte(pc, c.plain_segment, 0x10, 0x42);
    EXPECT_EQ(platform::ScreenGeneration(pc), before) << c.name << ": plain memory is no screen";
    EXPECT_NE(platform::VideoMemory(pc)[0x10], 0x42) << c.name;
    EXPECT_EQ(platform::ReadRealByte(pc, c.plain_segment, 0x10), 0x42) << c.name;
    platform::WriteRealByte(pc, c.shown_segment, 0x10, 0x43);
    EXPECT_EQ(platform::VideoMemory(pc)[0x10], 0x43) << c.name;
    EXPECT_GT(platform::ScreenGeneration(pc), before) << c.name;
  }
}

TEST(VideoAdapter, ModeSetsClearMemoryUnlessAskedToKeepIt) {
  struct Case {
    const char* name;
    std::function<void(Machine&)> set;
    bool kept;
    uint8_t want_first_byte;  // a cleared text buffer holds blanks of attribute 07h
  };
  const Case cases[] = {
      {"BIOS 13h", [](Machine& pc) { platform::SetBiosVideoMode(pc, 0x13); }, false, 0},
      {"BIOS 93h keeps", [](Machine& pc) { platform::SetBiosVideoMode(pc, 0x93); }, true, 0x77},
      {"BIOS 03h", [](Machine& pc) { platform::SetBiosVideoMode(pc, 0x03); }, false, ' '},
      {"VESA 101h", [](Machine& pc) { platform::VesaSetMode(pc, 0x101); }, false, 0},
      {"VESA 8101h keeps", [](Machine& pc) { platform::VesaSetMode(pc, 0x8101); }, true, 0x77},
  };
  for (const Case& c : cases) {
    Machine pc(MachineConfig{});
    platform::VesaSetMode(pc, 0x101);
    platform::FillReal(pc, 0xA000, 0, 0x77, 0xFFFF);
    const uint8_t entry[3] = {1, 2, 3};
    platform::SetDacBlock(pc, 0, 1, entry);
    const uint64_t before = platform::ScreenGeneration(pc);
    c.set(pc);
    EXPECT_GT(platform::ScreenGeneration(pc), before) << c.name << ": a mode set is a change";
    EXPECT_EQ(platform::VideoMemory(pc)[0], c.want_first_byte) << c.name;
    EXPECT_EQ(platform::VideoMemory(pc)[0xFFFE], c.kept ? 0x77 : 0) << c.name;
    uint8_t have[3];
    platform::GetDacBlock(pc, 0, 1, have);
    EXPECT_EQ(have[2], 0) << c.name << ": every mode set loads the default palette";
  }
}

// A text mode set writes the screen's blank cells at once and the rest of the 32 KiB buffer at
// its first access: through the aperture every cell reads as a blank, whichever is reached first,
// a mode set keeping memory keeps the blanks, and a clearing one leaves no blank behind.
TEST(VideoAdapter, TheWholeTextBufferIsBlankWhereverItIsReached) {
  const auto all_blank = [](const uint8_t* bytes) {
    for (uint32_t i = 0; i < platform::kTextBufferBytes; i += 2) {
      if (bytes[i] != ' ' || bytes[i + 1] != 0x07) return false;
    }
    return true;
  };
  struct Case {
    const char* name;
    std::function<void(Machine&)> set;  // a text mode
    std::function<void(Machine&)> then;
    bool want_blank;  // every cell of video memory's first 32 KiB after then
  };
  const auto read_last = [](Machine& pc) {
    EXPECT_EQ(platform::ReadRealWord(pc, 0xB800, 0x7FFE), 0x0720);
  };
  const auto read_first = [](Machine& pc) {
    EXPECT_EQ(platform::ReadRealWord(pc, 0xB800, 0), 0x0720);
  };
  const auto pointer_to_second_page = [](Machine& pc) {
    const uint8_t* p = platform::RealPointer(pc, platform::LinearAddress(0xB800, 0x1000), 2);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], ' ');
    EXPECT_EQ(p[1], 0x07);
  };
  const Case cases[] = {
      {"03h, the last cell read", [](Machine& pc) { platform::SetBiosVideoMode(pc, 0x03); },
       read_last, true},
      {"03h, the first cell read", [](Machine& pc) { platform::SetBiosVideoMode(pc, 0x03); },
       read_first, true},
      {"03h, a pointer into the second page",
       [](Machine& pc) { platform::SetBiosVideoMode(pc, 0x03); }, pointer_to_second_page, true},
      {"VESA 108h (80 x 60), the last cell read",
       [](Machine& pc) { platform::VesaSetMode(pc, 0x108); }, read_last, true},
      {"03h, then 93h keeping memory", [](Machine& pc) { platform::SetBiosVideoMode(pc, 0x03); },
       [](Machine& pc) { platform::SetBiosVideoMode(pc, 0x93); }, true},
      {"03h, then 13h clearing it", [](Machine& pc) { platform::SetBiosVideoMode(pc, 0x03); },
       [](Machine& pc) { platform::SetBiosVideoMode(pc, 0x13); }, false},
  };
  for (const Case& c : cases) {
    Machine pc(MachineConfig{});
    platform::VesaSetMode(pc, 0x101);
    platform::FillReal(pc, 0xA000, 0, 0x77, 0xFFFF);
    c.set(pc);
    c.then(pc);
    const uint8_t* memory = platform::VideoMemory(pc);
    EXPECT_EQ(all_blank(memory), c.want_blank) << c.name;
    if (!c.want_blank) {
      uint32_t set = 0;
      for (uint32_t i = 0; i < 0x10000; ++i) set += memory[i] != 0 ? 1 : 0;
      EXPECT_EQ(set, 0u) << c.name << ": have " << set << " bytes set, want none";
    }
  }
}

// A mode set clears only what may have been written since the last clear (the rest was never
// touched): every byte written through any window position, and through a 64 KiB run from the
// aperture's last byte into the scratch behind video memory, reads as zero after it, also when a
// mode set that keeps memory came between.
TEST(VideoAdapter, AModeSetClearsWhateverWasWrittenAnywhere) {
  // 1 MiB with 4 KiB granules: the window at the last granule reaches 60 KiB into the scratch.
  constexpr uint32_t kMemoryKb = 1024;
  constexpr uint16_t kLastGranule = kMemoryKb / 4 - 1;
  struct Case {
    const char* name;
    uint16_t window;     // where the window is when the bytes are written
    bool run_past_end;   // a 64 KiB run from A000:FFFF as well
    bool keep_between;   // a mode set that keeps memory, and the window back at 0, before the clear
  };
  const Case cases[] = {
      {"the first granule", 0, false, false},
      {"the middle", kLastGranule / 2, false, false},
      {"the last granule and a run into the scratch", kLastGranule, true, false},
      {"the last granule, then a keeping mode set", kLastGranule, true, true},
      {"the middle, then a keeping mode set", kLastGranule / 2, false, true},
  };
  for (const Case& c : cases) {
    Machine pc(CardConfig(64, 4, kMemoryKb));
    ASSERT_EQ(platform::VesaSetMode(pc, 0x100), platform::kVesaSuccess) << c.name;
    ASSERT_TRUE(platform::SetAdapterWindow(pc, 0, c.window)) << c.name;
    platform::FillReal(pc, 0xA000, 0, 0x77, 0xFFFF);
    if (c.run_past_end) {
      uint8_t* run = platform::RealPointer(pc, platform::LinearAddress(0xA000, 0xFFFF), 0x10000);
      std::memset(run, 0x55, 0x10000);
    }
    if (c.keep_between) {
      ASSERT_EQ(platform::VesaSetMode(pc, 0x8100), platform::kVesaSuccess) << c.name;
      ASSERT_EQ(platform::VideoMemory(pc)[c.window * 4096u], 0x77) << c.name << ": kept";
    }
    ASSERT_EQ(platform::VesaSetMode(pc, 0x100), platform::kVesaSuccess) << c.name;
    const uint8_t* memory = platform::VideoMemory(pc);
    const uint32_t bytes = platform::VideoMemoryBytes(pc);
    uint32_t first_set = bytes;
    for (uint32_t i = 0; i < bytes && first_set == bytes; ++i) {
      if (memory[i] != 0) first_set = i;
    }
    EXPECT_EQ(first_set, bytes) << c.name << ": have a byte " << HexValue(memory[first_set])
                                << " at " << HexValue(first_set) << ", want all zero";
    // The scratch, through the window at the last granule and a run from its last byte.
    ASSERT_TRUE(platform::SetAdapterWindow(pc, 0, kLastGranule)) << c.name;
    for (uint32_t offset = 0; offset < 0x10000; ++offset) {
      const uint8_t have = platform::ReadRealByte(pc, 0xA000, static_cast<uint16_t>(offset));
      ASSERT_EQ(have, 0) << c.name << ": have " << HexValue(have) << " at A000:" << HexValue(offset)
                         << ", want 0";
    }
    const uint8_t* run =
        platform::RealPointer(pc, platform::LinearAddress(0xA000, 0xFFFF), 0x10000);
    for (uint32_t i = 0; i < 0x10000; ++i) {
      ASSERT_EQ(run[i], 0) << c.name << ": have " << HexValue(run[i]) << " at A000:FFFF + "
                           << HexValue(i) << ", want 0";
    }
  }
}

TEST(VideoAdapter, WhatMarksTheScreenChanged) {
  struct Case {
    const char* name;
    std::function<void(Machine&)> action;
    bool changes;
  };
  const uint8_t bytes[3] = {1, 2, 3};  // one DAC entry (three values); the copy takes two
  const Case cases[] = {
      {"byte written in the window", [](Machine& pc) { platform::WriteRealByte(pc, 0xA000, 5, 1); },
       true},
      {"word written in the window",
       [](Machine& pc) { platform::WriteRealWord(pc, 0xA000, 0xFFFF, 1); }, true},
      {"run copied into the window",
       [&](Machine& pc) { platform::CopyToReal(pc, 0xA000, 9, bytes, 2); }, true},
      {"fill of the window", [](Machine& pc) { platform::FillReal(pc, 0xA000, 0, 3, 100); }, true},
      {"pointer into the window",
       [](Machine& pc) { platform::RealPointer(pc, 0xA0000, 100); }, true},
      {"DAC block", [&](Machine& pc) { platform::SetDacBlock(pc, 4, 1, bytes); }, true},
      {"window moved",
       [](Machine& pc) { platform::VesaSetWindow(pc, 0, 1); }, false},
      {"read of the window", [](Machine& pc) { platform::ReadRealWord(pc, 0xA000, 0); }, false},
      {"copy out of the window",
       [](Machine& pc) {
         uint8_t out[8];
         platform::CopyFromReal(pc, out, 0xA000, 0, 8);
       },
       false},
      {"write of conventional memory",
       [](Machine& pc) { platform::WriteRealByte(pc, 0x2000, 0, 1); }, false},
      {"pointer into conventional memory",
       [](Machine& pc) { platform::RealPointer(pc, 0x20000, 100); }, false},
      {"run that ends just below the window",
       [&](Machine& pc) { platform::CopyToReal(pc, 0x9FFF, 0x000E, bytes, 2); }, false},
  };
  for (const Case& c : cases) {
    Machine pc(MachineConfig{});
    platform::VesaSetMode(pc, 0x101);
    const uint64_t before = platform::ScreenGeneration(pc);
    c.action(pc);
    EXPECT_EQ(platform::ScreenGeneration(pc) != before, c.changes)
        << c.name << ": have " << (platform::ScreenGeneration(pc) != before) << ", want "
        << c.changes;
  }
}

TEST(VideoAdapter, CardDescriptionsThatCannotBeBuilt) {
  using platform::AdapterField;
  struct Case {
    const char* name;
    std::function<void(platform::AdapterDescription&)> change;
    AdapterField want_field;
    std::string want_text;
  };
  const Case cases[] = {
      {"the svga card", [](platform::AdapterDescription&) {}, AdapterField::kNone, ""},
      {"memory not a multiple of 64", [](auto& c) { c.memory_kb = 100; }, AdapterField::kMemory,
       "the video memory must be a multiple of 64 KB from 64 to 16384 KB (have 100)"},
      {"no memory", [](auto& c) { c.memory_kb = 0; }, AdapterField::kMemory,
       "the video memory must be a multiple of 64 KB from 64 to 16384 KB (have 0)"},
      {"window of 0", [](auto& c) { c.window_kb = 0; }, AdapterField::kWindow,
       "the window must be 1 to 64 KB (have 0)"},
      {"window over 64 KB", [](auto& c) { c.window_kb = 128; }, AdapterField::kWindow,
       "the window must be 1 to 64 KB (have 128)"},
      {"granularity not a power of two",
       [](auto& c) {
         c.window_kb = 48;
         c.granularity_kb = 24;
       },
       AdapterField::kWindow,
       "the granularity must be a power of two of at most the window (have 24 KB)"},
      {"window not a multiple of the granularity",
       [](auto& c) {
         c.window_kb = 48;
         c.granularity_kb = 32;
       },
       AdapterField::kWindow, "the window (48 KB) must be a multiple of the granularity (32 KB)"},
      {"mode over the memory", [](auto& c) { c.memory_kb = 1024; }, AdapterField::kModes,
       "mode 0x107 (1280x1024x8) needs 1280 KB of video memory, the card has 1024 KB"},
      {"mode number below 0x100", [](auto& c) { c.modes[0].number = 0x13; },
       AdapterField::kModes, "mode 0x13 (640x400x8): VESA mode numbers are 0x100 to 0x3FFF"},
      {"mode listed twice", [](auto& c) { c.modes[1].number = 0x100; }, AdapterField::kModes,
       "mode 0x100 (640x480x8) is listed twice"},
      {"12 bits per pixel", [](auto& c) { c.modes[0].bits_per_pixel = 12; }, AdapterField::kModes,
       "mode 0x100 (640x400x12): bits per pixel are 8, 15, 16, 24 or 32"},
      {"text mode over the text buffer",
       [](auto& c) { c.modes[5] = platform::AdapterMode{0x108, 200, 100, 0, true}; },
       AdapterField::kModes, "mode 0x108 (200x100t) needs 40 KB of text buffer, which holds 32 KB"},
  };
  for (const Case& c : cases) {
    platform::AdapterDescription card = platform::SvgaAdapter();
    c.change(card);
    const platform::AdapterCheck have = platform::CheckAdapterDescription(card);
    EXPECT_EQ(have.field, c.want_field) << c.name;
    EXPECT_EQ(have.text, c.want_text) << c.name;
  }
}

}  // namespace
