#include "platform/pc/dos_files.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

#include "platform/pc/bios_keyboard.h"
#include "platform/pc/bios_video_state.h"
#include "platform/display/display.h"
#include "platform/display/terminal.h"
#include "platform/pc/dos_names.h"
#include "platform/pc/dos_process.h"
#include "platform/pc/dos_vectors.h"
#include "platform/pc/dos_vectors_state.h"
#include "platform/pc/machine.h"

namespace platform {

namespace {

// Device identities: the first four characters of the DOS device name, as they lie in memory.
constexpr uint32_t DeviceName(const char (&name)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(name[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(name[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(name[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(name[3])) << 24;
}
constexpr uint32_t kConName = DeviceName("CON ");
constexpr uint32_t kNulName = DeviceName("NUL ");

constexpr uint16_t kDriveC = 2;
constexpr uint16_t kDriveD = 3;
constexpr uint16_t kNulInfo = device_info::kDevice | device_info::kNulDevice;
// A file's word: the drive, and bit 6 until the file is first written.
constexpr uint16_t kFreshFileInfo = device_info::kNotEof | kDriveC;

DosError ErrorOfErrno(int e) {
  switch (e) {
    case ENOENT:
      return DosError::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return DosError::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return DosError::kTooManyOpenFiles;
    case EEXIST:
      return DosError::kFileExists;
    case EBADF:
      return DosError::kAccessDenied;
    default:
      return IsCriticalErrno(e) ? DosError::kGeneralFailure : DosError::kAccessDenied;
  }
}

DosHandleEntry* Entry(Machine& pc, uint16_t handle) {
  if (handle >= kDosHandles || pc.files.handles[handle].kind == HostKind::kClosed) return nullptr;
  return &pc.files.handles[handle];
}

bool FreeHandle(Machine& pc, uint16_t* handle) {
  for (uint16_t h = 0; h < kDosHandles; ++h) {
    if (pc.files.handles[h].kind == HostKind::kClosed) {
      *handle = h;
      return true;
    }
  }
  return false;
}

bool HostReadOnly(const std::string& path, const struct stat& st) {
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(path.c_str(), W_OK) != 0;
}

uint16_t AttributesOf(const std::string& host_name, const std::string& path,
                      const struct stat& st) {
  uint16_t attributes = 0;
  if (!host_name.empty() && host_name[0] == '.') attributes |= attribute::kHidden;
  if (S_ISDIR(st.st_mode)) return attributes | attribute::kDirectory;
  if (HostReadOnly(path, st)) attributes |= attribute::kReadOnly;
  return attributes;
}

// The host name of the target of a resolved path (its directory's own name for "." and "..").
std::string TargetName(const ResolvedPath& path) {
  if (!path.last.empty()) return path.found ? path.host_name : path.last;
  return path.host_dir.empty() ? std::string() : path.host_dir.back();
}

// DOS reaches its NUL device by that name in any directory and with any extension.
bool NamesNulDevice(const ResolvedPath& path) {
  FcbName fcb;
  if (path.last.empty() || !ToFcbPattern(path.last, &fcb)) return false;
  return std::memcmp(fcb.data(), "NUL     ", 8) == 0;
}

// Fills a handle's entry from what the host descriptor is.
void Classify(Machine& pc, int fd, bool owns_fd, DosHandleEntry* entry) {
  *entry = DosHandleEntry{};
  entry->fd = fd;
  entry->owns_fd = owns_fd;
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    entry->kind = HostKind::kCharDevice;
    entry->device_info = device_info::kDevice;
    return;
  }
  if (S_ISREG(st.st_mode)) {
    entry->kind = HostKind::kFile;
    entry->device_info = kFreshFileInfo;
    entry->identity = HostFileSerial(pc, HostFileKey{st.st_dev, st.st_ino});
  } else if (isatty(fd)) {
    entry->kind = HostKind::kConsole;
    entry->device_info = device_info::kCookedConsole;
    entry->identity = kConName;
  } else if (S_ISCHR(st.st_mode) && pc.files.null_rdev_known && st.st_rdev == pc.files.null_rdev) {
    entry->kind = HostKind::kNul;
    entry->device_info = kNulInfo;
    entry->identity = kNulName;
  } else {
    // Pipes, sockets and other devices: a character device of its own.
    entry->kind = HostKind::kCharDevice;
    entry->device_info = device_info::kDevice;
    entry->identity = HostFileSerial(pc, HostFileKey{st.st_dev, st.st_ino});
  }
}

// The host path that opens the file behind a descriptor anew, with a file pointer of its own.
std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A standard handle redirected to a file, made what DOS makes of a redirection: a file open for
// reading and writing whose writes land at the handle's file pointer. The host's append mode
// (">>") would put every write at the file's end whatever the pointer says, so such a handle gets
// a descriptor of its own, positioned at the end once, as DOS positions an appended file when it
// opens it; the shell's descriptor, and every other process's view of it, stays as it was. Two
// standard handles appending to one file share that descriptor, since appending descriptors put
// every write after the last one whether they were shared or not. A file the host opened for
// writing only gets a second descriptor for reads.
void TakeRedirectedFile(Machine& pc, uint16_t h, int fd) {
  DosHandleEntry& entry = pc.files.handles[h];
  if (entry.kind != HostKind::kFile) return;
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return;
  if ((flags & O_APPEND) != 0) {
    for (uint16_t e = 0; e < h; ++e) {
      const DosHandleEntry& earlier = pc.files.handles[e];
      if (earlier.kind == HostKind::kFile && earlier.owns_fd && earlier.identity == entry.identity) {
        entry.fd = dup(earlier.fd);
        entry.read_fd = earlier.read_fd >= 0 ? dup(earlier.read_fd) : -1;
        entry.owns_fd = entry.fd >= 0;
        if (entry.fd < 0) entry.fd = fd;
        return;
      }
    }
    const std::string path = DescriptorPath(fd);
    int own = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (own >= 0) {
      flags = O_RDWR;
    } else {
      own = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      flags = O_WRONLY;
    }
    if (own < 0) return;  // no descriptor of its own: the host's appending one serves
    lseek(own, 0, SEEK_END);
    entry.fd = own;
    entry.owns_fd = true;
  }
  if ((flags & O_ACCMODE) == O_WRONLY) {
    entry.read_fd = open(DescriptorPath(fd).c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  }
}

// read(2) of a handle: through its read descriptor at the handle's file pointer when it has one.
ssize_t HostRead(DosHandleEntry& entry, void* buffer, size_t count) {
  if (entry.read_fd < 0) return read(entry.fd, buffer, count);
  const off_t at = lseek(entry.fd, 0, SEEK_CUR);
  if (at < 0) return -1;
  const ssize_t n = pread(entry.read_fd, buffer, count, at);
  if (n > 0) lseek(entry.fd, at + n, SEEK_SET);
  return n;
}

void CloseEntry(DosHandleEntry& entry) {
  if (entry.owns_fd && entry.fd >= 0) close(entry.fd);
  if (entry.read_fd >= 0) close(entry.read_fd);
  entry = DosHandleEntry{};
}

// ---- The shell's file offsets --------------------------------------------------------------

// The standard handles whose descriptor and file offset are the shell's. A signal handler has no
// context argument, so they are kept here, for the one machine that armed them: the descriptor,
// the file's identity (two handles on one file share their end, as "2>&1" shares the offset) and
// the end of the furthest bytes written through the handle (-1: none yet).
struct SharedOffset {
  int fd = -1;
  uint32_t identity = 0;
  std::atomic<int64_t> end{-1};
};
static_assert(std::atomic<int64_t>::is_always_lock_free, "read in a signal handler");

// The signals that end the process by request; each hands the offsets back, then goes on as it
// would have without us (the previous handler, or the default action). A signal the host
// ignores stays ignored.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kEndingSignalCount = 4;

struct SharedOffsets {
  const Machine* owner = nullptr;
  SharedOffset handles[3];
  struct sigaction old_actions[kEndingSignalCount] = {};
  bool installed[kEndingSignalCount] = {};
};

SharedOffsets g_shared;

void OnEndingSignal(int signal_number) {
  HandBackSharedOffsets();
  for (int i = 0; i < kEndingSignalCount; ++i) {
    if (kEndingSignals[i] == signal_number && g_shared.installed[i]) {
      sigaction(signal_number, &g_shared.old_actions[i], nullptr);
      g_shared.installed[i] = false;
    }
  }
  raise(signal_number);
}

// Takes the standard handles 0-2 that are files on the shell's descriptors, and arms the signal
// handlers when there is one; a second machine while one holds them takes none.
void ArmSharedOffsets(Machine& pc) {
  if (g_shared.owner != nullptr) return;
  bool any = false;
  for (uint16_t h = 0; h < 3; ++h) {
    DosHandleEntry& entry = pc.files.handles[h];
    if (entry.kind != HostKind::kFile || entry.owns_fd) continue;
    entry.shares_offset = true;
    g_shared.handles[h].fd = entry.fd;
    g_shared.handles[h].identity = entry.identity;
    g_shared.handles[h].end.store(-1);
    any = true;
  }
  if (!any) return;
  g_shared.owner = &pc;
  for (int i = 0; i < kEndingSignalCount; ++i) {
    if (sigaction(kEndingSignals[i], nullptr, &g_shared.old_actions[i]) != 0 ||
        ((g_shared.old_actions[i].sa_flags & SA_SIGINFO) == 0 &&
         g_shared.old_actions[i].sa_handler == SIG_IGN)) {
      continue;
    }
    struct sigaction action {};
    action.sa_handler = &OnEndingSignal;
    sigemptyset(&action.sa_mask);
    g_shared.installed[i] = sigaction(kEndingSignals[i], &action, nullptr) == 0;
  }
}

void DisarmSharedOffsets(const Machine& pc) {
  if (g_shared.owner != &pc) return;
  for (int i = 0; i < kEndingSignalCount; ++i) {
    if (g_shared.installed[i]) sigaction(kEndingSignals[i], &g_shared.old_actions[i], nullptr);
    g_shared.installed[i] = false;
  }
  for (SharedOffset& shared : g_shared.handles) {
    shared.fd = -1;
    shared.identity = 0;
    shared.end.store(-1);
  }
  g_shared.owner = nullptr;
}

// After a write of a standard handle on the shell's descriptor: the end of its furthest bytes.
// A write of 0 bytes cuts the file at the offset, and what lay behind is no longer written.
void NoteSharedWrite(uint16_t handle, const DosHandleEntry& entry, bool cut) {
  if (!entry.shares_offset || handle >= 3) return;
  const off_t at = lseek(entry.fd, 0, SEEK_CUR);
  if (at < 0) return;
  std::atomic<int64_t>& end = g_shared.handles[handle].end;
  if (cut ? end.load() > at : end.load() < at) end.store(at);
}

void OpenNul(Machine& pc, uint16_t handle) {
  pc.files.handles[handle] = DosHandleEntry{HostKind::kNul, -1, false, kNulInfo, kNulName};
}

// ---- Read-ahead buffers ----------------------------------------------------------------------

// Empties every block holding bytes of the file with this HostFileSerial (0: every block).
void DropBlocks(Machine& pc, uint32_t file) {
  for (ReadAheadBlock& block : pc.files.read_ahead.blocks) {
    if (file == 0 || block.file == file) {
      block.file = 0;
      block.valid = 0;
    }
  }
}

// A change of the file behind a handle (or its opening anew): what the blocks hold of it is gone.
void DropBlocksOf(Machine& pc, const DosHandleEntry& entry) {
  if (entry.kind == HostKind::kFile) DropBlocks(pc, entry.identity);
}

ReadAheadBlock* FindBlock(ReadAheadCache& cache, uint32_t file, int64_t start) {
  for (ReadAheadBlock& block : cache.blocks) {
    if (block.file == file && block.start == start) return &block;
  }
  return nullptr;
}

uint8_t* BlockBytes(ReadAheadCache& cache, const ReadAheadBlock& block) {
  return cache.data[static_cast<size_t>(&block - cache.blocks.data())].data();
}

// The block a new fill takes: an empty one, else the least recently used.
ReadAheadBlock& VictimBlock(ReadAheadCache& cache) {
  ReadAheadBlock* victim = cache.blocks.data();
  for (ReadAheadBlock& block : cache.blocks) {
    if (block.file == 0) return block;
    if (block.last_use < victim->last_use) victim = &block;
  }
  return *victim;
}

// Opens a host path without ever waiting (a FIFO without a writer, a device), then makes the
// descriptor blocking again; reads of devices poll before they read.
DosError OpenHost(Machine& pc, const std::string& path, int flags, mode_t mode, bool write,
                  bool device, uint16_t handle) {
  int retries = 0;
  for (;;) {
    const int fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd >= 0) {
      const int fl = fcntl(fd, F_GETFL);
      if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
      DosHandleEntry& entry = pc.files.handles[handle];
      Classify(pc, fd, true, &entry);
      if (entry.kind == HostKind::kFile) {
        entry.keeps_pointer = true;
        DropBlocksOf(pc, entry);
      }
      return DosError::kNone;
    }
    const int e = errno;
    if (e == EINTR) continue;
    if (!IsCriticalErrno(e)) return ErrorOfErrno(e);
    if (AnswerCriticalError(pc, CriticalFailure{e, write, device}, &retries) ==
        CriticalOutcome::kRetry) {
      continue;
    }
    return DosError::kGeneralFailure;
  }
}

// The host name a DOS name creates: the 8.3 name in lower case; false when it is no valid name.
bool NewHostName(const std::string& given, std::string* host_name) {
  FcbName fcb;
  if (given.find_first_of("*?") != std::string::npos || !ToFcbPattern(given, &fcb) ||
      fcb[0] == '.') {
    return false;
  }
  *host_name = FcbToText(fcb);
  for (char& c : *host_name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return true;
}

// What every open and create starts with: a free handle and the resolved name. The NUL device
// needs nothing more: it is opened at once, *handle is set and *done is true.
DosError BeginOpen(Machine& pc, const char* name, uint16_t* h, ResolvedPath* path,
                   uint16_t* handle, bool* done) {
  if (!FreeHandle(pc, h)) return DosError::kTooManyOpenFiles;
  if (const DosError e = ResolveDosPath(pc, name, path); e != DosError::kNone) return e;
  if (NamesNulDevice(*path)) {
    OpenNul(pc, *h);
    *handle = *h;
    *done = true;
  }
  return DosError::kNone;
}

// A name whose extension is GIF, in any case: a picture, whose name the window's title shows.
bool EndsWithGif(const char* name) {
  const size_t length = std::strlen(name);
  if (length < 4) return false;
  const char* tail = name + length - 4;
  return tail[0] == '.' && (tail[1] | 0x20) == 'g' && (tail[2] | 0x20) == 'i' &&
         (tail[3] | 0x20) == 'f';
}

// ---- Reads of the console device ------------------------------------------------------------

// The next key word of the console (INT 16h AH=01h and 00h, as DOS reads its console), waiting
// while a key can still come; false when none can.
bool NextConsoleKey(Machine& pc, uint16_t* word) {
  for (;;) {
    if (CheckKeystroke(pc, word)) {
      ReadKeystroke(pc);
      return true;
    }
    if (!ConsoleCanDeliverKeys(pc)) return false;
    DosIdle(pc);
  }
}

void Echo(Machine& pc, uint16_t handle, const char* bytes, uint16_t count) {
  uint16_t written = 0;
  WriteHandle(pc, handle, bytes, count, &written);
}

constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kCarriageReturn = 0x0D;

// DOS's line editing of a cooked console read: characters are kept and echoed (a control
// character as "^" and its letter), Backspace takes back the last one, Esc starts the line anew
// (echoing "\" and a new line), a full line refuses more with a bell, cursor and function keys
// are passed over, and Enter ends the line with a carriage return and line feed. When no key can
// come any more, the line is what was typed.
void EditConsoleLine(Machine& pc, uint16_t handle, ConsoleInput& in) {
  in.length = 0;
  in.given = 0;
  uint16_t word = 0;
  while (NextConsoleKey(pc, &word)) {
    const uint8_t c = static_cast<uint8_t>(word & 0xFF);
    if (c == 0) continue;
    if (c == kCarriageReturn) {
      in.line[in.length++] = kCarriageReturn;
      in.line[in.length++] = '\n';
      Echo(pc, handle, "\r\n", 2);
      return;
    }
    if (c == kBackspace) {
      if (in.length == 0) continue;
      const bool caret = in.line[--in.length] < 0x20;
      Echo(pc, handle, "\b \b\b \b", caret ? 6 : 3);
      continue;
    }
    if (c == kEscape) {
      in.length = 0;
      Echo(pc, handle, "\\\r\n", 3);
      continue;
    }
    if (in.length == kConsoleLineChars) {
      Echo(pc, handle, "\a", 1);
      continue;
    }
    in.line[in.length++] = c;
    const char shown[2] = {c < 0x20 ? '^' : static_cast<char>(c), static_cast<char>(c + 0x40)};
    Echo(pc, handle, shown, c < 0x20 ? 2 : 1);
  }
}

// INT 21h AH=3Fh on the console: cooked, the next part of the current line (a new line is edited
// once the last one was read out); raw (device-information bit 5), count characters of keys
// without echo, waiting for each while keys can come.
uint16_t ReadConsole(Machine& pc, uint16_t handle, const DosHandleEntry& entry, uint8_t* bytes,
                     uint16_t count) {
  ConsoleInput& in = pc.files.console;
  if ((entry.device_info & device_info::kRaw) != 0) {
    uint16_t done = 0;
    uint16_t word = 0;
    while (done < count) {
      if (in.scan_pending) {
        bytes[done++] = in.pending_scan;
        in.scan_pending = false;
      } else if (NextConsoleKey(pc, &word)) {
        bytes[done] = static_cast<uint8_t>(word & 0xFF);
        in.scan_pending = bytes[done++] == 0;
        in.pending_scan = static_cast<uint8_t>(word >> 8);
      } else {
        break;
      }
    }
    return done;
  }
  if (in.given == in.length) EditConsoleLine(pc, handle, in);
  const uint16_t left = static_cast<uint16_t>(in.length - in.given);
  const uint16_t n = count < left ? count : left;
  std::memcpy(bytes, in.line.data() + in.given, n);
  in.given = static_cast<uint16_t>(in.given + n);
  return n;
}

enum class CreateKind : uint8_t { kTruncate, kNew };

DosError Create(Machine& pc, const char* name, uint16_t attributes, CreateKind kind,
                uint16_t* handle) {
  if ((attributes & (attribute::kVolume | attribute::kDirectory)) != 0)
    return DosError::kAccessDenied;
  uint16_t h = 0;
  ResolvedPath path;
  bool done = false;
  if (const DosError e = BeginOpen(pc, name, &h, &path, handle, &done);
      e != DosError::kNone || done) {
    return e;
  }
  if (path.on_picture_drive) return DosError::kAccessDenied;
  if (path.found) {
    if (kind == CreateKind::kNew) return DosError::kFileExists;
    const std::string host = TargetHostPath(path);
    struct stat st {};
    if (stat(host.c_str(), &st) != 0) return ErrorOfErrno(errno);
    if (S_ISDIR(st.st_mode) || HostReadOnly(host, st)) return DosError::kAccessDenied;
    const DosError e = OpenHost(pc, host, O_RDWR | O_TRUNC, 0, true, !S_ISREG(st.st_mode), h);
    if (e == DosError::kNone) *handle = h;
    return e;
  }
  std::string host_name;
  if (!NewHostName(path.last, &host_name)) return DosError::kPathNotFound;
  path.last = host_name;
  const mode_t mode = (attributes & attribute::kReadOnly) != 0 ? 0444 : 0666;
  const DosError e =
      OpenHost(pc, TargetHostPath(path), O_RDWR | O_CREAT | O_EXCL, mode, true, false, h);
  if (e == DosError::kNone) *handle = h;
  return e;
}

// What a host read or write that failed with an errno other than EINTR, after done bytes of
// the DOS call, means for the call, past the errors the caller settles itself: a non-critical
// error ends it with the bytes done, or with its DOS error when there are none; a critical one
// goes to the critical-error handler, which retries, ignores (the bytes done) or fails.
enum class TransferEnd : uint8_t { kRetry, kStop, kFail };
TransferEnd AnswerFailedTransfer(Machine& pc, const CriticalFailure& failure, uint16_t done,
                                 int* retries, DosError non_critical, DosError* error) {
  if (!IsCriticalErrno(failure.error_number)) {
    if (done > 0) return TransferEnd::kStop;
    *error = non_critical;
    return TransferEnd::kFail;
  }
  switch (AnswerCriticalError(pc, failure, retries)) {
    case CriticalOutcome::kRetry:
      return TransferEnd::kRetry;
    case CriticalOutcome::kIgnore:
      return TransferEnd::kStop;
    case CriticalOutcome::kFail:
      break;
  }
  *error = DosError::kGeneralFailure;
  return TransferEnd::kFail;
}

// INT 21h AH=3Fh on a file opened through DOS, at the handle's own file pointer. Bytes the
// read-ahead blocks hold are copied from them; a miss fills (or tops up) the block around the
// pointer with one pread. A request of a whole block or more, and the rest of one whose fill
// failed, are read straight from the host for exactly the bytes asked, so that a failing read
// reports what a plain read reports: the same DOS error, the same critical error.
DosError ReadKeptFile(Machine& pc, DosHandleEntry& entry, uint8_t* bytes, uint16_t count,
                      uint16_t* read_count) {
  ReadAheadCache& cache = pc.files.read_ahead;
  bool direct = count >= kReadAheadBlockBytes;
  uint16_t done = 0;
  int retries = 0;
  DosError result = DosError::kNone;
  while (done < count) {
    const int64_t at = entry.position + done;
    if (!direct) {
      const int64_t start = at - at % kReadAheadBlockBytes;
      ReadAheadBlock* block = FindBlock(cache, entry.identity, start);
      if (block != nullptr && at < start + block->valid) {
        const uint32_t offset = static_cast<uint32_t>(at - start);
        const uint32_t left = block->valid - offset;
        const uint16_t want = static_cast<uint16_t>(count - done);
        const uint16_t n = left < want ? static_cast<uint16_t>(left) : want;
        std::memcpy(bytes + done, BlockBytes(cache, *block) + offset, n);
        block->last_use = ++cache.use_clock;
        done = static_cast<uint16_t>(done + n);
        continue;
      }
      if (block == nullptr) {
        block = &VictimBlock(cache);
        block->file = entry.identity;
        block->start = start;
        block->valid = 0;
      }
      ++cache.fills;
      // The pointer lies at or past the block's valid end: the fill reads on from there.
      const ssize_t n = pread(entry.fd, BlockBytes(cache, *block) + block->valid,
                              kReadAheadBlockBytes - block->valid, start + block->valid);
      if (n > 0) {
        block->valid += static_cast<uint32_t>(n);
        block->last_use = ++cache.use_clock;
        continue;
      }
      if (n == 0) break;  // the file ends before the pointer
      if (errno == EINTR) continue;
      if (block->valid == 0) block->file = 0;
      direct = true;
      continue;
    }
    const ssize_t n = pread(entry.fd, bytes + done, count - done, at);
    if (n < 0) {
      const int e = errno;
      if (e == EINTR) continue;
      if (e == EAGAIN) break;
      const TransferEnd end = AnswerFailedTransfer(pc, CriticalFailure{e, false, false}, done,
                                                   &retries, ErrorOfErrno(e), &result);
      if (end == TransferEnd::kRetry) continue;
      break;
    }
    if (n == 0) break;
    done = static_cast<uint16_t>(done + n);
  }
  entry.position += done;
  *read_count = result == DosError::kNone ? done : 0;
  return result;
}

}  // namespace

uint32_t HostFileSerial(Machine& pc, HostFileKey key) {
  auto [it, added] = pc.files.file_serials.emplace(key, 0);
  if (added) it->second = static_cast<uint32_t>(pc.files.file_serials.size());
  return it->second;
}

void InitDosFiles(Machine& pc) {
  struct stat st {};
  if (stat("/dev/null", &st) == 0 && S_ISCHR(st.st_mode)) {
    pc.files.null_rdev = st.st_rdev;
    pc.files.null_rdev_known = true;
  }
  const int fds[3] = {pc.config.stdin_fd, pc.config.stdout_fd, pc.config.stderr_fd};
  for (uint16_t h = 0; h < 3; ++h) {
    if (fds[h] < 0 || fcntl(fds[h], F_GETFD) < 0) {
      pc.files.handles[h] = DosHandleEntry{};
      continue;
    }
    Classify(pc, fds[h], false, &pc.files.handles[h]);
    TakeRedirectedFile(pc, h, fds[h]);
  }
  // With the window display the window is the console. A program started from the desktop has
  // the NUL device as standard input, so that too is the console (the window's keyboard); and a
  // standard output that is no terminal and no file (a pipe, the NUL device, a socket) is the
  // console for output too (its descriptor still gets the bytes). A file stays redirected.
  if (pc.config.display == DisplayKind::kWindow) {
    const auto make_console = [](DosHandleEntry& entry) {
      entry.kind = HostKind::kConsole;
      entry.device_info = device_info::kCookedConsole;
      entry.identity = kConName;
    };
    DosHandleEntry& input = pc.files.handles[0];
    DosHandleEntry& output = pc.files.handles[1];
    if (input.kind == HostKind::kNul) make_console(input);
    if (output.kind == HostKind::kNul || output.kind == HostKind::kCharDevice) make_console(output);
  }
  pc.files.pictures = NamePictureFiles(pc.config.picture_files);
  for (size_t i = 0; i < pc.files.pictures.size(); ++i) {
    pc.files.picture_by_name[pc.files.pictures[i].dos_name] = i;
  }
  // AUX and PRN: nothing is attached to them.
  OpenNul(pc, 3);
  OpenNul(pc, 4);
  ArmSharedOffsets(pc);
}

void ShutdownDosFiles(Machine& pc) {
  DisarmSharedOffsets(pc);
  for (DosHandleEntry& entry : pc.files.handles) CloseEntry(entry);
}

void HandBackSharedOffsets() {
  for (const SharedOffset& shared : g_shared.handles) {
    if (shared.fd < 0) continue;
    int64_t end = -1;
    for (const SharedOffset& other : g_shared.handles) {
      if (other.fd >= 0 && other.identity == shared.identity && other.end.load() > end) {
        end = other.end.load();
      }
    }
    if (end >= 0) lseek(shared.fd, static_cast<off_t>(end), SEEK_SET);
  }
}

// INT 21h AH=3Dh: open existing file.
DosError OpenFile(Machine& pc, const char* name, uint8_t access, uint16_t* handle) {
  const uint8_t mode = access & 0x07;
  if (mode > access_mode::kReadWrite) return DosError::kInvalidAccessCode;
  uint16_t h = 0;
  ResolvedPath path;
  bool done = false;
  if (const DosError e = BeginOpen(pc, name, &h, &path, handle, &done);
      e != DosError::kNone || done) {
    return e;
  }
  if (!path.found) return DosError::kFileNotFound;
  const std::string host = TargetHostPath(path);
  struct stat st {};
  if (stat(host.c_str(), &st) != 0) return ErrorOfErrno(errno);
  if (S_ISDIR(st.st_mode)) return DosError::kAccessDenied;
  const bool write = mode != access_mode::kRead;
  if (write && path.on_picture_drive) return DosError::kAccessDenied;
  if (write && S_ISREG(st.st_mode) && HostReadOnly(host, st)) return DosError::kAccessDenied;
  const int flags = mode == access_mode::kRead    ? O_RDONLY
                    : mode == access_mode::kWrite ? O_WRONLY
                                                  : O_RDWR;
  const DosError e = OpenHost(pc, host, flags, 0, write, !S_ISREG(st.st_mode), h);
  if (e != DosError::kNone) return e;
  *handle = h;
  DosHandleEntry& entry = pc.files.handles[h];
  if (path.on_picture_drive && entry.kind == HostKind::kFile) {
    entry.device_info =
        static_cast<uint16_t>((entry.device_info & ~device_info::kDriveMask) | kDriveD);
  }
  if (!write && path.on_picture_drive) {
    pc.files.last_picture_name = path.host_name;
  } else if (!write && EndsWithGif(name)) {
    pc.files.last_picture_name = name;
  }
  return e;
}

// INT 21h AH=3Ch: create or truncate file.
DosError CreateFile(Machine& pc, const char* name, uint16_t attributes, uint16_t* handle) {
  return Create(pc, name, attributes, CreateKind::kTruncate, handle);
}

// INT 21h AH=5Bh: create new file.
DosError CreateNewFile(Machine& pc, const char* name, uint16_t attributes, uint16_t* handle) {
  return Create(pc, name, attributes, CreateKind::kNew, handle);
}

// INT 21h AH=5Ah: create temporary file.
DosError CreateTempFile(Machine& pc, char* path, uint16_t attributes, uint16_t* handle) {
  const size_t length = std::strlen(path);
  if (length > 0 && path[length - 1] != '\\' && path[length - 1] != '/' &&
      path[length - 1] != ':') {
    return DosError::kPathNotFound;
  }
  ResolvedPath dir;
  if (const DosError e = ResolveDosPath(pc, path, &dir); e != DosError::kNone) return e;
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Multiplicative hashing by 2^32 and 2^16 divided by the golden ratio: neighbouring process ids
  // and counter values land far apart, so that names from two runs in one directory seldom meet
  // and a clash is left behind in a few tries.
  constexpr uint32_t kProcessSpread = 2654435761u;  // 2^32 / 1.618...
  constexpr uint32_t kCounterSpread = 40503u;       // 2^16 / 1.618...
  // Names tried before the directory is taken as full.
  constexpr int kTempNameTries = 4096;
  const uint32_t seed = static_cast<uint32_t>(getpid()) * kProcessSpread;
  for (int attempt = 0; attempt < kTempNameTries; ++attempt) {
    const uint32_t value = seed ^ (++pc.files.temp_counter * kCounterSpread);
    for (int i = 0; i < 8; ++i) path[length + i] = kHex[(value >> (28 - 4 * i)) & 0x0F];
    path[length + 8] = '\0';
    const DosError e = Create(pc, path, attributes, CreateKind::kNew, handle);
    if (e != DosError::kFileExists) {
      if (e != DosError::kNone) path[length] = '\0';
      return e;
    }
  }
  path[length] = '\0';
  return DosError::kAccessDenied;
}

// INT 21h AH=3Eh: close file.
DosError CloseHandle(Machine& pc, uint16_t handle) {
  DosHandleEntry* entry = Entry(pc, handle);
  if (entry == nullptr) return DosError::kInvalidHandle;
  DropBlocksOf(pc, *entry);
  CloseEntry(*entry);
  return DosError::kNone;
}

// INT 21h AH=3Fh: read from file or device.
DosError ReadHandle(Machine& pc, uint16_t handle, void* buffer, uint16_t count,
                    uint16_t* read_count) {
  *read_count = 0;
  DosHandleEntry* entry = Entry(pc, handle);
  if (entry == nullptr) return DosError::kInvalidHandle;
  // A read of standard input is a wait for the screen: snapshots and the display's refresh.
  if (entry->fd == pc.config.stdin_fd) ScreenAtWait(pc);
  if (entry->kind == HostKind::kNul || count == 0) return DosError::kNone;
  uint8_t* bytes = static_cast<uint8_t*>(buffer);
  if (entry->kind == HostKind::kConsole) {
    *read_count = ReadConsole(pc, handle, *entry, bytes, count);
    return DosError::kNone;
  }
  if (entry->keeps_pointer) return ReadKeptFile(pc, *entry, bytes, count, read_count);
  const bool device = entry->kind != HostKind::kFile;
  uint16_t done = 0;
  int retries = 0;
  while (done < count) {
    if (device) {
      pollfd p{entry->fd, POLLIN, 0};
      const int ready = poll(&p, 1, 0);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;
    }
    const ssize_t n = HostRead(*entry, bytes + done, count - done);
    if (n < 0) {
      const int e = errno;
      if (e == EINTR) continue;
      if (e == EAGAIN) break;
      DosError error = DosError::kNone;
      const TransferEnd end = AnswerFailedTransfer(pc, CriticalFailure{e, false, device}, done,
                                                   &retries, ErrorOfErrno(e), &error);
      if (end == TransferEnd::kRetry) continue;
      if (end == TransferEnd::kStop) break;
      return error;
    }
    if (n == 0) break;
    done = static_cast<uint16_t>(done + n);
    if (device) break;  // a device gives what it has; the next read asks again
  }
  *read_count = done;
  return DosError::kNone;
}

// INT 21h AH=40h: write to file or device.
DosError WriteHandle(Machine& pc, uint16_t handle, const void* data, uint16_t count,
                     uint16_t* written) {
  *written = 0;
  DosHandleEntry* entry = Entry(pc, handle);
  if (entry == nullptr) return DosError::kInvalidHandle;
  if (entry->kind == HostKind::kNul) {
    *written = count;
    return DosError::kNone;
  }
  const bool device = entry->kind != HostKind::kFile;
  // Whatever the write does to the file, no handle may read the bytes it had before.
  DropBlocksOf(pc, *entry);
  if (count == 0) {
    if (device) return DosError::kNone;
    const off_t at = entry->keeps_pointer ? entry->position : lseek(entry->fd, 0, SEEK_CUR);
    if (at < 0 || ftruncate(entry->fd, at) != 0) return ErrorOfErrno(errno);
    entry->device_info &= static_cast<uint16_t>(~device_info::kNotEof);
    NoteSharedWrite(handle, *entry, true);
    return DosError::kNone;
  }
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  if (entry->kind == HostKind::kConsole && pc.display) {
    if (pc.display->ShowsConsoleText()) WriteConsoleText(pc, bytes, count);
    if (pc.display->ConsoleWrite(ViewOfScreen(pc), entry->fd, bytes, count)) {
      *written = count;
      return DosError::kNone;
    }
    TerminalTextWritten(entry->fd, bytes, count);
  }
  uint16_t done = 0;
  int retries = 0;
  DosError result = DosError::kNone;
  while (done < count) {
    const ssize_t n = entry->keeps_pointer
                          ? pwrite(entry->fd, bytes + done, count - done, entry->position + done)
                          : write(entry->fd, bytes + done, count - done);
    if (n < 0) {
      const int e = errno;
      if (e == EINTR) continue;
      if (e == ENOSPC || e == EFBIG) break;  // the disk is full: fewer bytes written, no error
      // A device left non-blocking by another program: the write waits as a blocking one would.
      if (e == EAGAIN && device && WaitUntilWritable(entry->fd)) continue;
      const DosError plain = e == EAGAIN || e == EPIPE ? DosError::kWriteFault : ErrorOfErrno(e);
      const TransferEnd end =
          AnswerFailedTransfer(pc, CriticalFailure{e, true, device}, done, &retries, plain, &result);
      if (end == TransferEnd::kRetry) continue;
      break;
    }
    if (n == 0) break;
    done = static_cast<uint16_t>(done + n);
  }
  // The bytes written move the pointer even when a later part of the write failed.
  if (entry->keeps_pointer) entry->position += done;
  if (done > 0) NoteSharedWrite(handle, *entry, false);
  if (result != DosError::kNone) return result;
  if (!device && done > 0) entry->device_info &= static_cast<uint16_t>(~device_info::kNotEof);
  *written = done;
  return DosError::kNone;
}

// INT 21h AH=42h: move file pointer. The pointer is a 32-bit number: moves wrap around 2^32.
DosError SeekHandle(Machine& pc, uint16_t handle, SeekOrigin origin, int32_t offset,
                    uint32_t* position) {
  *position = 0;
  DosHandleEntry* entry = Entry(pc, handle);
  if (entry == nullptr) return DosError::kInvalidHandle;
  if (entry->kind != HostKind::kFile) return DosError::kNone;
  uint32_t base = 0;
  if (origin == SeekOrigin::kCurrent && entry->keeps_pointer) {
    base = static_cast<uint32_t>(entry->position);
  } else if (origin == SeekOrigin::kCurrent) {
    const off_t at = lseek(entry->fd, 0, SEEK_CUR);
    if (at < 0) return ErrorOfErrno(errno);
    base = static_cast<uint32_t>(at);
  } else if (origin == SeekOrigin::kEnd) {
    struct stat st {};
    if (fstat(entry->fd, &st) != 0) return ErrorOfErrno(errno);
    base = static_cast<uint32_t>(st.st_size);
  } else if (origin != SeekOrigin::kStart) {
    return DosError::kInvalidFunction;
  }
  const uint32_t target = base + static_cast<uint32_t>(offset);
  // A handle that keeps its pointer only records it; the next read or write goes there.
  if (entry->keeps_pointer) {
    entry->position = target;
  } else if (lseek(entry->fd, static_cast<off_t>(target), SEEK_SET) < 0) {
    return ErrorOfErrno(errno);
  }
  *position = target;
  return DosError::kNone;
}

// INT 21h AH=41h: delete file.
DosError DeleteFile(Machine& pc, const char* name) {
  ResolvedPath path;
  if (const DosError e = ResolveDosPath(pc, name, &path); e != DosError::kNone) return e;
  if (NamesNulDevice(path)) return DosError::kAccessDenied;
  if (!path.found) return DosError::kFileNotFound;
  if (path.names_directory || path.on_picture_drive) return DosError::kAccessDenied;
  const std::string host = TargetHostPath(path);
  struct stat st {};
  if (lstat(host.c_str(), &st) != 0) return ErrorOfErrno(errno);
  if (S_ISDIR(st.st_mode)) return DosError::kAccessDenied;
  struct stat target {};
  if (stat(host.c_str(), &target) == 0 && HostReadOnly(host, target))
    return DosError::kAccessDenied;
  if (unlink(host.c_str()) != 0) return ErrorOfErrno(errno);
  // The name may come back as a new file on the same inode number: no block may outlive it.
  DropBlocks(pc, 0);
  return DosError::kNone;
}

// INT 21h AX=4300h: get file attributes.
DosError GetAttributes(Machine& pc, const char* name, uint16_t* attributes) {
  ResolvedPath path;
  if (const DosError e = ResolveDosPath(pc, name, &path); e != DosError::kNone) return e;
  if (!path.found) return DosError::kFileNotFound;
  const std::string host = TargetHostPath(path);
  struct stat st {};
  if (stat(host.c_str(), &st) != 0) return ErrorOfErrno(errno);
  if (path.on_picture_drive) {
    *attributes = S_ISDIR(st.st_mode) ? attribute::kDirectory : attribute::kReadOnly;
    return DosError::kNone;
  }
  *attributes = AttributesOf(TargetName(path), host, st);
  return DosError::kNone;
}

// INT 21h AX=4301h: set file attributes. Read-only is the host's write permission; hidden comes
// from the name and cannot be changed; system and archive are accepted and not kept.
DosError SetAttributes(Machine& pc, const char* name, uint16_t attributes) {
  ResolvedPath path;
  if (const DosError e = ResolveDosPath(pc, name, &path); e != DosError::kNone) return e;
  if (!path.found) return DosError::kFileNotFound;
  if (path.on_picture_drive) return DosError::kAccessDenied;
  const std::string host = TargetHostPath(path);
  struct stat st {};
  if (stat(host.c_str(), &st) != 0) return ErrorOfErrno(errno);
  if ((attributes & attribute::kVolume) != 0) return DosError::kAccessDenied;
  if (S_ISDIR(st.st_mode)) return DosError::kNone;
  if ((attributes & attribute::kDirectory) != 0) return DosError::kAccessDenied;
  mode_t mode = st.st_mode & 07777;
  if ((attributes & attribute::kReadOnly) != 0) {
    mode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
  } else if ((mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    const mode_t mask = umask(0);
    umask(mask);
    mode |= static_cast<mode_t>((S_IWUSR | S_IWGRP | S_IWOTH) & ~mask) | S_IWUSR;
  }
  if (chmod(host.c_str(), mode) != 0) return ErrorOfErrno(errno);
  return DosError::kNone;
}

// INT 21h AX=4400h: get device information.
DosError GetDeviceInfo(Machine& pc, uint16_t handle, uint16_t* info) {
  DosHandleEntry* entry = Entry(pc, handle);
  if (entry == nullptr) return DosError::kInvalidHandle;
  *info = entry->device_info;
  return DosError::kNone;
}

// INT 21h AX=4401h: set device information. Only the raw-mode bit of a device changes.
DosError SetDeviceInfo(Machine& pc, uint16_t handle, uint16_t info) {
  DosHandleEntry* entry = Entry(pc, handle);
  if (entry == nullptr) return DosError::kInvalidHandle;
  if (entry->kind == HostKind::kFile) return DosError::kInvalidFunction;
  entry->device_info =
      static_cast<uint16_t>((entry->device_info & ~device_info::kRaw) | (info & device_info::kRaw));
  return DosError::kNone;
}

// INT 21h AH=60h: canonical full name. The target need not exist; the directories on the way do.
DosError CanonicalName(Machine& pc, const char* name, char* out) {
  out[0] = '\0';
  ResolvedPath path;
  if (const DosError e = ResolveDosPath(pc, name, &path); e != DosError::kNone) return e;
  const std::string canonical = CanonicalDosPath(pc, path);
  if (canonical.size() >= kCanonicalNameBytes) return DosError::kPathNotFound;
  std::memcpy(out, canonical.c_str(), canonical.size() + 1);
  return DosError::kNone;
}

// What DOS's system file table holds for the handle.
DosError GetHandleIdentity(Machine& pc, uint16_t handle, HandleIdentity* out) {
  *out = HandleIdentity{};
  DosHandleEntry* entry = Entry(pc, handle);
  if (entry == nullptr) return DosError::kInvalidHandle;
  out->device_info = static_cast<uint8_t>(entry->device_info & ~device_info::kNotEof & 0xFF);
  out->identity = entry->identity;
  if (entry->kind == HostKind::kFile) {
    struct stat st {};
    if (fstat(entry->fd, &st) == 0) {
      out->file_size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
    }
  }
  return DosError::kNone;
}

}  // namespace platform
