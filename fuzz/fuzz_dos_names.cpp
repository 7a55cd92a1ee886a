// The DOS name layer over arbitrary paths: opens, creates, find-first and find-next, canonical
// names, attributes and temporary files through the DOS services, and OPEN, CLOSE, FNAME1 and
// FNAME2 of the run-time, inside a scratch disk of awkward entries (long and case-twin names, a
// hidden file, a directory named X.GIF, a FIFO, a dangling symbolic link, unreadable and
// read-only files, nested and long-named directories).
//
// The input is a list of operations: an operation byte (low 4 bits the operation), an argument
// byte, a path length (0-127) and the path. A path whose target does not lie strictly inside the
// disk by DOS's rules ("\" and "/" separate, "." stays, ".." climbs but never above the root) is
// skipped, so nothing outside is ever asked for; after every operation each open host file must
// lie inside the disk and each canonical name must start with the disk's, and the sentinel beside
// the disk must be untouched.
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/pc/dos_files_state.h"
#include "platform/pc/dos_files.h"
#include "platform/pc/dos_search.h"
#include "runtime/files/dir_search.h"
#include "runtime/files/units.h"

namespace {

using torv_fuzz::Fail;
using torv_fuzz::ScratchDisk;

enum class Kind : uint8_t { kFile, kDir, kFifo, kLink };

struct Fixture {
  const char* path;
  Kind kind;
  const char* content;  // a file's bytes; a link's target
  mode_t mode;
};

constexpr Fixture kFixtures[] = {
    {"CAT.GIF", Kind::kFile, "GIF89a\x01\x00\x01\x00\x00\x00\x00;", 0644},
    {"DOG.GIF", Kind::kFile, "GIF87a", 0644},
    {"long picture name.gif", Kind::kFile, "GIF89a long", 0644},
    {"Mixed.Gif", Kind::kFile, "twin one", 0644},
    {"mixed.gif", Kind::kFile, "twin two", 0644},
    {"noext", Kind::kFile, "no extension", 0644},
    {".hidden.gif", Kind::kFile, "hidden", 0644},
    {"LOCKED.GIF", Kind::kFile, "no permissions", 0000},
    {"RO.GIF", Kind::kFile, "read only", 0444},
    {"X.GIF", Kind::kDir, nullptr, 0755},
    {"FIFO.GIF", Kind::kFifo, nullptr, 0644},
    {"LINK.GIF", Kind::kLink, "missing-target", 0},
    {"GOOD.LNK", Kind::kLink, "CAT.GIF", 0},
    {"SUB", Kind::kDir, nullptr, 0755},
    {"SUB/INNER.GIF", Kind::kFile, "inner", 0644},
    {"SUB/DEEP", Kind::kDir, nullptr, 0755},
    {"SUB/DEEP/A.B", Kind::kFile, "deep", 0644},
    {"Long Directory Name", Kind::kDir, nullptr, 0755},
    {"Long Directory Name/PIC.GIF", Kind::kFile, "pic", 0644},
};

bool IsFixture(const std::string& relative) {
  for (const Fixture& f : kFixtures) {
    if (relative == f.path) return true;
  }
  return false;
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  remove(path);
  return 0;
}

void RemoveTree(const std::string& path) {
  nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// Removes what the last input created below a fixture directory, then puts every fixture back as
// it was.
void RestoreDisk() {
  const std::string& disk = ScratchDisk::Get().path();
  std::vector<std::string> dirs{""};
  for (const Fixture& f : kFixtures) {
    if (f.kind == Kind::kDir) dirs.emplace_back(f.path);
  }
  for (const std::string& dir : dirs) {
    const std::string host = dir.empty() ? disk : disk + "/" + dir;
    chmod(host.c_str(), 0755);
    std::vector<std::string> extra;
    if (DIR* d = opendir(host.c_str())) {
      while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string relative = dir.empty() ? name : dir + "/" + name;
        if (!IsFixture(relative)) extra.push_back(host + "/" + name);
      }
      closedir(d);
    }
    for (const std::string& path : extra) RemoveTree(path);
  }
  for (const Fixture& f : kFixtures) {
    const std::string host = disk + "/" + f.path;
    struct stat st {};
    const bool exists = lstat(host.c_str(), &st) == 0;
    switch (f.kind) {
      case Kind::kDir:
        if (exists && !S_ISDIR(st.st_mode)) RemoveTree(host);
        if (!exists || !S_ISDIR(st.st_mode)) mkdir(host.c_str(), f.mode);
        break;
      case Kind::kFifo:
        if (exists && !S_ISFIFO(st.st_mode)) RemoveTree(host);
        if (!exists || !S_ISFIFO(st.st_mode)) mkfifo(host.c_str(), f.mode);
        break;
      case Kind::kLink:
        if (exists && !S_ISLNK(st.st_mode)) RemoveTree(host);
        if (!exists || !S_ISLNK(st.st_mode)) {
          if (symlink(f.content, host.c_str()) != 0) Fail("symlink");
        }
        break;
      case Kind::kFile:
        if (!exists || !S_ISREG(st.st_mode) ||
            st.st_size != static_cast<off_t>(std::strlen(f.content)) ||
            (st.st_mode & 0777) != f.mode) {
          if (exists) RemoveTree(host);
          ScratchDisk::Get().Write(f.path, f.content);
          chmod(host.c_str(), f.mode);
        }
        break;
    }
  }
}

std::string UpperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// True when the target of path lies strictly inside the disk, by DOS's rules and independent of
// the layer under test. Another drive than C: reaches nothing and counts as inside.
bool InsideDisk(const std::string& path) {
  std::string text = path;
  if (text.size() >= 2 && text[1] == ':') {
    if (text[0] != 'C' && text[0] != 'c') return true;
    text.erase(0, 2);
  }
  const std::vector<std::string>& disk = ScratchDisk::Get().components();
  std::vector<std::string> at;
  if (text.empty() || !IsSeparator(text[0])) {
    for (const std::string& c : disk) at.push_back(UpperAscii(c));
  }
  size_t i = 0;
  while (i <= text.size()) {
    size_t end = i;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    const std::string part = text.substr(i, end - i);
    if (part == "..") {
      if (!at.empty()) at.pop_back();
    } else if (!part.empty() && part != ".") {
      at.push_back(UpperAscii(part));
    }
    i = end + 1;
  }
  if (at.size() <= disk.size()) return false;
  for (size_t k = 0; k < disk.size(); ++k) {
    if (at[k] != UpperAscii(disk[k])) return false;
  }
  return true;
}

// The disk's own canonical name, as this input's machine gives it. A directory above the disk
// may be shown by an alias, whose number depends on its siblings at the time, so it is asked
// afresh for every input.
std::string g_disk_canonical;

void TakeDiskCanonical(platform::Machine& pc) {
  std::array<char, platform::kCanonicalNameBytes> out{};
  if (platform::CanonicalName(pc, ScratchDisk::Get().path().c_str(), out.data()) !=
      platform::DosError::kNone) {
    Fail("no canonical name of the disk");
  }
  g_disk_canonical = out.data();
}

const std::string& DiskCanonical() { return g_disk_canonical; }

void CheckOpenHandles(platform::Machine& pc) {
  const std::string prefix = ScratchDisk::Get().path() + "/";
  for (uint16_t h = 5; h < platform::kDosHandles; ++h) {
    const platform::DosHandleEntry& entry = pc.files.handles[h];
    if (entry.kind == platform::HostKind::kClosed || entry.fd < 0) continue;
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(entry.fd);
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    const std::string where(target, static_cast<size_t>(n));
    if (where.compare(0, prefix.size(), prefix) != 0) Fail("a handle reached outside:", where);
  }
}

void CheckCanonical(const char* name) {
  const std::string text = name;
  if (text.compare(0, DiskCanonical().size(), DiskCanonical()) != 0) {
    Fail("a canonical name outside the disk:", text);
  }
}

void CheckSearchRecord(const uint8_t* record) {
  if (std::memchr(record + platform::kSearchNameOffset, 0, 13) == nullptr) {
    Fail("a found name without its zero byte");
  }
}

enum class Op : uint8_t {
  kOpenFile,
  kFind,
  kCanonical,
  kAttributes,
  kOpenUnit,
  kCloseUnit,
  kFname,
  kTempFile,
  kCreate,
  kCount,
};

void RunOp(platform::Machine& pc, runtime::Runtime& rt, Op op, uint8_t arg,
           const std::string& path) {
  const runtime::IoLabels own = runtime::OwnLabels();
  switch (op) {
    case Op::kOpenFile: {
      uint16_t handle = 0;
      if (platform::OpenFile(pc, path.c_str(), arg, &handle) == platform::DosError::kNone) {
        CheckOpenHandles(pc);
        platform::CloseHandle(pc, handle);
      }
      break;
    }
    case Op::kFind: {
      std::array<uint8_t, platform::kSearchRecordBytes> record{};
      platform::SetTransferArea(pc, record.data());
      if (platform::FindFirst(pc, path.c_str(), arg) != platform::DosError::kNone) break;
      CheckSearchRecord(record.data());
      for (int i = 0; i < 8 && platform::FindNext(pc) == platform::DosError::kNone; ++i) {
        CheckSearchRecord(record.data());
      }
      break;
    }
    case Op::kCanonical: {
      std::array<char, platform::kCanonicalNameBytes> out{};
      if (platform::CanonicalName(pc, path.c_str(), out.data()) == platform::DosError::kNone) {
        if (std::memchr(out.data(), 0, out.size()) == nullptr) Fail("canonical name unended");
        CheckCanonical(out.data());
      }
      break;
    }
    case Op::kAttributes: {
      uint16_t attributes = 0;
      platform::GetAttributes(pc, path.c_str(), &attributes);
      break;
    }
    case Op::kOpenUnit:
    case Op::kCreate: {
      const uint16_t unit = (arg & 7) == 7 ? 128 : (arg & 7);
      const uint8_t type = op == Op::kOpenUnit ? 0 : static_cast<uint8_t>((arg >> 3) & 7);
      const uint8_t access = static_cast<uint8_t>(arg >> 6);
      runtime::OPEN(rt, unit, path.c_str(), access, 0, type, own);
      CheckOpenHandles(pc);
      for (uint16_t h = 0; h < runtime::kHandleRecords; ++h) {
        const runtime::HandleRecord& record = rt.units.handles[h];
        if (!record.has_name) continue;
        if (record.name_offset >= runtime::kNamePoolBytes) Fail("a name beyond the pool");
        const char* name = reinterpret_cast<const char*>(&rt.units.name_pool[record.name_offset]);
        if (std::memchr(name, 0, runtime::kNamePoolBytes - record.name_offset) == nullptr) {
          Fail("a pool name unended");
        }
        CheckCanonical(name);
      }
      break;
    }
    case Op::kCloseUnit:
      runtime::CLOSE(rt, arg & 7, arg & 8, own);
      break;
    case Op::kFname: {
      // An exact-size result buffer: a prefix of the whole pattern and the name part.
      const auto result = std::make_unique<char[]>(runtime::kMaxResultBytes);
      uint16_t kind = 0;
      const uint16_t block = arg & 3;
      const runtime::CountedText pattern{reinterpret_cast<const uint8_t*>(path.data()),
                                         static_cast<uint16_t>(path.size())};
      if (runtime::FNAME1(rt, block, result.get(), &kind, pattern, arg & 4, arg & 2, arg & 16,
                          arg & 32, own) != runtime::IoCode::kOk) {
        break;
      }
      for (int i = 0; i < 4; ++i) {
        if (kind > 2) Fail("a kind out of its set");
        if (runtime::FNAME2(rt, block, result.get(), &kind, arg & 32, own) != runtime::IoCode::kOk)
          break;
      }
      break;
    }
    case Op::kTempFile: {
      std::array<char, 128 + 14> buffer{};
      std::memcpy(buffer.data(), path.data(), path.size());
      uint16_t handle = 0;
      if (platform::CreateTempFile(pc, buffer.data(), 0, &handle) == platform::DosError::kNone) {
        CheckOpenHandles(pc);
        platform::CloseHandle(pc, handle);
      }
      break;
    }
    case Op::kCount:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScratchDisk& disk = ScratchDisk::Get();
  RestoreDisk();
  {
    torv_fuzz::FuzzPc f;
    TakeDiskCanonical(*f.pc);
    torv_fuzz::Bytes in(data, size);
    torv_fuzz::RunToExit([&] {
      while (!in.empty()) {
        const Op op = static_cast<Op>((in.U8() & 0x0F) % static_cast<uint8_t>(Op::kCount));
        const uint8_t arg = in.U8();
        std::string path = in.Take(in.U8() % 128);
        const size_t zero = path.find('\0');
        // Opening, creating and deleting take the text up to its zero byte; FNAME1's counted
        // pattern is checked on the same part.
        const std::string name = zero == std::string::npos ? path : path.substr(0, zero);
        const std::string temp_dir = name + "X";
        const bool makes_temp = op == Op::kTempFile || (op == Op::kCreate && ((arg >> 3) & 7) == 4);
        const bool inside = makes_temp ? InsideDisk(temp_dir) : InsideDisk(name);
        if (!inside) continue;
        RunOp(*f.pc, *f.rt, op, arg, op == Op::kFname ? path : name);
      }
    });
  }
  disk.CheckSentinel();
  return 0;
}
