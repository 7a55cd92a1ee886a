/*
 * Gives each fuzz input a fresh emulated machine over one temporary directory that lasts for the
 * whole process. The first call of ScratchDisk::Get builds the directory, its sentinel and the
 * exit handler, and moves the process into it; building a FuzzPc makes that call itself. RunToExit
 * then turns the program's end into a return value, and broken expectations end in Fail, which
 * aborts.
 */
#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/pc/dos_process.h"

namespace torv_fuzz {

namespace {

void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) Fail("write failed");
    done += static_cast<size_t>(n);
  }
}

// Returns 0 even when remove fails, because any other value would stop nftw's walk.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  remove(path);
  return 0;
}

// A copy of the base path outside ScratchDisk: the static disk is destroyed before the handler its
// constructor registered runs.
std::string g_base_to_remove;

void RemoveBase() {
  if (!g_base_to_remove.empty()) {
    // FTW_DEPTH visits entries before their directory, so it is empty when removed; FTW_PHYS keeps
    // the walk from following symbolic links.
    nftw(g_base_to_remove.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  }
}

long MtimeOf(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return -1;
  return static_cast<long>(st.st_mtim.tv_sec) * 1000000000L + st.st_mtim.tv_nsec;
}

}  // namespace

// abort skips atexit handlers, so the scratch directory stays behind after a finding.
void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "torv fuzz finding: %s %s\n", what, detail.c_str());
  std::fflush(stderr);
  abort();
}

ScratchDisk& ScratchDisk::Get() {
  static ScratchDisk disk;
  return disk;
}

ScratchDisk::ScratchDisk() {
  // Below TORV_FUZZ_DIR (fuzz.sh names one in the build directory) or /tmp. A canonical name
  // walks every directory on its path, so a quiet parent keeps inputs fast.
  const char* parent = getenv("TORV_FUZZ_DIR");
  std::string templ = std::string(parent != nullptr ? parent : "/tmp") + "/TZXXXXXX";
  if (mkdtemp(templ.data()) == nullptr) Fail("mkdtemp failed", templ);
  char* real = realpath(templ.c_str(), nullptr);
  if (real == nullptr) Fail("realpath failed");
  base_ = real;
  free(real);
  g_base_to_remove = base_;
  atexit(RemoveBase);
  disk_ = base_ + "/DISK";
  sentinel_ = base_ + "/KEEP";
  if (mkdir(disk_.c_str(), 0755) != 0 || mkdir(sentinel_.c_str(), 0755) != 0) Fail("mkdir");
  const int fd = open((sentinel_ + "/KEEP.GIF").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) Fail("sentinel");
  WriteAll(fd, "GIF89a sentinel");
  close(fd);
  // A directory's time changes when entries come or go, the file's when it is written. The shift
  // keeps two equal times from cancelling to 0.
  sentinel_mtime_ = MtimeOf(sentinel_) ^ (MtimeOf(sentinel_ + "/KEEP.GIF") << 1);
  if (chdir(disk_.c_str()) != 0) Fail("chdir");
  // Starts past the leading slash: "/tmp/TZab12cd/DISK" gives "tmp", "TZab12cd", "DISK".
  size_t at = 1;
  while (at < disk_.size()) {
    const size_t end = disk_.find('/', at);
    components_.push_back(disk_.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
}

void ScratchDisk::Write(const std::string& name, const std::string& bytes) const {
  const int fd = open((disk_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) Fail("cannot write", name);
  WriteAll(fd, bytes);
  close(fd);
}

void ScratchDisk::CheckSentinel() const {
  struct stat st {};
  // 15 is the length of the sentinel text written by the constructor.
  if (lstat((sentinel_ + "/KEEP.GIF").c_str(), &st) != 0 || st.st_size != 15 ||
      (MtimeOf(sentinel_) ^ (MtimeOf(sentinel_ + "/KEEP.GIF") << 1)) != sentinel_mtime_) {
    Fail("a file outside the disk was changed:", sentinel_);
  }
}

FuzzPc::FuzzPc(Input input, const std::string& stdin_bytes, const std::string& command_tail,
               bool svga) {
  ScratchDisk& disk = ScratchDisk::Get();
  switch (input) {
    case Input::kNull:
      stdin_fd_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
      break;
    case Input::kFile: {
      const std::string name = disk.path() + "/STDIN.IN";
      stdin_fd_ = open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (stdin_fd_ < 0) Fail("stdin file");
      // The open descriptor keeps the data while the name leaves the disk, so the program cannot
      // find it there.
      unlink(name.c_str());
      WriteAll(stdin_fd_, stdin_bytes);
      // Writing left the offset at the end; without the rewind the program would read nothing.
      lseek(stdin_fd_, 0, SEEK_SET);
      break;
    }
    case Input::kPipe: {
      int fds[2];
      if (pipe2(fds, O_CLOEXEC) != 0) Fail("pipe");
      // All bytes go in before anything reads, so a write beyond the pipe's capacity would block
      // forever.
      fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
      WriteAll(fds[1], stdin_bytes);
      // With the last write end closed, the reader gets end of file after the bytes.
      close(fds[1]);
      stdin_fd_ = fds[0];
      break;
    }
  }
  // TORV_FUZZ_SHOW=1 lets the program's output through, to look at one input.
  static const bool show = getenv("TORV_FUZZ_SHOW") != nullptr;
  static const int null_out = open("/dev/null", O_WRONLY | O_CLOEXEC);
  platform::MachineConfig config;
  config.command_tail = command_tail;
  config.stdin_fd = stdin_fd_;
  config.stdout_fd = show ? 1 : null_out;
  config.stderr_fd = show ? 2 : null_out;
  config.current_directory = disk.path();
  config.adapter = svga ? platform::SvgaAdapter() : platform::VgaAdapter();
  pc = std::make_unique<platform::Machine>(config);
  rt = std::make_unique<runtime::Runtime>(*pc);
}

FuzzPc::~FuzzPc() {
  // The runtime was built on the machine, so it goes first.
  rt.reset();
  pc.reset();
  if (stdin_fd_ >= 0) close(stdin_fd_);
}

// Other exceptions pass through; after a plain return *code is untouched.
bool RunToExit(const std::function<void()>& body, int* code) {
  try {
    body();
  } catch (const platform::ProgramExit& exit) {
    if (code != nullptr) *code = exit.code;
    return true;
  }
  return false;
}

std::string Bytes::Take(size_t n) {
  const size_t k = n < left() ? n : left();
  std::string out(reinterpret_cast<const char*>(data_ + at_), k);
  at_ += k;
  return out;
}

}  // namespace torv_fuzz
