// Hostile input to the run-time: host names of every length, given names, paths and patterns up
// to DOS's limits and beyond, a directory, a FIFO, a dangling link and unreadable files where a
// file is expected, standard input closed and standard output on a full device. None may crash,
// hang, or write past a buffer; each gets the code a DOS program would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/pc/dos_files.h"
#include "platform/pc/dos_names.h"
#include "runtime/console/format_output.h"
#include "runtime/console/keyboard.h"
#include "runtime/files/dir_search.h"
#include "runtime/files/units.h"
#include "runtime/files/vmref.h"
#include "tests/support/harness.h"

namespace {

using runtime::IoCode;
using runtime::OwnLabels;
using torv_test::TempDir;
using torv_test::TestPc;

int16_t Code(IoCode code) { return static_cast<int16_t>(code); }

IoCode Open(TestPc& t, uint16_t unit, const std::string& name, uint8_t type = 0) {
  int16_t status = 0;
  return runtime::OPEN(*t.rt, unit, name.c_str(), 0, 0, type, OwnLabels(&status));
}

IoCode Close(TestPc& t, uint16_t unit) {
  int16_t status = 0;
  return runtime::CLOSE(*t.rt, unit, 0, OwnLabels(&status));
}

// Every match of pattern, through FNAME1 and FNAME2 with the path in front.
std::vector<std::string> Matches(TestPc& t, const std::string& pattern,
                                 uint16_t directories = 0) {
  std::vector<std::string> found;
  std::array<char, runtime::kMaxResultBytes> result{};
  uint16_t kind = 0;
  int16_t status = 0;
  const runtime::CountedText text{reinterpret_cast<const uint8_t*>(pattern.data()),
                                  static_cast<uint16_t>(pattern.size())};
  IoCode code = runtime::FNAME1(*t.rt, 0, result.data(), &kind, text, 0, 0, directories, 1,
                                OwnLabels(&status));
  while (code == IoCode::kOk) {
    found.emplace_back(result.data(), strnlen(result.data(), result.size()));
    code = runtime::FNAME2(*t.rt, 0, result.data(), &kind, 1, OwnLabels(&status));
  }
  return found;
}

std::string Canonical(TestPc& t, const std::string& name) {
  std::array<char, platform::kCanonicalNameBytes> out{};
  platform::CanonicalName(*t.pc, name.c_str(), out.data());
  return out.data();
}

TEST(HostileNames, HostNamesOfEveryLengthAreFoundAndOpenedByTheirDosNames) {
  TestPc t;
  // Linux allows names of 1-255 bytes; every one of them gets a DOS name of at most 8.3.
  for (size_t n = 1; n <= 255; ++n) {
    std::string name(n, static_cast<char>('a' + n % 26));
    if (n >= 5) name.replace(n - 4, 4, ".gif");
    t.dir.Write(name, "x");
  }
  const std::vector<std::string> found = Matches(t, "*.*");
  ASSERT_EQ(found.size(), 255u) << "have " << found.size() << " matches, want 255";
  std::set<std::string> distinct(found.begin(), found.end());
  EXPECT_EQ(distinct.size(), found.size()) << "two entries share a DOS name";
  for (const std::string& name : found) {
    EXPECT_TRUE(platform::IsValid83(name)) << "have DOS name \"" << name << "\", not 8.3";
    const IoCode opened = Open(t, 1, name);
    EXPECT_EQ(opened, IoCode::kOk) << name << ": have code " << Code(opened) << ", want 0";
    if (opened == IoCode::kOk) {
      EXPECT_EQ(Close(t, 1), IoCode::kOk) << name;
    }
  }
  EXPECT_EQ(t.rt->units.name_pool_used, 0) << "the name pool keeps names of closed files";
}

TEST(HostileNames, GivenNamesOfEveryLengthUpToTheCommandLineAndBeyond) {
  TestPc t;
  t.dir.Write("AAAAAAAA", "eight");
  t.dir.Write("AAAAAAAA.GIF", "eight and three");
  for (size_t n = 0; n <= 300; ++n) {
    for (const std::string& name : {std::string(n, 'A'), std::string(n, 'A') + ".GIF",
                                    std::string(n, '\\'), std::string(n, '.')}) {
      const IoCode code = Open(t, 1, name);
      const int16_t value = Code(code);
      EXPECT_TRUE(code == IoCode::kOk || code == IoCode::kFileNotFound ||
                  code == IoCode::kNoAccessBlock)
          << "name of " << name.size() << " characters: have code " << value
          << ", want 0, 4 or 5";
      if (code == IoCode::kOk) {
        EXPECT_LE(t.rt->units.name_pool_used, runtime::kMaxPoolName);
        EXPECT_EQ(Close(t, 1), IoCode::kOk);
      }
      EXPECT_EQ(t.rt->units.name_pool_used, 0) << "name of " << name.size() << " characters";
    }
  }
}

TEST(HostileNames, DeepPathsOpenWhileTheirCanonicalNameFitsThePool) {
  TestPc t;
  // Directories of eight characters: each level adds nine to the canonical name.
  std::string relative;
  std::string host;
  for (int depth = 1; depth <= 12; ++depth) {
    const std::string level = "DIRNAME" + std::to_string(depth % 10);
    relative += level + "\\";
    host += level + "/";
    std::filesystem::create_directories(t.dir.path() + "/" + host);
    t.dir.Write(host + "PIC.GIF", "GIF89a");
    const std::string name = relative + "PIC.GIF";
    const size_t canonical = Canonical(t, name).size();
    // A name and its zero byte must fit the pool's 80 bytes.
    const IoCode want = canonical + 1 <= runtime::kMaxPoolName ? IoCode::kOk
                                                                : IoCode::kNoAccessBlock;
    const IoCode have = Open(t, 1, name);
    EXPECT_EQ(have, want) << "depth " << depth << " (canonical name of " << canonical
                          << " characters): have code " << Code(have) << ", want " << Code(want);
    if (have == IoCode::kOk) Close(t, 1);
  }
}

TEST(HostileNames, SearchPatternsOfSeventyEightAndSeventyNineCharacters) {
  TestPc t;
  // Eight directories of eight characters: a prefix of 72 characters.
  std::string prefix;
  std::string host;
  for (int i = 0; i < 8; ++i) {
    prefix += "LEVEL" + std::string(3, static_cast<char>('0' + i)) + "\\";
    host += "LEVEL" + std::string(3, static_cast<char>('0' + i)) + "/";
  }
  std::filesystem::create_directories(t.dir.path() + "/" + host);
  t.dir.Write(host + "PIC.GIF", "GIF89a");
  struct Case {
    std::string pattern;
    IoCode want;
    std::string want_match;
  };
  const Case cases[] = {
      {prefix + "P*.GIF", IoCode::kOk, prefix + "PIC.GIF"},     // 78 characters: searched
      {prefix + "PI*.GIF", IoCode::kInvalidPathname, ""},       // 79: refused before DOS
      {prefix + "PIC*.GIF", IoCode::kInvalidPathname, ""},      // 80
  };
  for (const Case& c : cases) {
    std::array<char, runtime::kMaxResultBytes> result{};
    result.fill('#');
    uint16_t kind = 0;
    int16_t status = 0;
    const runtime::CountedText text{reinterpret_cast<const uint8_t*>(c.pattern.data()),
                                    static_cast<uint16_t>(c.pattern.size())};
    const IoCode have = runtime::FNAME1(*t.rt, 0, result.data(), &kind, text, 0, 0, 0, 1,
                                        OwnLabels(&status));
    EXPECT_EQ(have, c.want) << c.pattern.size() << " characters: have code " << Code(have)
                            << ", want " << Code(c.want);
    if (have == IoCode::kOk) {
      EXPECT_EQ(std::string(result.data(), strnlen(result.data(), result.size())), c.want_match);
    }
  }
}

// What OPEN and the paged view make of entries that are not readable files. A FIFO opens as a
// device; its reads never wait.
TEST(HostileFiles, EntriesWhereAFileIsExpected) {
  struct Case {
    const char* name;
    void (*make)(const std::string& path);
    IoCode want;
  };
  const Case cases[] = {
      {"directory X.GIF", [](const std::string& p) { mkdir(p.c_str(), 0755); },
       IoCode::kFileNotFound},
      {"dangling link", [](const std::string& p) { symlink("nowhere.gif", p.c_str()); },
       IoCode::kFileNotFound},
      {"link loop", [](const std::string& p) { symlink(p.c_str(), p.c_str()); },
       IoCode::kFileNotFound},
      {"FIFO without a writer", [](const std::string& p) { mkfifo(p.c_str(), 0644); },
       IoCode::kOk},
      {"empty file", [](const std::string& p) { close(open(p.c_str(), O_CREAT | O_WRONLY, 0644)); },
       IoCode::kOk},
      {"file that fails every read",
       [](const std::string& p) { symlink("/proc/self/mem", p.c_str()); }, IoCode::kOk},
  };
  for (const Case& c : cases) {
    TestPc t;
    c.make(t.dir.path() + "/X.GIF");
    const IoCode have = Open(t, 1, "X.GIF");
    EXPECT_EQ(have, c.want) << c.name << ": have code " << Code(have) << ", want "
                            << Code(c.want);
    if (have != IoCode::kOk) continue;
    // The reads the walker makes: the signature, then bytes further on.
    for (uint32_t offset : {0u, 3u, 510u, 4096u, 33554430u}) {
      const uint8_t* bytes = runtime::VMREF(*t.rt, runtime::MakeVmAddress(1, offset), 3);
      ASSERT_NE(bytes, nullptr) << c.name;
    }
    EXPECT_EQ(Close(t, 1), IoCode::kOk) << c.name;
  }
}

TEST(HostileFiles, FifoWithASilentWriterNeverHangs) {
  TestPc t;
  const std::string path = t.dir.path() + "/X.GIF";
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
  // A writer that stays and never writes.
  const int writer = open(path.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(Open(t, 1, "X.GIF"), IoCode::kOk);
  for (uint32_t offset : {0u, 3u, 512u}) {
    ASSERT_NE(runtime::VMREF(*t.rt, runtime::MakeVmAddress(1, offset), 3), nullptr);
  }
  EXPECT_EQ(Close(t, 1), IoCode::kOk);
  close(writer);
}

TEST(HostileFiles, UnreadableFileByPermissions) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  TestPc t;
  t.dir.Write("X.GIF", "GIF89a");
  chmod((t.dir.path() + "/X.GIF").c_str(), 0);
  const IoCode have = Open(t, 1, "X.GIF");
  EXPECT_EQ(have, IoCode::kFileNotFound) << "have code " << Code(have) << ", want 5";
}

// The run-time on a machine whose standard output is a full device: writes fail quietly, as the
// results of device writes are not examined.
TEST(HostileHandles, OutputToAFullDeviceGoesOn) {
  const int full = open("/dev/full", O_WRONLY);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  platform::MachineConfig config;
  config.stdin_fd = open("/dev/null", O_RDONLY);
  config.stdout_fd = full;
  config.stderr_fd = full;
  config.current_directory = dir.path();
  {
    platform::Machine pc(config);
    runtime::Runtime rt(pc);
    const uint8_t text[] = "lost";
    int16_t status = 0;
    EXPECT_EQ(runtime::PUTLN(rt, 0, text, 4, 0, OwnLabels(&status)), IoCode::kOk);
    const runtime::ItemDescriptor unit{};
    const runtime::ItemList none{};
    EXPECT_EQ(runtime::WRITE(rt, unit, runtime::Counted("'a record'"), none, 0,
                             OwnLabels(&status)),
              IoCode::kOk);
  }
  close(config.stdin_fd);
  close(full);
}

TEST(HostileHandles, ClosedStandardInputGivesNoKeysAndNoHang) {
  TempDir dir;
  platform::MachineConfig config;
  config.stdin_fd = -1;  // as "<&-" leaves it
  config.stdout_fd = open("/dev/null", O_WRONLY);
  config.stderr_fd = config.stdout_fd;
  config.current_directory = dir.path();
  {
    platform::Machine pc(config);
    runtime::Runtime rt(pc);
    int ended = -1;
    try {
      for (int i = 0; i < 10; ++i) runtime::ReadKey(rt, 0);
    } catch (const platform::ProgramExit& exit) {
      ended = exit.code;
    }
    // A closed handle reads as a failed read: either no key each time, or IOFAIL's end.
    EXPECT_TRUE(ended == -1 || ended == 255 || (ended >= 1 && ended <= 18))
        << "have exit code " << ended;
  }
  close(config.stdout_fd);
}

// The real binary with hostile standard handles: the same exit code and error output as with
// quiet ones, and never a hang.
struct ShellRun {
  int exit_code = -1;
  std::string err;
};

ShellRun RunWithHandles(const std::vector<std::string>& args, const std::string& handles) {
  TempDir dir;
  std::string command = "cd '" + dir.path() + "' && : >empty.in && TORV_DISPLAY=none TORV_CLOCK=virtual timeout 60 '" +
                        std::string(TORV_BINARY) + "'";
  for (const std::string& a : args) command += " '" + a + "'";
  command += " " + handles + " 2>'" + dir.path() + "/err'";
  const int status = std::system(command.c_str());
  ShellRun run;
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = dir.Exists("err") ? dir.Read("err") : "";
  return run;
}

// A closed standard input is taken as an empty one: DOS handle 0 has no device behind it, so it
// reads as a file of no bytes, and the first key read meets its end (as with "<empty.in").
// Standard output closed or on a full device loses the output and changes nothing else.
TEST(HostileHandles, TheBinaryWithClosedInputOrFullOutput) {
  const std::vector<std::vector<std::string>> lines = {
      {}, {"?"}, {"PICS", "5s"}, {"NOSUCH"}, {"PICS", "MAXWIDE=70000"}};
  struct Case {
    const char* handles;
    const char* like;  // the quiet handles it must behave as
  };
  const Case cases[] = {
      {"<&- >/dev/null", "<empty.in >/dev/null"},
      {"</dev/null >/dev/full", "</dev/null >/dev/null"},
      {"</dev/null >&-", "</dev/null >/dev/null"},
      {"<&- >&-", "<empty.in >/dev/null"},
  };
  for (const auto& args : lines) {
    std::string shown;
    for (const std::string& a : args) shown += " " + a;
    for (const Case& c : cases) {
      const ShellRun quiet = RunWithHandles(args, c.like);
      ASSERT_NE(quiet.exit_code, 124) << "torv" << shown << " " << c.like << " hung";
      const ShellRun hostile = RunWithHandles(args, c.handles);
      EXPECT_EQ(hostile.exit_code, quiet.exit_code)
          << "torv" << shown << " " << c.handles << ": have exit code " << hostile.exit_code
          << ", want " << quiet.exit_code << " as with " << c.like;
      EXPECT_EQ(hostile.err, quiet.err) << "torv" << shown << " " << c.handles;
    }
  }
}

}  // namespace
