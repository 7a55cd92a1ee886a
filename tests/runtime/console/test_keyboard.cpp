// PollKey's first call and its choice of keyboard services, the plain services' remap, and
// ReadKey on redirected input: in-process over a pipe, and as a real process whose standard input
// is a file, ending at its end with GET's message.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/bios_keyboard.h"
#include "platform/real_memory.h"
#include "runtime/console/keyboard.h"
#include "tests/support/harness.h"

extern char** environ;

namespace {

using runtime::kNoKey;
using torv_test::TestPc;
using torv_test::TestPcOptions;

std::string Hex(uint16_t v) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", v);
  return text;
}

void Store(TestPc& t, const std::vector<uint16_t>& words) {
  for (uint16_t w : words) ASSERT_EQ(platform::StoreKeystroke(*t.pc, w), 0);
}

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
    t.pc->config.keyboard_bios = c.bios;
    Store(t, {0x1E61, 0x1C0D});
    EXPECT_EQ(runtime::PollKey(*t.rt), kNoKey) << c.name << ": the early keys are gone";
    EXPECT_EQ(t.rt->keyboard.services, c.want_services) << c.name;
    EXPECT_EQ(runtime::PollKey(*t.rt), kNoKey) << c.name << ": the test word is no key";
    Store(t, {0x3062});
    EXPECT_EQ(runtime::PollKey(*t.rt), 0x3062) << c.name;
    EXPECT_EQ(runtime::PollKey(*t.rt), kNoKey) << c.name;
  }
}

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
    ASSERT_EQ(runtime::PollKey(*t.rt), kNoKey) << c.name;
    Store(t, {c.stored});
    const uint16_t word = runtime::PollKey(*t.rt);
    EXPECT_EQ(word, c.want_word) << c.name << ": have " << Hex(word) << ", want "
                                 << Hex(c.want_word);
    EXPECT_EQ(runtime::TranslateKey(word), c.want_key) << c.name;
  }
}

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
  EXPECT_EQ(runtime::ReadKey(*t.rt, 0), kNoKey);
  ASSERT_EQ(write(t.stdin_writer(), "[15", 3), 3);
  EXPECT_EQ(runtime::ReadKey(*t.rt, 0), kNoKey);
  ASSERT_EQ(write(t.stdin_writer(), "~", 1), 1);
  EXPECT_EQ(runtime::ReadKey(*t.rt, 0), 0x18E);
  EXPECT_EQ(t.Stderr(), "");
}

// Runs torv_probe with standard input from a file holding stdin_bytes.
torv_test::RunResult RunProbeFromFile(const std::vector<std::string>& args,
                                      const std::string& stdin_bytes) {
  torv_test::TempDir dir;
  const std::string in = dir.Write("stdin", stdin_bytes);
  const std::string out = dir.path() + "/stdout", err = dir.path() + "/stderr";
  std::vector<std::string> argv_strings{TORV_PROBE};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  torv_test::RunResult result;
  if (posix_spawn(&pid, TORV_PROBE, &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  result.out = dir.Read("stdout");
  result.err = dir.Read("stderr");
  return result;
}

TEST(ReadKey, InputFromAFileEndsTheProgramAtItsEnd) {
  const torv_test::RunResult r = RunProbeFromFile({"read-keys", "4"}, "ABC");
  EXPECT_EQ(r.out, "0041\n0042\n0043\n");
  EXPECT_EQ(r.err, "   GET: End of File encountered\r\n")
      << "have " << torv_test::Visible(r.err);
  EXPECT_EQ(r.exit_code, 255);
}

}  // namespace
