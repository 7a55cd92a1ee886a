// The read-ahead blocks behind DOS reads of files: reads, seeks and writes through two handles on
// one file give exactly the bytes a plain file gives; devices and standard handles are never read
// ahead; a file that grows is seen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pc/dos_files.h"
#include "platform/pc/machine.h"
#include "tests/support/harness.h"

namespace {

using platform::DosError;
using platform::SeekOrigin;
using torv_test::TestPc;

int Code(DosError e) {
  return static_cast<int>(e);
}

// Bytes that tell every offset apart within a few hundred kilobytes.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

// What a plain DOS file does: its bytes and one 32-bit file pointer per handle.
struct FileModel {
  std::string bytes;
  std::array<uint32_t, 2> pointer{};

  std::string Read(int h, uint32_t count) {
    const uint32_t at = pointer[h];
    if (at >= bytes.size()) return "";
    const std::string got = bytes.substr(at, std::min<size_t>(count, bytes.size() - at));
    pointer[h] += static_cast<uint32_t>(got.size());
    return got;
  }
  void Write(int h, const std::string& data) {
    const uint32_t at = pointer[h];
    if (bytes.size() < at + data.size()) bytes.resize(at + data.size(), '\0');
    bytes.replace(at, data.size(), data);
    pointer[h] += static_cast<uint32_t>(data.size());
  }
  void Cut(int h) { bytes.resize(pointer[h], '\0'); }
  uint32_t Seek(int h, SeekOrigin origin, int32_t offset) {
    const uint32_t base = origin == SeekOrigin::kStart     ? 0
                          : origin == SeekOrigin::kCurrent ? pointer[h]
                                                           : static_cast<uint32_t>(bytes.size());
    pointer[h] = base + static_cast<uint32_t>(offset);
    return pointer[h];
  }
};

// Two DOS handles (0: created, 1: opened for reading and writing) on one file, driven step by
// step beside a FileModel; every result is checked as it comes.
class TwoHandles {
 public:
  TwoHandles(TestPc& t, const std::string& initial) : t_(t) {
    model_.bytes = initial;
    uint16_t n = 0;
    EXPECT_EQ(platform::CreateFile(*t.pc, "SHARED.BIN", 0, &handles_[0]), DosError::kNone);
    for (size_t done = 0; done < initial.size(); done += n) {
      const uint16_t piece = static_cast<uint16_t>(std::min<size_t>(initial.size() - done, 60000));
      EXPECT_EQ(platform::WriteHandle(*t.pc, handles_[0], initial.data() + done, piece, &n),
                DosError::kNone);
      if (n == 0) break;
    }
    uint32_t at = 0;
    platform::SeekHandle(*t.pc, handles_[0], SeekOrigin::kStart, 0, &at);
    EXPECT_EQ(
        platform::OpenFile(*t.pc, "SHARED.BIN", platform::access_mode::kReadWrite, &handles_[1]),
        DosError::kNone);
  }

  // One step: "A read 512", "B seek start 100", "A seek cur -3", "B seek end 0", "A write 7"
  // (seven new bytes), "B cut" (a write of 0 bytes). False when it was not understood.
  bool Step(const std::string& step) {
    char who = 0;
    char verb[8] = {};
    char origin[8] = {};
    long value = 0;
    const int fields = std::sscanf(step.c_str(), "%c %7s %7s %ld", &who, verb, origin, &value);
    if (fields < 2 || (who != 'A' && who != 'B')) return false;
    const int h = who - 'A';
    const uint16_t handle = handles_[h];
    const std::string verb_text = verb;
    if (verb_text == "read") {
      const uint32_t count = static_cast<uint32_t>(std::strtoul(origin, nullptr, 10));
      std::vector<char> buffer(count + 1, '\x55');
      uint16_t got = 0;
      const DosError e =
          platform::ReadHandle(*t_.pc, handle, buffer.data(), static_cast<uint16_t>(count), &got);
      EXPECT_EQ(e, DosError::kNone) << step << ": have error " << Code(e);
      const std::string want = model_.Read(h, count);
      const std::string have(buffer.data(), got);
      EXPECT_EQ(have.size(), want.size()) << step << ": have that many bytes, want so many";
      EXPECT_TRUE(have == want) << step << ": the bytes differ from a plain file's";
      return true;
    }
    if (verb_text == "write") {
      const uint32_t count = static_cast<uint32_t>(std::strtoul(origin, nullptr, 10));
      std::string data(count, '\0');
      for (char& c : data) c = static_cast<char>('a' + (++writes_ % 26));
      uint16_t n = 0;
      EXPECT_EQ(
          platform::WriteHandle(*t_.pc, handle, data.data(), static_cast<uint16_t>(count), &n),
          DosError::kNone)
          << step;
      EXPECT_EQ(n, count) << step;
      model_.Write(h, data);
      return true;
    }
    if (verb_text == "cut") {
      uint16_t n = 0;
      EXPECT_EQ(platform::WriteHandle(*t_.pc, handle, nullptr, 0, &n), DosError::kNone) << step;
      model_.Cut(h);
      return true;
    }
    if (verb_text == "seek" && fields == 4) {
      const std::string origin_text = origin;
      const SeekOrigin o = origin_text == "start" ? SeekOrigin::kStart
                           : origin_text == "cur" ? SeekOrigin::kCurrent
                                                  : SeekOrigin::kEnd;
      uint32_t at = 0;
      EXPECT_EQ(platform::SeekHandle(*t_.pc, handle, o, static_cast<int32_t>(value), &at),
                DosError::kNone)
          << step;
      const uint32_t want = model_.Seek(h, o, static_cast<int32_t>(value));
      EXPECT_EQ(at, want) << step << ": have position " << at << ", want " << want;
      return true;
    }
    return false;
  }

  // The host file holds what the model says.
  void CheckFile(const std::string& name) const {
    const std::string have = t_.dir.Read("shared.bin");
    EXPECT_EQ(have.size(), model_.bytes.size()) << name << ": file size";
    EXPECT_TRUE(have == model_.bytes) << name << ": the file's bytes differ";
  }

  void Close() {
    for (uint16_t handle : handles_) platform::CloseHandle(*t_.pc, handle);
  }

  const FileModel& model() const { return model_; }

 private:
  TestPc& t_;
  FileModel model_;
  std::array<uint16_t, 2> handles_{};
  uint32_t writes_ = 0;
};

TEST(DosReadAhead, TwoHandlesOnOneFileGiveWhatAPlainFileGives) {
  // 100,000 bytes: three whole read-ahead blocks and a short fourth.
  const std::string initial = Pattern(100000);
  struct Case {
    const char* name;
    std::vector<std::string> steps;
  };
  const Case cases[] = {
      {"pages in order, to the end and past it",
       {"A read 512", "A read 512", "A seek start 32256", "A read 1024", "A seek start 99840",
        "A read 512", "A read 512", "A seek end 10", "A read 1"}},
      {"awkward sizes across block edges",
       {"A read 1", "A read 511", "A read 513", "A seek start 32767", "A read 2",
        "A seek start 65535", "A read 32769", "A read 65535", "A seek cur -70000", "A read 4000"}},
      {"a write through one handle is read at once through the other",
       {"B read 2048", "A seek start 100", "A write 50", "B seek start 0", "B read 512",
        "A seek start 32760", "A write 20", "B seek start 32700", "B read 200"}},
      {"a cut through one handle, then reads through the other",
       {"B seek start 60000", "B read 4096", "A seek start 50000", "A cut", "B seek start 49000",
        "B read 4096", "B read 10", "B seek end 0", "B read 10"}},
      {"a file extended by a write past its end",
       {"A read 512", "B seek end 5000", "B write 30", "A seek start 99990", "A read 6000",
        "A seek end -10", "A read 100"}},
      {"a cut that extends, then a read of its zeros",
       {"A seek start 98000", "A read 4000", "A seek end 1000", "A cut", "B seek start 99990",
        "B read 2000"}},
      {"the pointer after reads and writes, from the current position",
       {"A seek start 1000", "A read 700", "A seek cur 0", "A write 9", "A seek cur -9", "A read 9",
        "B seek cur 0", "B seek cur -1", "B seek start 1700", "B read 9"}},
      {"reads at the end, then the file grows through the other handle",
       {"A seek end 0", "A read 512", "B seek end 0", "B write 100", "A read 512", "A read 512"}},
  };
  for (const Case& c : cases) {
    TestPc t;
    TwoHandles files(t, initial);
    for (const std::string& step : c.steps) {
      ASSERT_TRUE(files.Step(step)) << c.name << ": step not understood: " << step;
      if (::testing::Test::HasFailure()) break;
    }
    files.Close();
    files.CheckFile(c.name);
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "in case: " << c.name;
      return;
    }
  }
}

// A long mixed sequence from a fixed seed: reads of every size near block and page edges, seeks
// from all three origins, writes and cuts, through both handles.
TEST(DosReadAhead, ALongMixedSequenceGivesWhatAPlainFileGives) {
  TestPc t;
  TwoHandles files(t, Pattern(150000));
  uint32_t state = 12345;
  auto next = [&state](uint32_t bound) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % bound;
  };
  constexpr uint32_t kSizes[] = {1, 7, 511, 512, 513, 4096, 32767, 32768, 32769, 65535};
  for (int i = 0; i < 3000 && !::testing::Test::HasFailure(); ++i) {
    const char who = next(2) == 0 ? 'A' : 'B';
    const uint32_t size = static_cast<uint32_t>(files.model().bytes.size());
    char step[64];
    switch (next(10)) {
      case 0:
      case 1:
        std::snprintf(step, sizeof step, "%c seek start %u", who, next(size + 2000));
        break;
      case 2:
        std::snprintf(step, sizeof step, "%c seek end %d", who,
                      -static_cast<int32_t>(next(40000)) + 100);
        break;
      case 3:
        std::snprintf(step, sizeof step, "%c seek cur %d", who,
                      static_cast<int32_t>(next(8000)) - 4000);
        break;
      case 4:
        std::snprintf(step, sizeof step, "%c write %u", who, 1 + next(700));
        break;
      case 5:
        std::snprintf(step, sizeof step, next(8) == 0 ? "%c cut" : "%c seek cur 0", who);
        break;
      default:
        std::snprintf(step, sizeof step, "%c read %u", who, kSizes[next(10)]);
        break;
    }
    // A pointer moved before the start wraps to near 4 GiB: bring it back before it writes.
    if (files.model().pointer[who - 'A'] > size + 100000) {
      std::snprintf(step, sizeof step, "%c seek start %u", who, next(size + 1));
    }
    ASSERT_TRUE(files.Step(step)) << step;
    if (::testing::Test::HasFailure()) ADD_FAILURE() << "at step " << i << ": " << step;
  }
  files.Close();
  files.CheckFile("mixed sequence");
}

TEST(DosReadAhead, PagesReadInOrderCostAFillPerBlock) {
  TestPc t;
  const std::string bytes = Pattern(100000);
  t.dir.Write("big.gif", bytes);
  uint16_t h = 0;
  ASSERT_EQ(platform::OpenFile(*t.pc, "BIG.GIF", platform::access_mode::kRead, &h),
            DosError::kNone);
  const uint32_t fills_before = t.pc->files.read_ahead.fills;
  std::string have;
  std::array<char, 512> page{};
  for (uint32_t at = 0;; at += 512) {
    uint32_t position = 0;
    ASSERT_EQ(
        platform::SeekHandle(*t.pc, h, SeekOrigin::kStart, static_cast<int32_t>(at), &position),
        DosError::kNone);
    uint16_t got = 0;
    ASSERT_EQ(platform::ReadHandle(*t.pc, h, page.data(), page.size(), &got), DosError::kNone);
    if (got == 0) break;
    have.append(page.data(), got);
  }
  EXPECT_TRUE(have == bytes) << "have " << have.size() << " bytes, want the file's "
                             << bytes.size();
  // Four blocks, and one more look at the end for each read there.
  const uint32_t fills = t.pc->files.read_ahead.fills - fills_before;
  EXPECT_LE(fills, 6u) << "have " << fills << " host reads for 196 pages, want a few";
  // Closing drops the file's blocks: opened again, its first read goes to the host.
  platform::CloseHandle(*t.pc, h);
  ASSERT_EQ(platform::OpenFile(*t.pc, "BIG.GIF", platform::access_mode::kRead, &h),
            DosError::kNone);
  const uint32_t reopened = t.pc->files.read_ahead.fills;
  uint16_t got = 0;
  ASSERT_EQ(platform::ReadHandle(*t.pc, h, page.data(), page.size(), &got), DosError::kNone);
  EXPECT_EQ(t.pc->files.read_ahead.fills, reopened + 1);
  platform::CloseHandle(*t.pc, h);
}

// A file another program appends to while it is open: a read past the end seen so far asks the
// host again and gets the new bytes.
TEST(DosReadAhead, AFileThatGrowsIsSeen) {
  TestPc t;
  const std::string path = t.dir.Write("grow.txt", "first");
  uint16_t h = 0;
  ASSERT_EQ(platform::OpenFile(*t.pc, "GROW.TXT", platform::access_mode::kRead, &h),
            DosError::kNone);
  char buffer[64] = {};
  uint16_t got = 0;
  ASSERT_EQ(platform::ReadHandle(*t.pc, h, buffer, sizeof buffer, &got), DosError::kNone);
  EXPECT_EQ(std::string(buffer, got), "first");
  ASSERT_EQ(platform::ReadHandle(*t.pc, h, buffer, sizeof buffer, &got), DosError::kNone);
  EXPECT_EQ(got, 0);
  const int writer = open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(write(writer, " second", 7), 7);
  close(writer);
  ASSERT_EQ(platform::ReadHandle(*t.pc, h, buffer, sizeof buffer, &got), DosError::kNone);
  EXPECT_EQ(std::string(buffer, got), " second");
  platform::CloseHandle(*t.pc, h);
}

// Reads of a FIFO, a terminal and a standard handle on a regular file take only the bytes DOS
// asked for: what is left stays with the host for whoever reads it next.
TEST(DosReadAhead, DevicesAndStandardHandlesAreNotReadAhead) {
  {
    TestPc t;
    const std::string fifo = t.dir.path() + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    uint16_t reader = 0;
    ASSERT_EQ(platform::OpenFile(*t.pc, "PIPE", platform::access_mode::kRead, &reader),
              DosError::kNone);
    const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "hello world", 11), 11);
    char buffer[16] = {};
    uint16_t got = 0;
    ASSERT_EQ(platform::ReadHandle(*t.pc, reader, buffer, 5, &got), DosError::kNone);
    EXPECT_EQ(std::string(buffer, got), "hello") << "FIFO";
    const int other = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(other, 0);
    const ssize_t rest = read(other, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, rest > 0 ? static_cast<size_t>(rest) : 0), " world")
        << "FIFO: the bytes after the read stay in the pipe";
    close(other);
    close(writer);
    platform::CloseHandle(*t.pc, reader);
  }
  {
    TestPc t;
    const torv_test::PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    const char* slave_name = ptsname(pty.master);
    ASSERT_NE(slave_name, nullptr);
    std::string dos_name = slave_name;
    std::replace(dos_name.begin(), dos_name.end(), '/', '\\');
    uint16_t h = 0;
    ASSERT_EQ(platform::OpenFile(*t.pc, dos_name.c_str(), platform::access_mode::kRead, &h),
              DosError::kNone)
        << dos_name;
    ASSERT_EQ(write(pty.master, "typed\n", 6), 6);
    usleep(20000);  // the line reaches the terminal's input queue
    char buffer[16] = {};
    uint16_t got = 0;
    ASSERT_EQ(platform::ReadHandle(*t.pc, h, buffer, 1, &got), DosError::kNone);
    EXPECT_LE(got, 1) << "terminal";
    const int flags = fcntl(pty.slave, F_GETFL);
    fcntl(pty.slave, F_SETFL, flags | O_NONBLOCK);
    const ssize_t rest = read(pty.slave, buffer, sizeof buffer);
    const std::string left(buffer, rest > 0 ? static_cast<size_t>(rest) : 0);
    EXPECT_EQ(left, std::string("typed\n").substr(got))
        << "terminal: what DOS did not read stays in its input queue";
    fcntl(pty.slave, F_SETFL, flags);
    platform::CloseHandle(*t.pc, h);
  }
  {
    // Standard input redirected from a file shares its descriptor's position with the shell.
    torv_test::TestPcOptions options;
    options.stdin_kind = torv_test::StdinKind::kFile;
    options.stdin_bytes = "0123456789";
    TestPc t(options);
    const int fd = t.pc->config.stdin_fd;
    char buffer[16] = {};
    uint16_t got = 0;
    ASSERT_EQ(platform::ReadHandle(*t.pc, 0, buffer, 3, &got), DosError::kNone);
    EXPECT_EQ(std::string(buffer, got), "012") << "standard input";
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 3) << "standard input: the host position after the read";
    // The shell (or a process sharing the descriptor) moves it: DOS reads on from there.
    lseek(fd, 7, SEEK_SET);
    ASSERT_EQ(platform::ReadHandle(*t.pc, 0, buffer, 2, &got), DosError::kNone);
    EXPECT_EQ(std::string(buffer, got), "78") << "standard input";
    uint32_t at = 0;
    ASSERT_EQ(platform::SeekHandle(*t.pc, 0, SeekOrigin::kCurrent, 0, &at), DosError::kNone);
    EXPECT_EQ(at, 9u) << "standard input: have position " << at << ", want 9";
    ASSERT_EQ(platform::SeekHandle(*t.pc, 0, SeekOrigin::kStart, 1, &at), DosError::kNone);
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 1) << "standard input: a DOS seek moves the host's";
  }
}

// A failing read reports what a plain read reports, and leaves the pointer where it was.
TEST(DosReadAhead, ErrorsAsAPlainReadGivesThem) {
  TestPc t;
  t.dir.Write("out.txt", "written only");
  uint16_t h = 0;
  ASSERT_EQ(platform::OpenFile(*t.pc, "OUT.TXT", platform::access_mode::kWrite, &h),
            DosError::kNone);
  char buffer[16] = {};
  uint16_t got = 9;
  const DosError e = platform::ReadHandle(*t.pc, h, buffer, sizeof buffer, &got);
  EXPECT_EQ(e, DosError::kAccessDenied) << "have " << Code(e) << ", want 5";
  EXPECT_EQ(got, 0);
  uint32_t at = 7;
  ASSERT_EQ(platform::SeekHandle(*t.pc, h, SeekOrigin::kCurrent, 0, &at), DosError::kNone);
  EXPECT_EQ(at, 0u);
  platform::CloseHandle(*t.pc, h);
}

}  // namespace
