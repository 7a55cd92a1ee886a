// Snapshots: screens drawn through the real-memory primitives (and the VESA window) come out as
// the PNG files of the snapshot directory, read back with libpng and compared pixel for pixel;
// which waits write one, how they are numbered, and what happens when one cannot be written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/pc/bios_keyboard.h"
#include "platform/pc/bios_timer.h"
#include "platform/pc/bios_video.h"
#include "platform/pc/dos_files.h"
#include "platform/pc/real_memory.h"
#include "platform/pc/vesa_bios.h"
#include "platform/pc/video_adapter.h"
#include "tests/support/harness.h"
#include "tests/support/png_reader.h"

namespace {

using torv_test::PngImage;

// Writes count bytes at byte address in video memory through window A at A000h, moving the
// window (64 KB granules) as the run crosses into the next 64 KB.
void PutVideoBytes(platform::Machine& pc, uint32_t address, const uint8_t* bytes, uint32_t count) {
  while (count > 0) {
    // A position counts 64 KB units, so the high half of the address selects the window and the
    // low half is the offset in it. In 640x480x8, row 102 starts at 65280: 256 bytes go to
    // position 0 at offset FF00h, the other 384 to position 1 at offset 0.
    const uint16_t position = static_cast<uint16_t>(address >> 16);
    const uint32_t offset = address & 0xFFFF;
    const uint32_t n = count < 0x10000 - offset ? count : 0x10000 - offset;
    ASSERT_EQ(platform::VesaSetWindow(pc, 0, position), platform::kVesaSuccess);
    // The copy takes a 16-bit count, so a piece must stay below 64 KB. DrawPicture passes one row
    // per call, at most 640 * 3 = 1920 bytes here.
    platform::CopyToReal(pc, 0xA000, static_cast<uint16_t>(offset), bytes,
                         static_cast<uint16_t>(n));
    address += n;
    bytes += n;
    count -= n;
  }
}

// Widens a 6-bit DAC value to 8 bits by repeating its top two bits at the bottom, so that both
// ends of the range are reached: 0 stays 0, 63 becomes 252 | 3 = 255, and 32 becomes 128 | 2 =
// 130. The value must be at most 63.
uint8_t Dac8(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }
// The same widening for 5 bits, repeating the top three: 31 becomes 248 | 7 = 255, 16 becomes 128
// | 4 = 132.
uint8_t Five8(uint32_t v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
uint8_t Six8(uint32_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// A test pattern given twice, as what is stored and as what must be read back. The two functions
// have to describe the same pixel, each in its own format.
struct Picture {
  uint32_t width = 0, height = 0;
  // 1 means an indexed picture with one value per pixel to compare; 2 and 3 mean a PNG of three
  // channels.
  uint32_t bytes_per_pixel = 0;
  // The bytes of pixel (x, y) in video memory, and the colour the PNG must give it (an index for
  // 8-bit modes, red-green-blue otherwise).
  std::function<void(uint32_t x, uint32_t y, uint8_t* bytes)> draw;
  std::function<void(uint32_t x, uint32_t y, uint8_t* want)> want;
};

// Draws row by row with no gap between rows, so the mode's scan line must be exactly width *
// bytes_per_pixel long. At 3 bytes per pixel a pixel can straddle two windows: row 34 of
// 640x480x24 starts at 65280, and pixel 85 has its first byte in one window and the other two in
// the next.
void DrawPicture(platform::Machine& pc, const Picture& p) {
  std::vector<uint8_t> row(p.width * p.bytes_per_pixel);
  for (uint32_t y = 0; y < p.height; ++y) {
    for (uint32_t x = 0; x < p.width; ++x) p.draw(x, y, &row[x * p.bytes_per_pixel]);
    PutVideoBytes(pc, y * p.width * p.bytes_per_pixel, row.data(), static_cast<uint32_t>(row.size()));
  }
}

// Compares a snapshot with the picture; the first differing pixel is reported.
void ExpectPicture(const std::string& path, const Picture& p, const char* name) {
  PngImage image;
  std::string error;
  ASSERT_TRUE(torv_test::ReadPng(path, &image, &error)) << name << ": " << error;
  // The size and the kind of image are settled before the pixel loop, which relies on them to
  // index image.pixels. A failed ASSERT leaves this helper alone; the calling test goes on,
  // already marked as failed.
  ASSERT_EQ(image.width, p.width) << name;
  ASSERT_EQ(image.height, p.height) << name;
  const uint32_t channels = p.bytes_per_pixel == 1 ? 1 : 3;
  ASSERT_EQ(image.indexed, channels == 1) << name;
  for (uint32_t y = 0; y < p.height; ++y) {
    for (uint32_t x = 0; x < p.width; ++x) {
      uint8_t want[3] = {};
      p.want(x, y, want);
      const uint8_t* have = &image.pixels[(y * p.width + x) * channels];
      for (uint32_t c = 0; c < channels; ++c) {
        ASSERT_EQ(have[c], want[c]) << name << ": pixel (" << x << ", " << y << ") channel " << c
                                    << ": have " << int{have[c]} << ", want " << int{want[c]};
      }
    }
  }
}

std::string ShotPath(const torv_test::TempDir& dir, int number) {
  char name[32];
  snprintf(name, sizeof name, "/shots/%06d.png", number);
  return dir.path() + name;
}

// Makes the directory before the machine is built from the options, since a snapshot does not
// create it: without it the first one fails with "No such file or directory".
torv_test::TestPcOptions WithSnapshots(const torv_test::TempDir& dir) {
  mkdir((dir.path() + "/shots").c_str(), 0777);
  torv_test::TestPcOptions options;
  options.snapshot_directory = dir.path() + "/shots";
  return options;
}

TEST(Snapshot, EachKindOfGraphicsModeComesOutPixelForPixel) {
  struct Case {
    const char* name;
    uint16_t mode;  // set through 4F02h
    Picture picture;
  };
  // Wraps at 256: pixel (100, 50) gets 850 mod 256 = 82. Neighbours differ by 7 across and 3 down,
  // so a picture shifted by one pixel either way does not match.
  const auto index = [](uint32_t x, uint32_t y) { return static_cast<uint8_t>(x * 7 + y * 3); };
  const Case cases[] = {
      {"BIOS mode 13h", 0x13,
       {320, 200, 1, [&](uint32_t x, uint32_t y, uint8_t* b) { b[0] = index(x, y); },
        [&](uint32_t x, uint32_t y, uint8_t* w) { w[0] = index(x, y); }}},
      {"640x480x8 across five windows", 0x101,
       {640, 480, 1, [&](uint32_t x, uint32_t y, uint8_t* b) { b[0] = index(x, y); },
        [&](uint32_t x, uint32_t y, uint8_t* w) { w[0] = index(x, y); }}},
      {"640x480x16 (5-6-5)", 0x111,
       {640, 480, 2,
        [](uint32_t x, uint32_t y, uint8_t* b) {
          // Red is in the top five bits, and the low byte is stored first. Pixel (1, 2) has the
          // fields 1, 2, 3, so v is 0843h, stored as 43h 08h, and the PNG must hold 8, 8, 24.
          const uint32_t v = (x % 32) << 11 | (y % 64) << 5 | ((x + y) % 32);
          b[0] = static_cast<uint8_t>(v);
          b[1] = static_cast<uint8_t>(v >> 8);
        },
        [](uint32_t x, uint32_t y, uint8_t* w) {
          w[0] = Five8(x % 32);
          w[1] = Six8(y % 64);
          w[2] = Five8((x + y) % 32);
        }}},
      {"640x480x15 (5-5-5)", 0x110,
       {640, 480, 2,
        [](uint32_t x, uint32_t y, uint8_t* b) {
          const uint32_t v = (x % 32) << 10 | (y % 32) << 5 | ((x + y) % 32);
          b[0] = static_cast<uint8_t>(v);
          b[1] = static_cast<uint8_t>(v >> 8 | 0x80);  // the unused top bit is not colour
        },
        [](uint32_t x, uint32_t y, uint8_t* w) {
          w[0] = Five8(x % 32);
          w[1] = Five8(y % 32);
          w[2] = Five8((x + y) % 32);
        }}},
      {"640x480x24 (blue, green, red)", 0x112,
       {640, 480, 3,
        [](uint32_t x, uint32_t y, uint8_t* b) {
          b[0] = static_cast<uint8_t>(x);
          b[1] = static_cast<uint8_t>(y);
          b[2] = static_cast<uint8_t>(x ^ y);
        },
        [](uint32_t x, uint32_t y, uint8_t* w) {
          // Red comes first in the PNG but last in video memory, so a reader that keeps the stored
          // order would swap the first and third channels.
          w[0] = static_cast<uint8_t>(x ^ y);
          w[1] = static_cast<uint8_t>(y);
          w[2] = static_cast<uint8_t>(x);
        }}},
  };
  for (const Case& c : cases) {
    // A new directory and machine for each case, so that each one's snapshot is number 1.
    const torv_test::TempDir dir;
    torv_test::TestPc t(WithSnapshots(dir));
    ASSERT_EQ(platform::VesaSetMode(*t.pc, c.mode), platform::kVesaSuccess) << c.name;
    DrawPicture(*t.pc, c.picture);
    // Entry 1 of the DAC takes a colour of its own; the rest keep the default palette.
    const uint8_t entry1[3] = {63, 32, 1};
    platform::SetDacBlock(*t.pc, 1, 1, entry1);
    // The tick read is the wait that writes the snapshot. It comes after both the pixels and the
    // DAC entry are set, so that file 1 holds the two together.
    platform::ReadTickCount(*t.pc);
    ExpectPicture(ShotPath(dir, 1), c.picture, c.name);
    if (c.picture.bytes_per_pixel != 1) continue;
    PngImage image;
    std::string error;
    ASSERT_TRUE(torv_test::ReadPng(ShotPath(dir, 1), &image, &error));
    ASSERT_EQ(image.palette.size(), 768u) << c.name << ": all 256 DAC entries";
    const platform::DacTable& dac = platform::DefaultDac();
    for (int i = 0; i < 256; ++i) {
      for (int k = 0; k < 3; ++k) {
        // The DAC tables hold 6-bit values and the PNG palette 8-bit ones. Entry 1 must come out
        // as 255, 130, 4.
        const uint8_t want = Dac8(i == 1 ? entry1[k] : dac[3 * i + k]);
        ASSERT_EQ(image.palette[3 * i + k], want) << c.name << ": palette entry " << i;
      }
    }
  }
}

TEST(Snapshot, WhichWaitsWriteOne) {
  // All steps act on one machine and one directory, so their order matters and want_files is a
  // running total. A snapshot too many in one step also fails the steps after it.
  const torv_test::TempDir dir;
  torv_test::TestPc t(WithSnapshots(dir));
  platform::Machine& pc = *t.pc;
  struct Step {
    const char* name;
    std::function<void()> act;
    int want_files;  // snapshots in the directory afterwards
  };
  uint16_t word = 0;
  uint16_t read = 0;
  uint8_t byte = 0;
  const uint8_t grey[3] = {20, 20, 20};
  const Step steps[] = {
      {"text mode at power-on: none", [&] { platform::ReadTickCount(pc); }, 0},
      {"writing the text buffer: none",
       [&] {
         platform::WriteRealByte(pc, 0xB800, 0, 'A');
         platform::CheckKeystroke(pc, &word);
       },
       0},
      {"mode 13h set, then a tick read", [&] {
         platform::SetBiosVideoMode(pc, 0x13);
         platform::ReadTickCount(pc);
       }, 1},
      {"no change since: none", [&] { platform::ReadTickCount(pc); }, 1},
      {"a window write, then a keyboard poll",
       [&] {
         platform::WriteRealByte(pc, 0xA000, 5, 9);
         platform::CheckEnhancedKeystroke(pc, &word);
       },
       2},
      {"a DAC load, then a keyboard read",
       [&] {
         // The pixels stay as they were; a palette change alone is enough for a new snapshot.
         platform::SetDacBlock(pc, 0, 1, grey);
         platform::ReadKeystroke(pc);
       },
       3},
      {"a pointer handed out, then a DOS read of standard input",
       [&] {
         // The byte is stored through a plain pointer, not through a write primitive, and must
         // still lead to a snapshot at the next wait.
         platform::RealPointer(pc, 0xA0000, 10)[0] = 1;
         platform::ReadHandle(pc, 0, &byte, 1, &read);
       },
       4},
      {"a tick read through real memory",
       [&] {
         platform::FillReal(pc, 0xA000, 0, 3, 100);
         // 0040:006C is the BIOS tick counter. A program may watch the time there without calling
         // the BIOS, so reading it counts as a wait too.
         platform::ReadRealWord(pc, 0x40, 0x6C);
       },
       5},
      {"a read of the window changes nothing",
       [&] {
         platform::ReadRealByte(pc, 0xA000, 0);
         platform::ReadTickCount(pc);
       },
       5},
      {"back to text mode: none",
       [&] {
         platform::SetBiosVideoMode(pc, 0x03);
         platform::ReadTickCount(pc);
       },
       5},
  };
  for (const Step& s : steps) {
    s.act();
    // Counts upwards from 000001.png to the first number that is absent, which relies on the files
    // being numbered without gaps.
    int have = 0;
    while (access(ShotPath(dir, have + 1).c_str(), F_OK) == 0) ++have;
    EXPECT_EQ(have, s.want_files) << s.name << ": have " << have << " snapshots, want "
                                  << s.want_files;
  }
}

TEST(Snapshot, AFileThatCannotBeWrittenIsReportedOnce) {
  const torv_test::TempDir dir;
  torv_test::TestPc t(WithSnapshots(dir));
  // Removed after the machine was set up with this path, so the failure comes at the first
  // snapshot. rmdir takes an empty directory only, so this also shows that nothing was written
  // before.
  ASSERT_EQ(rmdir((dir.path() + "/shots").c_str()), 0);
  platform::SetBiosVideoMode(*t.pc, 0x13);
  platform::ReadTickCount(*t.pc);
  // Changes the screen so that the second tick read has a reason to write again. The comparison
  // with the whole of stderr then shows that the message is not repeated.
  platform::WriteRealByte(*t.pc, 0xA000, 0, 1);
  platform::ReadTickCount(*t.pc);
  EXPECT_EQ(t.Stderr(), "torv: cannot create " + dir.path() +
                            "/shots/000001.png: No such file or directory; no further snapshots\n");
}

TEST(Snapshot, AHeadlessRunLeavesItsSnapshots) {
  const torv_test::TempDir dir;
  torv_test::RunOptions options;
  options.env = {{"TORV_SNAPSHOT", dir.path()}, {"TORV_CLOCK", "virtual"}};
  const torv_test::RunResult r = torv_test::RunProbe({"draw", "0x101"}, options);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Two drawings in 640x480x8 (rows y of 640 bytes in colour y + 1, then y + 101); the text
  // mode at the end writes none.
  for (int n = 1; n <= 2; ++n) {
    char name[32];
    snprintf(name, sizeof name, "/%06d.png", n);
    PngImage image;
    std::string error;
    ASSERT_TRUE(torv_test::ReadPng(dir.path() + name, &image, &error)) << error;
    EXPECT_EQ(image.width, 640u);
    EXPECT_EQ(image.height, 480u);
    // Added to the colours of the first drawing: row 101 holds 102 in file 1 and 202 in file 2.
    const uint8_t pass = n == 1 ? 0 : 100;
    EXPECT_EQ(image.pixels[0], 1 + pass);
    EXPECT_EQ(image.pixels[101 * 640 + 17], 102 + pass);
    // This index is 65535. Rows 0 to 101 end at 65280, and the 256 bytes left in the first 64 KB
    // are too few for another row of 640, so they stay 0.
    EXPECT_EQ(image.pixels[102 * 640 + 255], 0) << "row 102 lies past the first 64 KB";
  }
  // No third file: the run leaves exactly the two checked above.
  EXPECT_NE(access((dir.path() + "/000003.png").c_str(), F_OK), 0);
}

// libpng is loaded when the first snapshot is written: a run never loads it (nor zlib) at start,
// and a library that cannot be loaded is a snapshot that cannot be written, reported once.
TEST(Snapshot, LibpngIsLoadedForTheFirstSnapshotOnly) {
  torv_test::RunOptions listing;
  // With this variable set, the dynamic loader lists the libraries a program needs at start and
  // exits without running it.
  listing.env = {{"LD_TRACE_LOADED_OBJECTS", "1"}};
  const torv_test::RunResult needed = torv_test::RunTorv({}, listing);
  // Shows that there is a listing at all; with empty output the two checks below would pass
  // without meaning anything.
  EXPECT_NE(needed.out.find("libc.so"), std::string::npos) << torv_test::Visible(needed.out);
  for (const char* library : {"libpng", "libz"}) {
    EXPECT_EQ(needed.out.find(library), std::string::npos)
        << library << " is loaded at start: " << torv_test::Visible(needed.out);
  }

  // A file of libpng's name that is no library, found first through LD_LIBRARY_PATH.
  const torv_test::TempDir libraries;
  libraries.Write("libpng16.so.16", "not a library\n");
  const torv_test::TempDir dir;
  torv_test::RunOptions options;
  options.env = {{"TORV_SNAPSHOT", dir.path()},
                 {"TORV_CLOCK", "virtual"},
                 {"LD_LIBRARY_PATH", libraries.path()}};
  const torv_test::RunResult r = torv_test::RunProbe({"draw", "0x101"}, options);
  // A snapshot that cannot be written does not make the run itself fail.
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string want_start = "torv: cannot write " + dir.path() + "/000001.png: ";
  // Only the start is compared, because the reason that follows is not fixed here beyond naming
  // the library.
  EXPECT_EQ(r.err.compare(0, want_start.size(), want_start), 0) << torv_test::Visible(r.err);
  EXPECT_NE(r.err.find("libpng16.so.16"), std::string::npos) << torv_test::Visible(r.err);
  // The first newline must be the last character, so there is one line although two pictures are
  // drawn. Empty output would pass here too, as both sides would be npos; the check of the start
  // rules that out.
  EXPECT_EQ(r.err.find("\n"), r.err.size() - 1) << "reported once: " << torv_test::Visible(r.err);
  EXPECT_NE(access((dir.path() + "/000001.png").c_str(), F_OK), 0);
}

}  // namespace
