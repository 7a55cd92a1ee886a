// PollKey's first call and its choice of keyboard services, the plain services' remap, ReadKey
// on the console (standard input a terminal), and ReadKey on redirected input: in-process over a
// pipe, and as a real process whose standard input is a file, ending at its end with GET's
// message.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/pc/bios_keyboard.h"
#include "platform/pc/real_memory.h"
#include "runtime/console/keyboard.h"
#include "runtime/runtime.h"
#include "tests/support/harness.h"
#include "tests/support/hex.h"


namespace {

using runtime::kNoKey;
using torv_test::TestPc;
using torv_test::TestPcOptions;

using torv_test::Hex;

// ASSERT_EQ returns only from this helper, so a keystroke word that isn't stored marks the test as
// failed but doesn't stop the caller. The words go in one by one and keep their order.
void Store(TestPc& t, const std::vector<uint16_t>& words) {
  for (uint16_t w : words) ASSERT_EQ(platform::StoreKeystroke(*t.pc, w), 0);
}

// The services aren't chosen until PollKey first runs, and that same call throws away what is
// already in the buffer. Later calls give the waiting words, one for each call.
TEST(PollKey, FirstCallDropsKeysTypedBeforeItAndChoosesTheServices) {
  struct Case {
    const char* name;
    platform::KeyboardBiosKind bios;
    runtime::KeyServices want_services;
  };
  const Case cases[] = {
      {"enhanced BIOS", platform::KeyboardBiosKind::kEnhanced, runtime::KeyServices::kEnhanced},
      {"plain BIOS", platform::KeyboardBiosKind::kPlain, runtime::KeyServices::kPlain},
  };
  for (const Case& c : cases) {
    TestPc t;
    // The BIOS kind has to be set before the first PollKey, because that call makes the choice
    // checked below.
    t.pc->config.keyboard_bios = c.bios;
    // Two words are stored so that a first call dropping only one of them would be caught: the
    // second poll would then return 0x1C0D.
    Store(t, {0x1E61, 0x1C0D});
    EXPECT_EQ(runtime::PollKey(*t.rt), kNoKey) << c.name << ": the early keys are gone";
    EXPECT_EQ(t.rt->keyboard.services, c.want_services) << c.name;
    EXPECT_EQ(runtime::PollKey(*t.rt), kNoKey) << c.name << ": the test word is no key";
    Store(t, {0x3062});
    EXPECT_EQ(runtime::PollKey(*t.rt), 0x3062) << c.name;
    // The word 0x3062 was taken out of the buffer by the poll before, so it can't be given twice.
    EXPECT_EQ(runtime::PollKey(*t.rt), kNoKey) << c.name;
  }
}

// Follows one stored word through both steps, PollKey and then TranslateKey. With the plain
// services the grey Up word 0x48E0 comes back as 0x4800, with the enhanced ones it stays 0x48E0,
// and TranslateKey makes 0x100 of either.
TEST(PollKey, GivesEachServicesWordsAndRemapsThePlainOnes) {
  struct Case {
    const char* name;
    platform::KeyboardBiosKind bios;
    uint16_t stored;  // the enhanced keyboard's word in the buffer
    uint16_t want_word;
    uint16_t want_key;  // TranslateKey of the word
  };
  using platform::KeyboardBiosKind;
  const Case cases[] = {
      {"enhanced F11", KeyboardBiosKind::kEnhanced, 0x8500, 0x8500, 0x18A},
      {"enhanced grey Up", KeyboardBiosKind::kEnhanced, 0x48E0, 0x48E0, 0x100},
      {"enhanced Alt+Up", KeyboardBiosKind::kEnhanced, 0x9800, 0x9800, 0x160},
      {"plain F11 remapped", KeyboardBiosKind::kPlain, 0x8500, 0x8500, 0x18A},
      {"plain F12 remapped", KeyboardBiosKind::kPlain, 0x8600, 0x8600, 0x18B},
      {"plain Shift+F12 remapped", KeyboardBiosKind::kPlain, 0x8800, 0x8800, 0x19B},
      {"plain Alt+F12 remapped", KeyboardBiosKind::kPlain, 0x8C00, 0x8C00, 0x1BB},
      {"plain grey Up", KeyboardBiosKind::kPlain, 0x48E0, 0x4800, 0x100},
      {"plain keypad Enter", KeyboardBiosKind::kPlain, 0xE00D, 0x1C0D, 13},
      {"plain character", KeyboardBiosKind::kPlain, 0x353F, 0x353F, 63},
  };
  for (const Case& c : cases) {
    TestPc t;
    t.pc->config.keyboard_bios = c.bios;
    // This call uses up the dropping of early keys. Without it the word stored next would be
    // thrown away and each case would read kNoKey.
    ASSERT_EQ(runtime::PollKey(*t.rt), kNoKey) << c.name;
    Store(t, {c.stored});
    const uint16_t word = runtime::PollKey(*t.rt);
    EXPECT_EQ(word, c.want_word) << c.name << ": have " << Hex(word) << ", want "
                                 << Hex(c.want_word);
    EXPECT_EQ(runtime::TranslateKey(word), c.want_key) << c.name;
  }
}

// The seven bytes give three keys: 'A', the sequence ESC [ A as 0x100, and CR LF together as a
// single 10. The pipe's writing end stays open, so running dry means no key yet and not the end of
// the input.
TEST(ReadKey, DecodesARedirectedPipeAndGivesNoKeyWhenItIsEmpty) {
  TestPcOptions options;
  options.stdin_kind = torv_test::StdinKind::kOpenPipe;
  options.stdin_bytes = "A\x1b[A\r\n";
  TestPc t(options);
  EXPECT_EQ(runtime::ReadKey(*t.rt, 0), 'A');
  EXPECT_EQ(runtime::ReadKey(*t.rt, 0), 0x100);
  EXPECT_EQ(runtime::ReadKey(*t.rt, 0), 10);
  EXPECT_EQ(runtime::ReadKey(*t.rt, 0), kNoKey);
  // More arrives in awkward pieces: ESC now, the rest later.
  ASSERT_EQ(write(t.stdin_writer(), "\x1b", 1), 1);
  // A lone ESC isn't reported as a key, since it may be the start of a sequence. ReadKey returns
  // without waiting for the rest.
  EXPECT_EQ(runtime::ReadKey(*t.rt, 0), kNoKey);
  ASSERT_EQ(write(t.stdin_writer(), "[15", 3), 3);
  EXPECT_EQ(runtime::ReadKey(*t.rt, 0), kNoKey);
  ASSERT_EQ(write(t.stdin_writer(), "~", 1), 1);
  // The pieces ESC, [15 and ~ came in three writes with a read after each, so this result shows
  // that the bytes of an unfinished sequence are kept from call to call.
  EXPECT_EQ(runtime::ReadKey(*t.rt, 0), 0x18E);
  EXPECT_EQ(t.Stderr(), "");
}

using torv_test::ConsoleOptions;

TEST(ReadKey, OnTheConsoleTranslatesTheBiosWords) {
  struct Case {
    const char* name;
    uint16_t stored;  // the word in the BIOS buffer
    uint16_t want;
  };
  // Different words may give one key: 0x1C0D and 0xE00D both become 13, and 0x4800 and 0x48E0 both
  // become 0x100. The last row has a word that translates to no key at all.
  const Case cases[] = {
      {"Enter", 0x1C0D, 13},
      {"keypad Enter", 0xE00D, 13},
      {"question mark", 0x353F, 63},
      {"Esc", 0x011B, 27},
      {"Up", 0x4800, 0x100},
      {"grey Up", 0x48E0, 0x100},
      {"F11", 0x8500, 0x18A},
      {"Alt+Esc", 0x0100, 0},
      {"a scan code without a key", 0x4A00, kNoKey},
  };
  for (const Case& c : cases) {
    TestPc t(ConsoleOptions());
    ASSERT_GE(t.terminal_master(), 0) << "no terminal for standard input";
    // Bytes on standard input: a reader that took the console for a file would return them.
    ASSERT_EQ(write(t.terminal_master(), "X\r", 2), 2);
    // Had the first ReadKey kept this word, it would have returned a key here, or left it in front
    // of the case's own word.
    Store(t, {0x1E61});
    EXPECT_EQ(runtime::ReadKey(*t.rt, 0), kNoKey)
        << c.name << ": a key typed before the first call is dropped";
    Store(t, {c.stored});
    const uint16_t have = runtime::ReadKey(*t.rt, 0);
    EXPECT_EQ(have, c.want) << c.name << ": have " << Hex(have) << ", want " << Hex(c.want);
    // Also shows that the word was used up, even in the row where it gave no key, and that the two
    // bytes written to the terminal never turn up.
    EXPECT_EQ(runtime::ReadKey(*t.rt, 0), kNoKey) << c.name << ": nothing more is waiting";
    EXPECT_EQ(t.Stderr(), "") << c.name;
  }
}

// Early keys may still be in the terminal and not yet in the BIOS buffer, so the first call has to
// clear both places.
TEST(PollKey, KeysWaitingInTheTerminalAtTheFirstCallAreDroppedToo) {
  struct Case {
    const char* name;
    std::string typed;  // before the first call
  };
  // The third row types 37 keys, while a standard PC BIOS buffer holds 15, so emptying the buffer
  // once wouldn't be enough.
  const Case cases[] = {
      {"a key", "a"},
      {"a line", "hello\r"},
      {"more keys than the buffer holds", "abcdefghijklmnopqrstuvwxyz0123456789\r"},
      {"a cursor key", "\x1b[A"},
  };
  for (const Case& c : cases) {
    TestPc t(torv_test::ConsoleOptions(true));
    ASSERT_GE(t.terminal_master(), 0) << "no terminal for standard input";
    ASSERT_TRUE(t.Type(c.typed)) << c.name;
    EXPECT_EQ(runtime::PollKey(*t.rt), kNoKey) << c.name << ": the first call gives no key";
    // Polls several times because a leftover key might move from the terminal into the buffer only
    // on a later call.
    for (int i = 0; i < 3; ++i) {
      const uint16_t have = runtime::PollKey(*t.rt);
      EXPECT_EQ(have, kNoKey) << c.name << ": have " << Hex(have) << ", want no key";
    }
    ASSERT_TRUE(t.Type("x")) << c.name;
    uint16_t have = kNoKey;
    // The typed byte may take a few polls to arrive. The loop stops at the first key and gives up
    // after 100 tries, which leaves kNoKey and fails the check below.
    for (int i = 0; i < 100 && have == kNoKey; ++i) have = runtime::PollKey(*t.rt);
    EXPECT_EQ(have, 0x2D78) << c.name << ": a key typed later: have " << Hex(have);
  }
}

// Runs torv_probe with standard input from a file holding stdin_bytes.
torv_test::RunResult RunProbeFromFile(const std::vector<std::string>& args,
                                      const std::string& stdin_bytes) {
  torv_test::RunOptions options;
  options.stdin_bytes = stdin_bytes;
  // A file has a real end, which the open pipe used above doesn't reach.
  options.stdin_from_file = true;
  return torv_test::RunProbe(args, options);
}

// Four keys are asked for and three bytes are there. The first three are printed as hexadecimal
// words, and the fourth read ends the process with the message and exit code 255, so no fourth
// line appears.
TEST(ReadKey, InputFromAFileEndsTheProgramAtItsEnd) {
  const torv_test::RunResult r = RunProbeFromFile({"read-keys", "4"}, "ABC");
  EXPECT_EQ(r.out, "0041\n0042\n0043\n");
  EXPECT_EQ(r.err, "   GET: End of File encountered\r\n")
      << "have " << torv_test::Visible(r.err);
  EXPECT_EQ(r.exit_code, 255);
}

}  // namespace
