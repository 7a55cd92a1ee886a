#include "platform/pc/dos_search.h"

#include <errno.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/pc/dos_files.h"
#include "platform/pc/dos_names.h"
#include "platform/pc/dos_process.h"
#include "platform/pc/dos_vectors_state.h"
#include "platform/pc/machine.h"

namespace platform {

namespace {

// DOS's own part of the search record (bytes 0-20), in this layout:
//   0      drive number, 1-based (3 = C:, 4 = D:); 0 in a record no search has filled
//   1-11   the pattern in 11-byte form
//   12     attribute mask of the search
//   13-14  index of the next entry to look at in the directory's listing (a hint: find next
//          resumes after the name of the last match, bytes 30-42)
//   15-16  number of the directory in the run's table of searched directories (from 1)
//   17-20  check word over bytes 0-16 and 30-42, so that a record no find first filled is refused
constexpr uint8_t kRecordDrive = 3;
constexpr uint8_t kRecordPictureDrive = 4;
// The listing of drive D:'s root in the run's table (no host path looks like it).
constexpr std::string_view kPictureListing = "D:\\";
constexpr size_t kPatternOffset = 1;
constexpr size_t kMaskOffset = 12;
constexpr size_t kIndexOffset = 13;
constexpr size_t kDirectoryOffset = 15;
constexpr size_t kCheckOffset = 17;
constexpr size_t kNameBytes = 13;

constexpr uint16_t kSelectable = attribute::kHidden | attribute::kSystem | attribute::kDirectory;

uint16_t Get16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, static_cast<uint16_t>(v));
  Put16(p + 2, static_cast<uint16_t>(v >> 16));
}

// FNV-1a (32 bits) over the state bytes and the name of the last match, which find next resumes
// after: a record that no find first filled, or whose state was changed, is refused.
constexpr uint32_t kFnvOffsetBasis = 2166136261u;
constexpr uint32_t kFnvPrime = 16777619u;
uint32_t CheckWord(const uint8_t* record) {
  uint32_t h = kFnvOffsetBasis;
  for (size_t i = 0; i < kCheckOffset; ++i) h = (h ^ record[i]) * kFnvPrime;
  for (size_t i = 0; i < kNameBytes; ++i) h = (h ^ record[kSearchNameOffset + i]) * kFnvPrime;
  return h;
}

uint16_t DosTime(const tm& t) {
  return static_cast<uint16_t>(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
}

// Dates before 1980 show as 1 January 1980, after 2107 as 31 December 2107.
uint16_t DosDate(const tm& t) {
  int year = t.tm_year + 1900;
  if (year < 1980) return static_cast<uint16_t>(0 << 9 | 1 << 5 | 1);
  if (year > 2107) return static_cast<uint16_t>(127 << 9 | 12 << 5 | 31);
  year -= 1980;
  return static_cast<uint16_t>(year << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
}

DosError ListError(int error_number) {
  return error_number == ENOENT || error_number == ENOTDIR ? DosError::kPathNotFound
                                                           : DosError::kAccessDenied;
}

// Reads the directory into its listing unless it is unchanged since the last one (always for a
// find first). A critical host error goes to the critical-error handler.
DosError Refresh(Machine& pc, SearchDirectory& dir, bool force) {
  // Drive D: lists the host's pictures in the host's order; the list never changes.
  if (dir.host_path == kPictureListing) {
    if (!dir.listed) {
      for (const PictureFile& picture : pc.files.pictures) {
        dir.entries.push_back(SearchEntry{picture.host_path, picture.dos_name, picture.fcb});
      }
      dir.listed = true;
    }
    return DosError::kNone;
  }
  int retries = 0;
  for (;;) {
    struct stat st {};
    int error_number = 0;
    std::vector<DosDirName> names;
    if (stat(dir.host_path.c_str(), &st) != 0) {
      error_number = errno;
    } else if (!S_ISDIR(st.st_mode)) {
      return DosError::kPathNotFound;
    } else if (!force && dir.listed && dir.inode == st.st_ino &&
               dir.modified.tv_sec == st.st_mtim.tv_sec &&
               dir.modified.tv_nsec == st.st_mtim.tv_nsec) {
      return DosError::kNone;
    } else if (ListDosNames(pc, dir.host_path, &names, &error_number)) {
      dir.entries.clear();
      if (dir.host_path != "/") {
        for (const char* dots : {".", ".."}) {
          SearchEntry e{dots, dots, {}};
          ToFcbPattern(dots, &e.fcb);
          dir.entries.push_back(e);
        }
      }
      for (DosDirName& n : names) {
        SearchEntry e{std::move(n.host_name), std::move(n.dos_name), {}};
        if (!ToFcbPattern(e.dos_name, &e.fcb)) continue;
        dir.entries.push_back(std::move(e));
      }
      dir.inode = st.st_ino;
      dir.modified = st.st_mtim;
      dir.listed = true;
      return DosError::kNone;
    }
    if (!IsCriticalErrno(error_number)) return ListError(error_number);
    const CriticalFailure failure{error_number, false, false, CriticalArea::kDirectory};
    switch (AnswerCriticalError(pc, failure, &retries)) {
      case CriticalOutcome::kRetry:
        continue;
      case CriticalOutcome::kIgnore:
        return DosError::kNoMoreFiles;
      case CriticalOutcome::kFail:
        return DosError::kGeneralFailure;
    }
  }
}

// The number of a host directory in the run's table, from 1; 0 when the table is full.
uint16_t DirectoryNumber(Machine& pc, const std::string& host_path) {
  std::vector<SearchDirectory>& dirs = pc.search.directories;
  for (size_t i = 0; i < dirs.size(); ++i) {
    if (dirs[i].host_path == host_path) return static_cast<uint16_t>(i + 1);
  }
  if (dirs.size() >= 0xFFFF) return 0;
  dirs.push_back(SearchDirectory{host_path, {}, 0, {}, false});
  return static_cast<uint16_t>(dirs.size());
}

// The listing's order: "." and ".." first, then by DOS name.
int ListRank(std::string_view dos_name) {
  return dos_name == "." ? 0 : dos_name == ".." ? 1 : 2;
}
bool ListedBefore(std::string_view a, std::string_view b) {
  return ListRank(a) != ListRank(b) ? ListRank(a) < ListRank(b) : a < b;
}

// Where find next goes on: just after the last match given, by its name. The listing may have
// been read again since (the directory changed, or another search of it began), so the index
// kept in the record is only a hint: entries added or removed before the last match must neither
// skip an entry nor give one twice.
size_t ResumeIndex(const SearchDirectory& dir, const uint8_t* record) {
  const size_t index = std::min<size_t>(Get16(record + kIndexOffset), dir.entries.size());
  const char* name = reinterpret_cast<const char*>(record + kSearchNameOffset);
  const std::string_view last(name, strnlen(name, kNameBytes - 1));
  if (index == 0 || last.empty()) return index;  // no match given yet
  if (dir.entries[index - 1].dos_name == last) return index;
  if (dir.host_path == kPictureListing) {  // in the host's order, not sorted
    for (size_t i = 0; i < dir.entries.size(); ++i) {
      if (dir.entries[i].dos_name == last) return i + 1;
    }
    return index;
  }
  const auto after = std::upper_bound(
      dir.entries.begin(), dir.entries.end(), last,
      [](std::string_view name_given, const SearchEntry& e) {
        return ListedBefore(name_given, e.dos_name);
      });
  return static_cast<size_t>(after - dir.entries.begin());
}

// Looks for the next match after the last one given and fills the record with it.
DosError Continue(Machine& pc, uint8_t* record) {
  const uint16_t number = Get16(record + kDirectoryOffset);
  if (number == 0 || number > pc.search.directories.size()) return DosError::kNoMoreFiles;
  SearchDirectory& dir = pc.search.directories[number - 1];
  FcbName pattern;
  std::memcpy(pattern.data(), record + kPatternOffset, pattern.size());
  const uint16_t mask = record[kMaskOffset];
  const bool pictures = dir.host_path == kPictureListing;
  for (size_t i = ResumeIndex(dir, record); i < dir.entries.size() && i < 0xFFFF; ++i) {
    const SearchEntry& e = dir.entries[i];
    if (!FcbMatches(pattern, e.fcb)) continue;
    std::string path = pictures                                    ? e.host_name
                       : e.host_name == "." || e.host_name == ".." ? dir.host_path
                       : dir.host_path == "/"                      ? "/" + e.host_name
                                              : dir.host_path + "/" + e.host_name;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) continue;
    uint16_t attributes = 0;
    if (S_ISDIR(st.st_mode)) {
      attributes |= attribute::kDirectory;
    } else if (pictures || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
               access(path.c_str(), W_OK) != 0) {
      attributes |= attribute::kReadOnly;
    }
    if (e.host_name[0] == '.' && e.host_name != "." && e.host_name != "..") {
      attributes |= attribute::kHidden;
    }
    if ((attributes & kSelectable & ~mask) != 0) continue;
    Put16(record + kIndexOffset, static_cast<uint16_t>(i + 1));
    tm local{};
    const time_t modified = st.st_mtime;
    localtime_r(&modified, &local);
    record[kSearchAttributeOffset] = static_cast<uint8_t>(attributes);
    Put16(record + kSearchTimeOffset, DosTime(local));
    Put16(record + kSearchDateOffset, DosDate(local));
    const uint32_t size = S_ISDIR(st.st_mode)       ? 0
                          : st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu
                                                    : static_cast<uint32_t>(st.st_size);
    Put32(record + kSearchSizeOffset, size);
    std::memset(record + kSearchNameOffset, 0, kNameBytes);
    std::memcpy(record + kSearchNameOffset, e.dos_name.data(),
                std::min(e.dos_name.size(), kNameBytes - 1));
    Put32(record + kCheckOffset, CheckWord(record));
    return DosError::kNone;
  }
  Put16(record + kIndexOffset, static_cast<uint16_t>(std::min<size_t>(dir.entries.size(), 0xFFFF)));
  Put32(record + kCheckOffset, CheckWord(record));
  return DosError::kNoMoreFiles;
}

}  // namespace

void InitDosSearch(Machine& pc) {
  pc.search.default_area.fill(0);
  pc.search.transfer_area = pc.search.default_area.data();
  pc.search.directories.clear();
}

// INT 21h AH=1Ah: set disk transfer area.
void SetTransferArea(Machine& pc, uint8_t* area) {
  pc.search.transfer_area = area != nullptr ? area : pc.search.default_area.data();
}

// INT 21h AH=2Fh: get disk transfer area.
uint8_t* GetTransferArea(Machine& pc) {
  return pc.search.transfer_area;
}

// INT 21h AH=4Eh: find first matching file.
DosError FindFirst(Machine& pc, const char* pattern, uint16_t attributes) {
  uint8_t* record = pc.search.transfer_area;
  std::memset(record, 0, kSearchRecordBytes);
  const std::string_view text(pattern);
  size_t split = text.find_last_of("\\/");
  if (split == std::string_view::npos && text.size() >= 2 && text[1] == ':') split = 1;
  const std::string dir_part(split == std::string_view::npos ? std::string_view()
                                                             : text.substr(0, split + 1));
  const std::string_view name_part =
      split == std::string_view::npos ? text : text.substr(split + 1);
  ResolvedPath resolved;
  if (const DosError e = ResolveDosPath(pc, dir_part.c_str(), &resolved); e != DosError::kNone) {
    return e;
  }
  const uint16_t number = DirectoryNumber(
      pc, resolved.on_picture_drive ? std::string(kPictureListing) : HostPathOf(resolved.host_dir));
  if (number == 0) return DosError::kNoMoreFiles;
  if (const DosError e = Refresh(pc, pc.search.directories[number - 1], true);
      e != DosError::kNone) {
    return e;
  }
  FcbName fcb;
  if (!ToFcbPattern(name_part, &fcb)) return DosError::kNoMoreFiles;
  record[0] = resolved.on_picture_drive ? kRecordPictureDrive : kRecordDrive;
  std::memcpy(record + kPatternOffset, fcb.data(), fcb.size());
  record[kMaskOffset] = static_cast<uint8_t>(attributes);
  Put16(record + kIndexOffset, 0);
  Put16(record + kDirectoryOffset, number);
  return Continue(pc, record);
}

// INT 21h AH=4Fh: find next matching file.
DosError FindNext(Machine& pc) {
  uint8_t* record = pc.search.transfer_area;
  if ((record[0] != kRecordDrive && record[0] != kRecordPictureDrive) ||
      Get32(record + kCheckOffset) != CheckWord(record)) {
    return DosError::kNoMoreFiles;
  }
  const uint16_t number = Get16(record + kDirectoryOffset);
  if (number == 0 || number > pc.search.directories.size()) return DosError::kNoMoreFiles;
  if (const DosError e = Refresh(pc, pc.search.directories[number - 1], false);
      e != DosError::kNone) {
    return e;
  }
  return Continue(pc, record);
}

}  // namespace platform
