#include "runtime/files/dir_search.h"

#include <cstring>

#include "platform/pc/dos_errors.h"
#include "platform/pc/dos_files.h"
#include "runtime/files/fatal_exit.h"
#include "runtime/files/file_runtime.h"

namespace runtime {

namespace {

EntryKind KindOf(uint8_t attributes) {
  if ((attributes & platform::attribute::kDirectory) != 0) return EntryKind::kDirectory;
  if ((attributes & platform::attribute::kSystem) != 0) return EntryKind::kSystemFile;
  return EntryKind::kFile;
}

// Kind and result text of the match in the block's search record. The name part is the record's
// 13-byte name and a zero byte in place of the byte that would lie past the record.
void ReportMatch(const SearchBlock& search, char* result, uint16_t* kind, uint8_t with_path) {
  *kind = static_cast<uint16_t>(KindOf(search.record[platform::kSearchAttributeOffset]));
  uint16_t at = 0;
  if (with_path != 0) {
    std::memcpy(result, search.pattern.data(), search.prefix_length);
    at = search.prefix_length;
  }
  std::memcpy(result + at, &search.record[platform::kSearchNameOffset], kResultNameBytes - 1);
  result[at + kResultNameBytes - 1] = 0;
}

IoCode SearchOutcome(FileRuntime& rt, const IoLabels& labels, platform::DosError error,
                     const SearchBlock& search, char* result, uint16_t* kind, uint8_t with_path) {
  if (error == platform::DosError::kNone) {
    ReportMatch(search, result, kind, with_path);
    return IoCode::kOk;
  }
  return RaiseIoError(
      rt, labels,
      error == platform::DosError::kNoMoreFiles ? IoCode::kEndOfFile : IoCode::kInvalidPathname);
}

}  // namespace

IoCode FNAME1(FileRuntime& rt, uint16_t block, char* result, uint16_t* kind, CountedText pattern,
              uint16_t include_system, uint16_t include_hidden, uint16_t include_directories,
              uint8_t with_path, const IoLabels& labels) {
  SetStatement(rt, Statement::kFname1);
  rt.search.current_block = static_cast<uint8_t>(block % kSearchBlocks);
  SearchBlock& search = rt.search.blocks[rt.search.current_block];
  if (pattern.length > kMaxPattern) return RaiseIoError(rt, labels, IoCode::kInvalidPathname);

  search.pattern.fill(0);
  if (pattern.length > 0) std::memcpy(search.pattern.data(), pattern.chars, pattern.length);
  // The prefix ends at the last directory separator or drive colon; DOS takes "/" as a separator
  // as well as "\", so a result with path names the matched file for either.
  search.prefix_length = 0;
  for (uint16_t i = pattern.length; i > 0; --i) {
    const char c = search.pattern[i - 1u];
    if (c == '\\' || c == '/' || c == ':') {
      search.prefix_length = i;
      break;
    }
  }
  search.started = true;

  // INT 21h AH=1Ah: DOS's transfer area becomes the block's search record.
  platform::SetTransferArea(rt.pc, search.record.data());
  const uint16_t attributes =
      static_cast<uint16_t>((include_system & platform::attribute::kSystem) |
                            (include_hidden & platform::attribute::kHidden) |
                            (include_directories & platform::attribute::kDirectory));
  InstallCriticalFail(rt);
  const platform::DosError error = platform::FindFirst(rt.pc, search.pattern.data(), attributes);
  RemoveCriticalFail(rt);
  return SearchOutcome(rt, labels, error, search, result, kind, with_path);
}

IoCode FNAME2(FileRuntime& rt, uint16_t block, char* result, uint16_t* kind, uint8_t with_path,
              const IoLabels& labels) {
  SetStatement(rt, Statement::kFname2);
  rt.search.current_block = static_cast<uint8_t>(block % kSearchBlocks);
  SearchBlock& search = rt.search.blocks[rt.search.current_block];
  platform::SetTransferArea(rt.pc, search.record.data());
  if (!search.started) return RaiseIoError(rt, labels, IoCode::kEndOfFile);
  const platform::DosError error = platform::FindNext(rt.pc);
  return SearchOutcome(rt, labels, error, search, result, kind, with_path);
}

}  // namespace runtime
