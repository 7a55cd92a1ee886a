// Key codes: the console's BIOS words through TranslateKey, and the escape decoder of redirected
// input fed byte by byte, with "nothing to give" where a device has no more.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "runtime/console/keyboard.h"
#include "tests/support/hex.h"

namespace {

using runtime::kNoKey;

using torv_test::Hex;

using torv_test::HexList;

// A BIOS keyboard word holds the character in its low byte and the scan code in its high byte. The
// rows pin down which half decides: a character wins whatever the scan code is, so 0x1E61 gives
// 'a', while a zero low byte leaves the choice to the scan code, so 0x4800 gives 0x100. A low byte
// of E0 counts as zero when a scan code stands beside it (0x48E0 also gives 0x100).
TEST(TranslateKey, GivesTheKeyCodeOfEveryKindOfWord) {
  struct Case {
    // Serves the failure message only, so a row can be renamed freely.
    const char* name;
    uint16_t word;
    uint16_t want;
  };
  // The edges matter as much as the keys. Scans 0E and AF lie just outside the table and must give
  // kNoKey instead of an entry beyond its ends, and holes inside it, such as 1D or 4A, give kNoKey
  // too. Ctrl+Break and Alt+Esc expect the key code 0, which is a result of its own and not
  // kNoKey.
  const Case cases[] = {
      {"Enter", 0x1C0D, 13},
      {"keypad Enter", 0xE00D, 13},
      {"question mark", 0x353F, 63},
      {"Esc", 0x011B, 27},
      {"Up", 0x4800, 0x100},
      {"grey Up", 0x48E0, 0x100},
      {"Alt+keypad 224", 0x00E0, 0},
      {"Ctrl+Break", 0x0000, 0},
      {"Alt+Esc", 0x0100, 0},
      {"character with any scan code", 0x1E61, 'a'},
      {"Alt+keypad character", 0x0082, 0x82},
      {"Shift+Tab", 0x0F00, 0x109},
      {"Alt+Q", 0x1000, 0x151},
      {"Alt+P", 0x1900, 0x150},
      {"Alt+[", 0x1A00, 0x15B},
      {"Alt+]", 0x1B00, 0x15D},
      {"Alt+Enter", 0x1C00, 0x10D},
      {"scan 1D", 0x1D00, kNoKey},
      {"Alt+A", 0x1E00, 0x141},
      {"Alt+;", 0x2700, 0x13B},
      {"Alt+'", 0x2800, 0x127},
      {"Alt+grave", 0x2900, 0x120},
      {"scan 2A", 0x2A00, kNoKey},
      {"Alt+backslash", 0x2B00, 0x15C},
      {"Alt+Z", 0x2C00, 0x15A},
      {"Alt+/", 0x3500, 0x12F},
      {"scan 36", 0x3600, kNoKey},
      {"F1", 0x3B00, 0x180},
      {"F10", 0x4400, 0x189},
      {"scan 45", 0x4500, kNoKey},
      {"Home", 0x4700, 0x104},
      {"PgUp", 0x4900, 0x106},
      {"grey minus scan", 0x4A00, kNoKey},
      {"Left", 0x4B00, 0x103},
      {"keypad centre", 0x4C00, 0x10C},
      {"Right", 0x4D00, 0x102},
      {"End", 0x4F00, 0x105},
      {"Down", 0x5000, 0x101},
      {"PgDn", 0x5100, 0x107},
      {"Ins", 0x5200, 0x10E},
      {"Del", 0x5300, 0x10F},
      {"grey Del", 0x53E0, 0x10F},
      {"Shift+F1", 0x5400, 0x190},
      {"Shift+F10", 0x5D00, 0x199},
      {"Ctrl+F1", 0x5E00, 0x1A0},
      {"Ctrl+F10", 0x6700, 0x1A9},
      {"Alt+F1", 0x6800, 0x1B0},
      {"Alt+F10", 0x7100, 0x1B9},
      {"Ctrl+PrtSc scan", 0x7200, kNoKey},
      {"Ctrl+Left", 0x7300, 0x113},
      {"Ctrl+Right", 0x7400, 0x112},
      {"Ctrl+End", 0x7500, 0x115},
      {"Ctrl+PgDn", 0x7600, 0x117},
      {"Ctrl+Home", 0x7700, 0x114},
      {"Alt+1", 0x7800, 0x131},
      {"Alt+0", 0x8100, 0x130},
      {"Alt+=", 0x8300, 0x13D},
      {"Ctrl+PgUp", 0x8400, 0x116},
      {"F11", 0x8500, 0x18A},
      {"F12", 0x8600, 0x18B},
      {"Shift+F11", 0x8700, 0x19A},
      {"Shift+F12", 0x8800, 0x19B},
      {"Ctrl+F11", 0x8900, 0x1AA},
      {"Ctrl+F12", 0x8A00, 0x1AB},
      {"Alt+F11", 0x8B00, 0x1BA},
      {"Alt+F12", 0x8C00, 0x1BB},
      {"Ctrl+Up", 0x8D00, 0x110},
      {"Ctrl+keypad minus", 0x8E00, kNoKey},
      {"Ctrl+keypad centre", 0x8F00, 0x11C},
      {"Ctrl+Down", 0x9100, 0x111},
      {"Ctrl+Ins", 0x9200, 0x11E},
      {"Ctrl+Del", 0x9300, 0x11F},
      {"Ctrl+Tab", 0x9400, 0x119},
      {"Ctrl+keypad slash", 0x9500, kNoKey},
      {"Alt+Home", 0x9700, 0x164},
      {"Alt+Up", 0x9800, 0x160},
      {"Alt+PgUp", 0x9900, 0x166},
      {"Alt+Left", 0x9B00, 0x163},
      {"Alt+Right", 0x9D00, 0x162},
      {"Alt+End", 0x9F00, 0x165},
      {"Alt+Down", 0xA000, 0x161},
      {"Alt+PgDn", 0xA100, 0x167},
      {"Alt+Ins", 0xA200, 0x16E},
      {"Alt+Del", 0xA300, 0x16F},
      {"Alt+keypad slash", 0xA400, kNoKey},
      {"Alt+Tab", 0xA500, 0x169},
      {"Alt+keypad Enter", 0xA600, 0x11D},
      {"last scan of the table", 0xAE00, kNoKey},
      {"scan below the table", 0x0E00, kNoKey},
      {"scan above the table", 0xAF00, kNoKey},
      {"remapped unknown (FF)", 0xFF00, kNoKey},
      {"test keystroke", 0xFFFF, 0xFF},
  };
  for (const Case& c : cases) {
    const uint16_t have = runtime::TranslateKey(c.word);
    EXPECT_EQ(have, c.want) << c.name << ": word " << Hex(c.word) << ": have " << Hex(have)
                            << ", want " << Hex(c.want);
  }
}

// A device input whose bytes arrive in pieces: before call i, arrivals[i] becomes readable.
// Each call is ReadKey's loop: replay, or bytes until a result, "nothing" once none is left.
std::vector<uint16_t> Decode(runtime::KeyboardState& kb, const std::vector<std::string>& arrivals,
                             size_t calls) {
  // Lives across the calls, so bytes that one call leaves unread are there for the next. That is
  // how one arrival such as three cursor sequences yields three results.
  std::deque<uint8_t> readable;
  std::vector<uint16_t> keys;
  for (size_t i = 0; i < calls; ++i) {
    // There may be more calls than arrivals. The extra calls get no new bytes, which is how a row
    // reads out replayed bytes or shows that nothing is left.
    if (i < arrivals.size()) {
      for (char ch : arrivals[i]) readable.push_back(static_cast<uint8_t>(ch));
    }
    // When bytes are waiting for replay, the step already holds a key and the loop below is
    // skipped, so replay comes before fresh input.
    runtime::DecodeStep step = runtime::StartDecode(kb);
    // Stops a decoder that keeps asking for bytes after being told there are none. Without the
    // limit such a fault would hang the test instead of failing a row.
    int guard = 0;
    while (step.need_byte && ++guard < 1000) {
      if (readable.empty()) {
        // kNoKey in place of a byte means that the device has nothing now. What was read so far
        // stays in kb, so a sequence can go on in a later call.
        step = runtime::FeedDecode(kb, kNoKey);
      } else {
        // Unsigned on purpose: byte 0x80 has to reach the decoder as 0x80. A signed char would
        // widen to 0xFF80 in 16 bits.
        const uint8_t byte = readable.front();
        readable.pop_front();
        step = runtime::FeedDecode(kb, byte);
      }
    }
    keys.push_back(step.key);
  }
  return keys;
}

TEST(DecodeEscapes, TurnsRedirectedBytesIntoKeyCodes) {
  struct Case {
    const char* name;
    std::vector<std::string> arrivals;  // what becomes readable before each call
    std::vector<uint16_t> want;         // one result a call
  };
  // With ESC, '[' and the final 'K' this makes a sequence of 33 bytes, more than the replay buffer
  // keeps. The row expects ESC, '[' and 14 sevens back, 16 bytes in all.
  const std::string digits30(30, '7');
  // A sequence without a key gives kNoKey first and then its bytes one a call. A lone CR is held
  // until the next byte is known: LF turns the pair into 10, another character drops the CR, and
  // no byte at all gives kNoKey and then 13. A lone ESC is different, as it goes on waiting and is
  // not replayed. Parameters wrap at 16 bits, so 65536 before z gives key 0.
  const Case cases[] = {
      {"letter", {"A"}, {65, kNoKey}},
      {"cursor up", {"\x1b[A"}, {0x100}},
      {"cursor keys", {"\x1b[B\x1b[C\x1b[D"}, {0x101, 0x102, 0x103}},
      {"F5 by number", {"\x1b[15~"}, {0x18E}},
      {"position report", {"\x1b[10;20H"}, {0x1C0}},
      {"home without parameters", {"\x1b[H\x1b[0;0H"}, {0x104, 0x104}},
      {"home with a second parameter only", {"\x1b[;5H"}, {0x1C0}},
      {"any code by z", {"\x1b[65z\x1b[400z"}, {65, 400}},
      {"z with a wrapping parameter", {"\x1b[65536z"}, {0}},
      {"braces and bars", {"\x1b[2}\x1b[1|\x1b[1{"}, {0x191, 0x1A0, 0x1B0}},
      {"letters of the CSI table", {"\x1b[P\x1b[R\x1b[Z\x1b[n\x1b[p\x1b[u"},
       {0x10F, 0x1F8, 0x109, 0x1F7, 0x1C1, 0x1C6}},
      {"insert mode pair", {"\x1b[4h\x1b[4l"}, {0x10E, 0x105}},
      {"h without 4 is no key", {"\x1b[5h"}, {kNoKey, 27, '[', '5', 'h'}},
      {"final byte 7F and above", {"\x1b[\x7f\x1b[\x80"}, {0x7F, 0x80}},
      {"SS3 keys", {"\x1bOP\x1bOS\x1bOq\x1bOz\x1bOM\x1bOW\x1bOl\x1bOp"},
       {0x190, 0x193, 0x180, 0x189, 0x196, 0x106, 0x195, 0x198}},
      {"SS3 undecodable", {"\x1bOA"}, {kNoKey, 27, 'O', 'A', kNoKey}},
      {"SS3 below M", {"\x1bO1"}, {kNoKey, 27, 'O', '1'}},
      {"ESC and a letter", {"\x1bx"}, {kNoKey, 27, 120, kNoKey}},
      {"replay then more input", {"\x1bxB"}, {kNoKey, 27, 120, 66}},
      {"CSI undecodable", {"\x1b[K"}, {kNoKey, 27, '[', 'K'}},
      {"CSI with a byte below 0", {"\x1b[ "}, {' ', kNoKey}},
      {"CSI with a colon", {"\x1b[1:"}, {':', kNoKey}},
      {"CSI restarted by ESC", {"\x1b[\x1b[A"}, {0x100, kNoKey}},
      {"CR LF", {"\r\n"}, {10, kNoKey}},
      {"CR CR and a letter", {"\r\rX"}, {'X'}},
      {"CR then nothing", {"\r"}, {kNoKey, 13, kNoKey}},
      {"CR then a line feed later", {"\r", "\n"}, {kNoKey, 13, 10}},
      {"ESC then nothing forever", {"\x1b"}, {kNoKey, kNoKey, kNoKey, kNoKey}},
      {"sequence in pieces", {"\x1b", "[", "1", "5", "~"}, {kNoKey, kNoKey, kNoKey, kNoKey, 0x18E}},
      {"over-long but decodable", {"\x1b[00000000000000000000065z"}, {65, kNoKey}},
      {"over-long undecodable replays its first 16 bytes",
       {"\x1b[" + digits30 + "K"},
       {kNoKey, 27, '[', '7', '7', '7', '7', '7', '7', '7', '7', '7', '7', '7', '7', '7', '7',
        kNoKey}},
  };
  for (const Case& c : cases) {
    // A fresh state for each row, since a half-read sequence or pending replay would spill into
    // the next one.
    runtime::KeyboardState kb;
    // The length of the wanted list sets the number of calls. A closing kNoKey in a row therefore
    // checks that nothing more comes out.
    const std::vector<uint16_t> have = Decode(kb, c.arrivals, c.want.size());
    EXPECT_EQ(have, c.want) << c.name << ": have " << HexList(have) << ", want "
                            << HexList(c.want);
    // Holds even after the 33-byte sequence: bytes past the buffer's end may be parsed but must
    // not be stored, and reading must not pass what was stored.
    EXPECT_LE(kb.reader.length, runtime::kReplayBytes) << c.name;
    EXPECT_LE(kb.reader.position, kb.reader.length) << c.name;
  }
}

// The parameters outlive the call that returned the key, so a caller can fetch the row and column
// of a position report afterwards. Only a new sequence resets them.
TEST(DecodeEscapes, KeepsTheParametersOfTheLastSequence) {
  struct Case {
    const char* name;
    std::string bytes;
    size_t calls;
    uint16_t want_p1;
    uint16_t want_p2;
  };
  // A second semicolon does not start a third number: in 1;2;3 the 3 is appended to the 2, giving
  // 2 * 10 + 3 = 23. Values are kept modulo 65536, so 70000 becomes 4464 and 65537 becomes 1.
  // Digits that no longer fit the replay buffer still count, which is why the long run of zeros
  // ends in 12.
  const Case cases[] = {
      {"position report", "\x1b[10;20H", 1, 10, 20},
      {"kept after the next character", "\x1b[10;20HA", 2, 10, 20},
      {"further semicolons stay on the second", "\x1b[1;2;3H", 1, 1, 23},
      {"wrapping at 16 bits", "\x1b[70000;65537H", 1, 70000 - 65536, 1},
      {"a new sequence clears them", "\x1b[10;20H\x1b[A", 2, 0, 0},
      {"over-long digits keep counting", "\x1b[0000000000000000000012;3H", 1, 12, 3},
  };
  for (const Case& c : cases) {
    runtime::KeyboardState kb;
    // The keys are ignored here, as only the state left in kb is checked. All bytes arrive before
    // the first call, and the call count decides how far they are consumed.
    Decode(kb, {c.bytes}, c.calls);
    EXPECT_EQ(kb.escape_params[0], c.want_p1) << c.name << ": have " << kb.escape_params[0];
    EXPECT_EQ(kb.escape_params[1], c.want_p2) << c.name << ": have " << kb.escape_params[1];
  }
}

}  // namespace
