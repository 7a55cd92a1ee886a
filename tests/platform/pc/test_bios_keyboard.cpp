// The keyboard BIOS over the type-ahead buffer of the BIOS data area: storing and reading words,
// a full buffer, its wrap-around, the plain services' view of enhanced-only keys, and the shift
// flags.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/pc/bios_keyboard.h"
#include "platform/pc/machine.h"
#include "platform/pc/real_memory.h"
#include "tests/support/harness.h"
#include "tests/support/hex.h"

namespace {

using platform::bda::kKeyBufferHead;
using platform::bda::kKeyBufferTail;
// The segment for every direct read and write below; the names from platform::bda are offsets
// within it.
constexpr uint16_t kBda = platform::kBiosDataSegment;

using torv_test::Hex;

// Gives each caller a machine of its own, so no key or flag passes from one test or case to the
// next. Settings other than the keyboard BIOS kind stay at their defaults.
std::unique_ptr<platform::Machine> NewPc(
    platform::KeyboardBiosKind kind = platform::KeyboardBiosKind::kEnhanced) {
  platform::MachineConfig config;
  config.keyboard_bios = kind;
  return std::make_unique<platform::Machine>(config);
}

TEST(BiosKeyboard, PowerOnBufferIsEmptyAtItsPlace) {
  auto pc = NewPc();
  // From 0x1E up to but not including 0x3E are 32 bytes, or 16 words. Head equal to tail means
  // empty.
  EXPECT_EQ(platform::ReadRealWord(*pc, kBda, platform::bda::kKeyBufferStart), 0x001E);
  EXPECT_EQ(platform::ReadRealWord(*pc, kBda, platform::bda::kKeyBufferEnd), 0x003E);
  EXPECT_EQ(platform::ReadRealWord(*pc, kBda, kKeyBufferHead), 0x001E);
  EXPECT_EQ(platform::ReadRealWord(*pc, kBda, kKeyBufferTail), 0x001E);
  uint16_t word = 0;
  EXPECT_FALSE(platform::CheckEnhancedKeystroke(*pc, &word));
  EXPECT_FALSE(platform::CheckKeystroke(*pc, &word));
}

TEST(BiosKeyboard, HoldsFifteenKeysInOrderAcrossTheWrap) {
  auto pc = NewPc();
  // Start near the end so that both the stores and the reads wrap.
  platform::WriteRealWord(*pc, kBda, kKeyBufferHead, 0x0038);
  // Three words fit from 0x38 to 0x3C, then the tail wraps to 0x1E and twelve more fill 0x1E to
  // 0x34. The tail is then 0x36, and one more step would make it equal the head, which would read
  // as empty. So 15 keys fit in 16 words.
  platform::WriteRealWord(*pc, kBda, kKeyBufferTail, 0x0038);
  for (uint16_t i = 0; i < 15; ++i) {
    EXPECT_EQ(platform::StoreKeystroke(*pc, static_cast<uint16_t>(0x1E00 + i)), 0) << "key " << i;
  }
  // StoreKeystroke returns 0 for a stored key and 1 for a full buffer.
  EXPECT_EQ(platform::StoreKeystroke(*pc, 0x2F00), 1) << "a sixteenth key fits no more";
  EXPECT_FALSE(platform::KeyArrived(*pc, 0x2F00));
  for (uint16_t i = 0; i < 15; ++i) {
    uint16_t peeked = 0;
    // Looking must not take the key: the read after it has to give the same word. Each key has its
    // own low byte, so a lost or swapped one shows.
    ASSERT_TRUE(platform::CheckEnhancedKeystroke(*pc, &peeked)) << "key " << i;
    EXPECT_EQ(peeked, 0x1E00 + i) << "check leaves the key: key " << i;
    const uint16_t have = platform::ReadEnhancedKeystroke(*pc);
    EXPECT_EQ(have, 0x1E00 + i) << "key " << i << ": have " << Hex(have);
  }
  uint16_t word = 0;
  EXPECT_FALSE(platform::CheckEnhancedKeystroke(*pc, &word));
  // An empty buffer is known by equal pointers, wherever they stand after the wrap.
  EXPECT_EQ(platform::ReadRealWord(*pc, kBda, kKeyBufferHead),
            platform::ReadRealWord(*pc, kBda, kKeyBufferTail));
}

// These services wait for a key. Here none can come, so they must return 0 instead of hanging.
TEST(BiosKeyboard, WaitingReadsGiveZeroWhenNoKeyCanEverCome) {
  auto pc = NewPc();
  EXPECT_EQ(platform::ReadEnhancedKeystroke(*pc), 0);
  EXPECT_EQ(platform::ReadKeystroke(*pc), 0);
}

TEST(BiosKeyboard, PlainServicesShowEnhancedOnlyKeysAsAnOlderBiosDid) {
  struct Case {
    const char* name;
    std::vector<uint16_t> stored;
    uint16_t want;  // what 01h shows and 00h then gives
    // Needed apart from want, because want has no meaning when nothing is shown.
    bool none = false;  // 01h finds no key at all
  };
  // A low byte of E0 becomes 0, and a high byte of E0 is replaced by the main key's scan code:
  // 0xE00D gives 0x1C0D. 0x00E0 stays, as its high byte is 0. The stored word decides, not the
  // translated one: a stored 0x9800 is skipped as Alt+Up, while F11, stored as 0x8500, is shown as
  // 0x9800.
  const Case cases[] = {
      {"ordinary character", {0x1E61}, 0x1E61},
      {"Up", {0x4800}, 0x4800},
      {"grey Up loses its E0", {0x48E0}, 0x4800},
      {"keypad Enter", {0xE00D}, 0x1C0D},
      {"Ctrl+keypad Enter", {0xE00A}, 0x1C0A},
      {"keypad slash", {0xE02F}, 0x352F},
      {"Alt+keypad 224 is a character", {0x00E0}, 0x00E0},
      {"F11", {0x8500}, 0x9800},
      {"F12", {0x8600}, 0x9900},
      {"Shift+F11", {0x8700}, 0xA200},
      {"Shift+F12", {0x8800}, 0xA300},
      {"Ctrl+F11", {0x8900}, 0xAC00},
      {"Ctrl+F12", {0x8A00}, 0xAD00},
      {"Alt+F11", {0x8B00}, 0xB600},
      {"Alt+F12", {0x8C00}, 0xB700},
      {"Ctrl+PgUp is a plain key", {0x8400}, 0x8400},
      {"Ctrl+Up is skipped", {0x8D00, 0x1C0D}, 0x1C0D},
      {"grey Ctrl+Up is skipped", {0x8DE0}, 0, true},
      {"Alt+Tab and Alt+Up are skipped", {0xA500, 0x9800, 0x3B00}, 0x3B00},
      {"test keystroke", {0xFFFF}, 0xFFFF},
  };
  for (const Case& c : cases) {
    auto pc = NewPc();
    for (uint16_t w : c.stored) ASSERT_EQ(platform::StoreKeystroke(*pc, w), 0) << c.name;
    uint16_t shown = 0;
    const bool waiting = platform::CheckKeystroke(*pc, &shown);
    if (c.none) {
      EXPECT_FALSE(waiting) << c.name << ": have " << Hex(shown);
      // Goes no further, since there is no plain key left for 00h to read.
      continue;
    }
    ASSERT_TRUE(waiting) << c.name;
    EXPECT_EQ(shown, c.want) << c.name << ": 01h has " << Hex(shown) << ", want " << Hex(c.want);
    // 00h has to translate just as 01h did, or a program that looks first and then reads would see
    // two different keys.
    const uint16_t have = platform::ReadKeystroke(*pc);
    EXPECT_EQ(have, c.want) << c.name << ": 00h has " << Hex(have) << ", want " << Hex(c.want);
  }
}

TEST(BiosKeyboard, APlainBiosKnowsNoEnhancedServices) {
  auto pc = NewPc(platform::KeyboardBiosKind::kPlain);
  ASSERT_EQ(platform::StoreKeystroke(*pc, 0x8500), 0);
  uint16_t word = 0;
  EXPECT_FALSE(platform::CheckEnhancedKeystroke(*pc, &word));
  // The enhanced services hand back their own numbers, 10h here and 12h below, in the high byte
  // and nothing else. The stored F11 must survive both calls.
  EXPECT_EQ(platform::ReadEnhancedKeystroke(*pc), 0x1000);
  EXPECT_EQ(platform::GetExtendedShiftFlags(*pc), 0x1200);
  EXPECT_EQ(platform::ReadKeystroke(*pc), 0x9800) << "the key is still there for 00h";
}

TEST(BiosKeyboard, ShiftFlagsComeFromTheDataArea) {
  struct Case {
    const char* name;
    uint8_t flags;   // 0040:0017
    uint8_t flags2;  // 0040:0018
    uint8_t flags3;  // 0040:0096
    uint16_t want;
  };
  // The low byte of the result is the first flag byte. The high byte gathers the rest: left Ctrl
  // and Alt (0x03) from the second byte, right Ctrl and Alt (0x0C) from the third, and SysRq moved
  // from 0x04 to 0x80. The 0x10 in the third byte does not show in the result.
  const Case cases[] = {
      {"nothing down", 0x00, 0x00, 0x10, 0x0000},
      {"right Shift and Insert state", 0x81, 0x00, 0x10, 0x0081},
      {"left Ctrl and left Alt", 0x0C, 0x03, 0x10, 0x030C},
      {"right Ctrl and right Alt", 0x0C, 0x00, 0x1C, 0x0C0C},
      {"lock keys down", 0x70, 0x70, 0x10, 0x7070},
      {"SysRq down", 0x00, 0x04, 0x10, 0x8000},
  };
  for (const Case& c : cases) {
    auto pc = NewPc();
    platform::WriteRealByte(*pc, kBda, platform::bda::kShiftFlags, c.flags);
    platform::WriteRealByte(*pc, kBda, platform::bda::kShiftFlags2, c.flags2);
    platform::WriteRealByte(*pc, kBda, platform::bda::kKeyboardFlags3, c.flags3);
    EXPECT_EQ(platform::GetShiftFlags(*pc), c.flags) << c.name;
    const uint16_t have = platform::GetExtendedShiftFlags(*pc);
    EXPECT_EQ(have, c.want) << c.name << ": have " << Hex(have) << ", want " << Hex(c.want);
  }
}

TEST(BiosKeyboard, FollowsTheBufferBoundsOfTheDataArea) {
  struct Case {
    const char* name;
    uint16_t start;
    uint16_t end;
    uint16_t want_first;  // where the first word lands
    int want_capacity;
  };
  // Four words hold three keys, as one word stays free. The other two pairs of bounds are
  // unusable, so the usual buffer from 0x1E with its 15 keys is expected instead.
  const Case cases[] = {
      {"moved buffer of four words", 0x0100, 0x0108, 0x0100, 3},
      {"end not above start falls back", 0x0040, 0x0040, 0x001E, 15},
      {"odd size falls back", 0x0100, 0x0107, 0x001E, 15},
  };
  for (const Case& c : cases) {
    auto pc = NewPc();
    platform::WriteRealWord(*pc, kBda, platform::bda::kKeyBufferStart, c.start);
    platform::WriteRealWord(*pc, kBda, platform::bda::kKeyBufferEnd, c.end);
    platform::WriteRealWord(*pc, kBda, kKeyBufferHead, c.start);
    // In the fallback cases head and tail now point outside the usual buffer, and the first key
    // must still land at 0x1E.
    platform::WriteRealWord(*pc, kBda, kKeyBufferTail, c.start);
    int stored = 0;
    // The limit of 40 ends the loop even if a full buffer is never reported.
    while (stored < 40 && platform::StoreKeystroke(*pc, static_cast<uint16_t>(0x1000 + stored)) == 0) {
      ++stored;
    }
    EXPECT_EQ(stored, c.want_capacity) << c.name;
    EXPECT_EQ(platform::ReadRealWord(*pc, kBda, c.want_first), 0x1000) << c.name;
    for (int i = 0; i < stored; ++i) {
      EXPECT_EQ(platform::ReadEnhancedKeystroke(*pc), 0x1000 + i) << c.name << ": key " << i;
    }
  }
}

// Keys typed ahead faster than the program reads them wait in the terminal while the buffer is
// full, instead of being lost: a burst of more than 15 keys arrives whole and in order.
TEST(BiosKeyboard, TypeAheadPastAFullBufferWaitsInTheTerminal) {
  const torv_test::PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  const int master = pty.master;
  const int slave = pty.slave;
  struct Case {
    const char* name;
    std::string typed;
    std::vector<uint16_t> want;
  };
  std::string arrows;
  // Each Up key is three bytes, so the burst is 60 bytes for 20 keys, and a sequence must not be
  // split when the buffer fills.
  for (int i = 0; i < 20; ++i) arrows += "\x1b[A";
  const Case cases[] = {
      {"twenty letters", "abcdefghijklmnopqrst",
       {0x1E61, 0x3062, 0x2E63, 0x2064, 0x1265, 0x2166, 0x2267, 0x2368, 0x1769, 0x246A,
        0x256B, 0x266C, 0x326D, 0x316E, 0x186F, 0x1970, 0x1071, 0x1372, 0x1F73, 0x1474}},
      {"twenty Up sequences", arrows, std::vector<uint16_t>(20, 0x4800)},
  };
  for (const Case& c : cases) {
    platform::MachineConfig config;
    // The machine reads the slave side of the pseudo terminal; the test types into the master
    // side. Output and errors get no descriptor.
    config.stdin_fd = slave;
    config.stdout_fd = -1;
    config.stderr_fd = -1;
    config.use_terminal = true;
    platform::Machine pc(config);
    // The whole burst goes in before the first read: 20 keys against a buffer that holds 15.
    ASSERT_EQ(write(master, c.typed.data(), c.typed.size()),
              static_cast<ssize_t>(c.typed.size()));
    usleep(20000);  // the terminal passes the bytes on to its reading side
    std::vector<uint16_t> have;
    // At most 500 tries, with a pause of a millisecond when no key is waiting, so a lost key ends
    // in a failed comparison, not an endless loop.
    for (int tries = 0; tries < 500 && have.size() < c.want.size(); ++tries) {
      uint16_t word = 0;
      // Looks before reading, because the read would wait if no key were there.
      if (platform::CheckEnhancedKeystroke(pc, &word)) {
        have.push_back(platform::ReadEnhancedKeystroke(pc));
      } else {
        usleep(1000);
      }
    }
    std::string have_text;
    for (uint16_t w : have) have_text += Hex(w) + " ";
    EXPECT_EQ(have, c.want) << c.name << ": have " << have_text;
  }
}

}  // namespace
