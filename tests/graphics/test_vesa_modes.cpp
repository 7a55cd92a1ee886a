// The mode list (filter, sort, capacity) and the mode set with its description of the mode in
// effect, against the virtual adapter's cards.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/mode_info.h"
#include "graphics/vesa_modes.h"
#include "platform/pc/bios_video.h"
#include "platform/pc/real_memory.h"
#include "platform/pc/vesa_bios.h"
#include "tests/support/graphics_pc.h"

namespace {

using graphics::ListVesaModes;
using graphics::SetVideoMode;
using graphics::VideoMode;
using Card = platform::AdapterDescription;
using torv_test::CustomCard;
using torv_test::Mode;
using torv_test::GraphicsPc;

namespace mi = platform::mode_info;

// Runs ListVesaModes and SetVideoMode on emulated PCs built around a chosen adapter and compares
// what they leave behind with literal expectations. The list tests pass in a table and its count,
// then compare the table with a string of hex mode numbers or field by field; one of them first
// patches the mode list in the machine's memory. The mode-set tests read the resulting ScreenState
// and, for results below 256, also ask the video BIOS for its current mode. Each table row builds
// its own GraphicsPc, so no row inherits state from another.
constexpr uint16_t kCapacity = 64;

// Joins the mode numbers in table order as upper-case hex without a prefix, so one string
// comparison checks content, order and count together: 0x13 and 0x100 give "13 100", and a count
// of 0 gives an empty string.
std::string Numbers(const VideoMode* table, uint16_t count) {
  std::string out;
  // A separating space, four hex digits and the zero byte take six of the eight bytes.
  char one[8];
  for (uint16_t i = 0; i < count; ++i) {
    snprintf(one, sizeof one, "%s%X", i ? " " : "", table[i].mode);
    out += one;
  }
  return out;
}

TEST(ListVesaModes, FilterSortAndCapacity) {
  struct Case {
    const char* name;
    Card card;
    std::vector<VideoMode> before;  // entries already in the table
    // Limits the whole table, old entries included: with one entry in before and a capacity of 2,
    // the three listed modes compete for a single place.
    uint16_t capacity;
    uint8_t min_bits;
    uint8_t max_bits;
    const char* want;  // mode numbers in table order
  };
  // At 320 pixels it is narrower than the other modes used here, so any sort moves it to the
  // front. In the last row it stays behind 0x200, which shows that no sort took place.
  const VideoMode vga13{0x13, 320, 200, 8};
  // The order is width ascending, then height ascending, then bits descending. In the third row
  // 0x120 leads with 512 pixels, 0x100 follows with 640x400, and of the two 640x480 modes 0x111
  // with 16 bits comes before 0x101 with 8.
  const Case cases[] = {
      {"the svga card's 8-bit modes: text modes and other depths are left out",
       platform::SvgaAdapter(), {}, kCapacity, 8, 8, "100 101 103 105 107"},
      {"a 0x13 entry stays first, every VESA mode being wider",
       platform::SvgaAdapter(), {vga13}, kCapacity, 8, 8, "13 100 101 103 105 107"},
      {"16-bit before 8-bit of the same size, both after every narrower mode",
       CustomCard({Mode(0x101, 640, 480, 8), Mode(0x111, 640, 480, 16), Mode(0x100, 640, 400, 8),
                   Mode(0x120, 512, 384, 8)},
                  64, 64),
       {}, kCapacity, 8, 16, "120 100 111 101"},
      {"width first, then height, then more bits first; the bounds are inclusive",
       platform::SvgaAdapter(), {}, kCapacity, 15, 24,
       "112 111 110 115 114 113 118 117 116"},
      {"equal entries keep their order, the old ones first",
       CustomCard({Mode(0x130, 640, 480, 8), Mode(0x131, 640, 480, 8)}, 64, 64),
       {VideoMode{0x77, 640, 480, 8}}, kCapacity, 8, 8, "77 130 131"},
      {"the old entries are sorted too", platform::SvgaAdapter(),
       {VideoMode{0x200, 2000, 100, 8}, vga13}, kCapacity, 8, 8, "13 100 101 103 105 107 200"},
      {"a full table keeps the smallest modes, whatever the list's order",
       CustomCard({Mode(0x105, 1024, 768, 8), Mode(0x103, 800, 600, 8), Mode(0x101, 640, 480, 8)},
                  64, 64),
       {vga13}, 2, 8, 8, "13 101"},
      {"capacity reached by the old entries: a smaller mode still displaces a wider one",
       CustomCard({Mode(0x101, 640, 480, 8)}, 64, 64),
       {VideoMode{0x200, 2000, 100, 8}}, 1, 8, 8, "101"},
      {"no mode in the bounds", platform::SvgaAdapter(), {vga13}, kCapacity, 32, 32, "13"},
      {"no VESA BIOS: nothing added and nothing sorted", platform::VgaAdapter(),
       {VideoMode{0x200, 2000, 100, 8}, vga13}, kCapacity, 8, 8, "200 13"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GraphicsPc pc(c.card);
    // The extra entry keeps table[c.capacity] inside the array even when the capacity is the full
    // 64.
    std::array<VideoMode, kCapacity + 1> table{};
    const VideoMode guard{0xDEAD, 1, 1, 1};
    // The fill must come before the old entries are copied in, or it would wipe them. A guard of
    // 1x1 pixels that got into the sort would come out first and show up as DEAD in the string.
    table.fill(guard);
    for (size_t i = 0; i < c.before.size(); ++i) table[i] = c.before[i];
    // Goes in as the number of old entries and comes back as the total, which is how Numbers knows
    // where to stop.
    auto count = static_cast<uint16_t>(c.before.size());
    ListVesaModes(pc.g, table.data(), &count, c.capacity, c.min_bits, c.max_bits);
    EXPECT_EQ(Numbers(table.data(), count), c.want);
    EXPECT_EQ(table[c.capacity].mode, 0xDEAD) << "nothing written past the capacity";
  }
}

// Checks the size and depth fields, which the number strings of the other list tests do not show.
// Equal lower and upper bounds of 16 pick out a single depth.
TEST(ListVesaModes, EntriesCarryTheModeInformation) {
  GraphicsPc pc(platform::SvgaAdapter());
  std::array<VideoMode, kCapacity> table{};
  uint16_t count = 0;
  ListVesaModes(pc.g, table.data(), &count, kCapacity, 16, 16);
  // Ends the test on a wrong count, since the loop below reads exactly three entries.
  ASSERT_EQ(count, 3);
  const VideoMode want[] = {{0x111, 640, 480, 16}, {0x114, 800, 600, 16}, {0x117, 1024, 768, 16}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(table[i].mode, want[i].mode);
    EXPECT_EQ(table[i].width, want[i].width);
    EXPECT_EQ(table[i].height, want[i].height);
    EXPECT_EQ(table[i].bits_per_pixel, want[i].bits_per_pixel);
  }
}

// The mode list as the controller information points to it, in the BIOS's ROM area.
struct ListPlace {
  uint16_t segment;
  uint16_t offset;
};

// Asks the BIOS for its controller information in a host buffer and decodes the list pointer from
// it. The result is an address in this machine's real memory, so it is to be used with the same
// GraphicsPc.
ListPlace ModeListOf(GraphicsPc& pc) {
  std::array<uint8_t, platform::kVesaInfoBytes> info{};
  platform::VesaControllerInfo(pc.pc, info.data());
  // Words are stored low byte first: the bytes 34 12 give 0x1234.
  const auto word = [&info](int at) { return static_cast<uint16_t>(info[at] | info[at + 1] << 8); };
  // A far pointer: offset, then segment.
  return {word(platform::vbe_info::kVideoModePtr + 2), word(platform::vbe_info::kVideoModePtr)};
}

TEST(ListVesaModes, UnreadableModesAndAListWithoutItsEnd) {
  struct Case {
    const char* name;
    // The value 0x100 puts back what was already there, so the last row changes nothing but the
    // end mark.
    uint16_t first_number;  // put over the list's first entry (0x100)
    bool drop_end;          // the end mark overwritten by a number without information
    const char* want;
  };
  const Case cases[] = {
      {"a listed mode without information is skipped", 0x0013, false, "101 103 105 107"},
      {"a listed number the BIOS does not know is skipped", 0x1FF, false, "101 103 105 107"},
      {"a list without its end is walked one segment far", 0x100, true, "100 101 103 105 107"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GraphicsPc pc(platform::SvgaAdapter());
    const ListPlace list = ModeListOf(pc);
    // The list is patched in the emulated memory before ListVesaModes runs, so the walk meets the
    // altered entries.
    platform::WriteRealWord(pc.pc, list.segment, list.offset, c.first_number);
    if (c.drop_end) {
      // Declared outside the loop because the position found is needed afterwards for the check
      // and the overwrite.
      uint16_t at = list.offset;
      // The bound of 300 words keeps the search finite if there is no end mark, and the cast makes
      // the offset wrap within its segment.
      for (int i = 0; i < 300; ++i, at = static_cast<uint16_t>(at + 2)) {
        if (platform::ReadRealWord(pc.pc, list.segment, at) == platform::kVesaModeListEnd) break;
      }
      // Tells a search that found the mark from one that ran out of steps, so the write below
      // replaces the mark and no other word.
      ASSERT_EQ(platform::ReadRealWord(pc.pc, list.segment, at), platform::kVesaModeListEnd);
      platform::WriteRealWord(pc.pc, list.segment, at, 0x0003);
    }
    std::array<VideoMode, kCapacity> table{};
    uint16_t count = 0;
    ListVesaModes(pc.g, table.data(), &count, kCapacity, 8, 8);
    // With the end mark gone the five modes must still appear once each: the words behind the list
    // add nothing, and the walk must not list its entries a second time.
    EXPECT_EQ(Numbers(table.data(), count), c.want);
  }
}

// What ScreenState should say after a mode set.
struct Described {
  // Expected both as the return value of SetVideoMode and as current_mode. It differs from the
  // requested number when a mode is refused or carries the keep-memory bit.
  uint16_t result;
  uint8_t attributes;  // low byte of ModeAttributes
  uint16_t width;
  uint16_t height;
  uint16_t segment;
  // Bytes from one line to the next: 640 pixels of 2 bytes give 1280, and 80 text columns of 2
  // bytes give 160.
  uint16_t scan_line;
  uint8_t bits;
  uint16_t pixel_bytes;
  // The window size in bytes less one: 65535 for 64 KB, 32767 for 32 KB.
  uint16_t last_window_offset;
  // The power of two of the granularity counted in 256-byte units: 64 KB is 256 units and gives 8,
  // 4 KB is 16 units and gives 4, 1 KB is 4 units and gives 2.
  uint8_t granularity_shift;
  uint8_t char_width;   // XCharSize, checked for BIOS descriptions only (0: not checked)
  uint8_t char_height;  // YCharSize, likewise
};

// Compares two kinds of state: raw mode information read by offset through ModeByte and ModeWord,
// and the values ScreenState holds in fields of its own.
void ExpectDescribed(const graphics::ScreenState& s, const Described& want) {
  using graphics::ModeByte;
  using graphics::ModeWord;
  EXPECT_EQ(s.current_mode, want.result);
  EXPECT_EQ(ModeByte(s, mi::kModeAttributes), want.attributes);
  EXPECT_EQ(ModeWord(s, mi::kXResolution), want.width);
  EXPECT_EQ(ModeWord(s, mi::kYResolution), want.height);
  EXPECT_EQ(ModeWord(s, mi::kWinASegment), want.segment);
  EXPECT_EQ(ModeWord(s, mi::kBytesPerScanLine), want.scan_line);
  EXPECT_EQ(ModeByte(s, mi::kBitsPerPixel), want.bits);
  EXPECT_EQ(s.bytes_per_pixel, want.pixel_bytes);
  EXPECT_EQ(s.last_window_offset, want.last_window_offset);
  EXPECT_EQ(s.granularity_shift, want.granularity_shift);
  // A width of 0 switches off both cell checks, so a row cannot leave out the height alone.
  if (want.char_width != 0) {
    EXPECT_EQ(ModeByte(s, mi::kXCharSize), want.char_width);
    EXPECT_EQ(ModeByte(s, mi::kYCharSize), want.char_height);
  }
}

TEST(SetVideoMode, DescribesTheModeInEffect) {
  struct Case {
    const char* name;
    Card card;
    uint16_t mode;
    Described want;
    // Compared only when the result is below 256; the 0 in the rows with a VESA result is never
    // looked at.
    uint8_t want_bios_mode;  // the video BIOS's current mode afterwards
  };
  const Case cases[] = {
      {"0x13 without a VESA BIOS, set and described by the BIOS", platform::VgaAdapter(), 0x13,
       {0x13, 0x18, 320, 200, 0xA000, 320, 8, 1, 65535, 8, 8, 8}, 0x13},
      {"3 on a VESA BIOS that sets it but has no information for it", platform::SvgaAdapter(), 3,
       {3, 0x08, 80, 25, 0xB800, 160, 8, 1, 65535, 8, 8, 16}, 3},
      {"a VESA number the BIOS refuses: no change, mode 3 described", platform::SvgaAdapter(),
       0x1FF, {3, 0x08, 80, 25, 0xB800, 160, 8, 1, 65535, 8, 8, 16}, 3},
      {"a VESA number without a VESA BIOS", platform::VgaAdapter(), 0x101,
       {3, 0x08, 80, 25, 0xB800, 160, 8, 1, 65535, 8, 8, 16}, 3},
      // The BIOS reports the mode without the keep-memory bit, so the mode is described as 0x13.
      {"0x93: 0x13 keeping video memory", platform::VgaAdapter(), 0x93,
       {0x13, 0x18, 320, 200, 0xA000, 320, 8, 1, 65535, 8, 8, 8}, 0x13},
      {"0x12 from the BIOS: 80 columns of 8 pixels, 30 rows of 16 lines", platform::VgaAdapter(),
       0x12, {0x12, 0x18, 640, 480, 0xA000, 640, 8, 1, 65535, 8, 8, 16}, 0x12},
      {"0x07: 9-pixel cells, bit 0 not copied", platform::VgaAdapter(), 0x07,
       {0x07, 0x08, 80, 25, 0xB800, 160, 8, 1, 65535, 8, 9, 16}, 0x07},
      {"a VESA 8-bit mode from its mode information", platform::SvgaAdapter(), 0x101,
       {0x101, 0x1F, 640, 480, 0xA000, 640, 8, 1, 65535, 8, 0, 0}, 0},
      {"a 16-bit mode", platform::SvgaAdapter(), 0x111,
       {0x111, 0x1F, 640, 480, 0xA000, 1280, 16, 2, 65535, 8, 0, 0}, 0},
      {"a 15-bit mode takes 2 bytes", platform::SvgaAdapter(), 0x110,
       {0x110, 0x1F, 640, 480, 0xA000, 1280, 15, 2, 65535, 8, 0, 0}, 0},
      {"a 24-bit mode", platform::SvgaAdapter(), 0x118,
       {0x118, 0x1F, 1024, 768, 0xA000, 3072, 24, 3, 65535, 8, 0, 0}, 0},
      {"a 32-bit mode takes 4 bytes", CustomCard({Mode(0x120, 640, 480, 32)}, 64, 64), 0x120,
       {0x120, 0x1F, 640, 480, 0xA000, 2560, 32, 4, 65535, 8, 0, 0}, 0},
      {"4 KB granularity", CustomCard({Mode(0x101, 640, 480, 8)}, 64, 4), 0x101,
       {0x101, 0x1F, 640, 480, 0xA000, 640, 8, 1, 65535, 4, 0, 0}, 0},
      {"a 32 KB window of 1 KB granularity", CustomCard({Mode(0x101, 640, 480, 8)}, 32, 1),
       0x101, {0x101, 0x1F, 640, 480, 0xA000, 640, 8, 1, 32767, 2, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GraphicsPc pc(c.card);
    // A nonzero start makes both outcomes visible: a reset shows as 0, an untouched window as
    // 0x30000.
    pc.g.screen.window_start = 0x30000;  // left from an earlier mode
    EXPECT_EQ(SetVideoMode(pc.g, c.mode), c.want.result);
    ExpectDescribed(pc.g.screen, c.want);
    // A mode set puts the window back at the start; a refused one leaves the window alone.
    const bool refused = c.mode >= 256 && c.want.result != c.mode;
    // Mode 0x1FF returns 3 and counts as refused, so 0x30000 stays. Mode 0x93 also returns another
    // number, 0x13, but lies below 256, so it counts as set and the window must be at 0.
    EXPECT_EQ(pc.g.screen.window_start, refused ? 0x30000u : 0u);
    if (c.want.result < 256) {
      EXPECT_EQ(platform::GetVideoMode(pc.pc).mode, c.want_bios_mode);
    }
  }
}

// Sets a VESA mode and then a BIOS mode on the same machine, so the index has to outlast both ways
// of filling in the description.
TEST(SetVideoMode, TransparentIndexSurvivesAModeSet) {
  GraphicsPc pc(platform::SvgaAdapter());
  pc.g.screen.transparent_index = 17;
  SetVideoMode(pc.g, 0x101);
  SetVideoMode(pc.g, 3);
  EXPECT_EQ(pc.g.screen.transparent_index, 17);
}

}  // namespace
