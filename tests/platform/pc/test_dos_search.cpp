// Directory search: DOS order, "." and "..", the attribute mask, the record's fields, searches
// running side by side, and the errors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/pc/dos_files.h"
#include "platform/pc/dos_search.h"
#include "tests/support/harness.h"

namespace {

using platform::DosError;
using torv_test::TestPc;

using Record = uint8_t[platform::kSearchRecordBytes];

// Reads up to the first zero byte, so the record must hold a terminated name: call it after a
// search that succeeded, or on a zeroed record.
std::string NameOf(const uint8_t* record) {
  return reinterpret_cast<const char*>(record + platform::kSearchNameOffset);
}

// Every match of a search, blank-separated; "!N" ends it with the DOS error that stopped it.
std::string Walk(TestPc& t, const char* pattern, uint16_t mask) {
  // Find first and find next take no record argument. They fill the transfer area set here, and
  // find next also reads its place in the search from it, so the record has to outlive the loop
  // below.
  Record record = {};
  platform::SetTransferArea(*t.pc, record);
  std::string out;
  DosError e = platform::FindFirst(*t.pc, pattern, mask);
  while (e == DosError::kNone) {
    out += NameOf(record) + " ";
    e = platform::FindNext(*t.pc);
  }
  // A search with no match gives just "!18", without a blank, since each name brings its own.
  return out + "!" + std::to_string(static_cast<int>(e));
}

// The names are written out of alphabetical order, so the sorted results expected below can't come
// from the order of creation. Mixed case, a long name, leading dots and a directory with a
// picture's extension each test one rule of the mapping to DOS names: ".secret.gif" becomes
// SECRET~1.GIF and counts as hidden.
void MakeTree(TestPc& t) {
  t.dir.Write("zebra.gif", "zz");
  t.dir.Write("apple.gif", "a");
  t.dir.Write("Mango.GIF", "mmm");
  t.dir.Write("notes.txt", "");
  t.dir.Write("readme", "");
  t.dir.Write("a very long picture.gif", "");
  t.dir.Write(".secret.gif", "");
  t.dir.Write("sub/inner.gif", "");
  t.dir.Write(".hid/x.gif", "");
  t.dir.Write("pics.gif/deep.gif", "");  // a directory whose name looks like a picture
}

TEST(DosSearch, MatchesInDosOrder) {
  TestPc t;
  MakeTree(t);
  constexpr uint16_t kHidden = platform::attribute::kHidden;
  constexpr uint16_t kDir = platform::attribute::kDirectory;
  struct Case {
    const char* pattern;
    uint16_t mask;
    const char* want;
  };
  // The mask adds to the plain files and doesn't filter them: with kDir, "*.GIF" gives PICS.GIF as
  // well as the pictures. "*" has no extension part, so README alone matches. Sorting goes by DOS
  // name, which puts ".hid" as HID~1 between AVERYL~1.GIF and MANGO.GIF. The errors differ by what
  // is missing: 18 when the directory exists but nothing matches, 3 when the path is no directory,
  // as with ZEBRA.GIF\*.*, and 15 for a drive that isn't there.
  const Case cases[] = {
      {"*.GIF", 0, "APPLE.GIF AVERYL~1.GIF MANGO.GIF ZEBRA.GIF !18"},
      {"*.gif", kHidden, "APPLE.GIF AVERYL~1.GIF MANGO.GIF SECRET~1.GIF ZEBRA.GIF !18"},
      {"*.GIF", kDir, "APPLE.GIF AVERYL~1.GIF MANGO.GIF PICS.GIF ZEBRA.GIF !18"},
      {"*", 0, "README !18"},
      {"*.*", kDir,
       ". .. APPLE.GIF AVERYL~1.GIF MANGO.GIF NOTES.TXT PICS.GIF README SUB ZEBRA.GIF !18"},
      {"*.*", kDir | kHidden,
       ". .. APPLE.GIF AVERYL~1.GIF HID~1 MANGO.GIF NOTES.TXT PICS.GIF README SECRET~1.GIF SUB "
       "ZEBRA.GIF !18"},
      {"?????.GIF", 0, "APPLE.GIF MANGO.GIF ZEBRA.GIF !18"},
      {"M*.*", 0, "MANGO.GIF !18"},
      {"apple.gif", 0, "APPLE.GIF !18"},
      {"SUB\\*.*", 0, "INNER.GIF !18"},
      {"sub/*.*", kDir, ". .. INNER.GIF !18"},
      {"SUB\\..\\Z*.GIF", 0, "ZEBRA.GIF !18"},
      {"C:*.TXT", 0, "NOTES.TXT !18"},
      {"PICS.GIF\\*.GIF", 0, "DEEP.GIF !18"},
      {"HID~1\\*.GIF", 0, "X.GIF !18"},
      {".", kDir, ". !18"},
      {"..", kDir, ".. !18"},
      {"SUB", kDir, "SUB !18"},
      {"SUB", 0, "!18"},
      {"*.XYZ", 0, "!18"},
      {"CAT.GIF.GIF", 0, "!18"},
      {"ZEBRA.GIF.GIF", 0, "!18"},
      {"SUB\\", kDir, "!18"},
      {"NOPE\\*.GIF", 0, "!3"},
      {"ZEBRA.GIF\\*.*", 0, "!3"},
      {"D:*.GIF", 0, "!15"},
  };
  for (const Case& c : cases) {
    const std::string have = Walk(t, c.pattern, c.mask);
    EXPECT_EQ(have, c.want) << c.pattern << " mask " << c.mask << ": have " << have << ", want "
                            << c.want;
  }
}

TEST(DosSearch, RecordFields) {
  TestPc t;
  // 70000 doesn't fit in 16 bits: a size cut to its low word would read 4464.
  t.dir.Write("big.gif", std::string(70000, 'x'));
  const std::string locked = t.dir.Write("locked.gif", "abc");
  chmod(locked.c_str(), 0444);
  // Writing a file below it makes dir.gif a directory, which must report size 0.
  t.dir.Write("dir.gif/x", "");
  const std::string old = t.dir.Write("old.gif", "");
  // 1990-06-15 10:20:30 local time.
  struct tm when {};
  // struct tm counts years from 1900 and months from 0, so 90 and 5 stand for June 1990.
  when.tm_year = 90;
  when.tm_mon = 5;
  when.tm_mday = 15;
  when.tm_hour = 10;
  when.tm_min = 20;
  when.tm_sec = 30;
  // -1 lets mktime work out daylight saving. With the 0 from the initializer, a June time would
  // come out an hour off in zones that have summer time.
  when.tm_isdst = -1;
  // The second element is the modification time; the first, the access time, gets the same value.
  const timespec times[2] = {{mktime(&when), 0}, {mktime(&when), 0}};
  utimensat(AT_FDCWD, old.c_str(), times, 0);
  struct Case {
    const char* pattern;
    uint8_t want_attribute;
    uint32_t want_size;
  };
  const Case cases[] = {
      {"BIG.GIF", 0x00, 70000},
      {"LOCKED.GIF", platform::attribute::kReadOnly, 3},
      {"DIR.GIF", platform::attribute::kDirectory, 0},
  };
  Record record;
  platform::SetTransferArea(*t.pc, record);
  for (const Case& c : cases) {
    // The fill makes stale bytes visible: the zeros wanted after the name must be written by find
    // first itself, on each pass, even when the previous name was longer.
    std::memset(record, 0xEE, sizeof record);
    ASSERT_EQ(platform::FindFirst(*t.pc, c.pattern, platform::attribute::kDirectory),
              DosError::kNone)
        << c.pattern;
    EXPECT_EQ(record[platform::kSearchAttributeOffset], c.want_attribute) << c.pattern;
    uint32_t size = 0;
    // The field is copied because a byte array promises no alignment for a 32-bit read. The bytes
    // are taken in the host's order, so this expects a little-endian host.
    std::memcpy(&size, record + platform::kSearchSizeOffset, 4);
    EXPECT_EQ(size, c.want_size) << c.pattern;
    EXPECT_EQ(NameOf(record), c.pattern);
    // Starts at the terminator, not after it: for BIG.GIF that is the seventh byte past the name's
    // offset.
    for (size_t i = platform::kSearchNameOffset + std::strlen(c.pattern); i < sizeof record; ++i) {
      EXPECT_EQ(record[i], 0) << c.pattern << ": byte " << i << " after the name";
    }
  }
  ASSERT_EQ(platform::FindFirst(*t.pc, "OLD.GIF", 0), DosError::kNone);
  // DOS packs the time as hours from bit 11, minutes from bit 5 and seconds halved in the low five
  // bits, so 30 seconds are stored as 15 and the word is 0x528F.
  const uint16_t time = static_cast<uint16_t>(record[22] | record[23] << 8);
  const uint16_t date = static_cast<uint16_t>(record[24] | record[25] << 8);
  EXPECT_EQ(time, (10 << 11) | (20 << 5) | 15);
  // Years count from 1980 and months from 1, so June 1990 gives 10 and 6, and the word is 0x14CF.
  EXPECT_EQ(date, (10 << 9) | (6 << 5) | 15);
}

TEST(DosSearch, SearchesRunSideBySide) {
  TestPc t;
  for (const char* name : {"a1.gif", "a2.gif", "a3.gif", "sub/b1.txt", "sub/b2.txt"})
    t.dir.Write(name, "");
  Record first;
  Record second;
  platform::SetTransferArea(*t.pc, first);
  ASSERT_EQ(platform::FindFirst(*t.pc, "*.GIF", 0), DosError::kNone);
  platform::SetTransferArea(*t.pc, second);
  ASSERT_EQ(platform::FindFirst(*t.pc, "SUB\\*.TXT", 0), DosError::kNone);
  // The first record is read only after the second search has begun, which shows that the second
  // find first left it alone.
  std::string order = NameOf(first) + " " + NameOf(second);
  // Separator and name are appended apart: g++ 12 at -O3 gives a false -Wrestrict report on a
  // literal added in front of a temporary string.
  for (int i = 0; i < 3; ++i) {
    // The area set last decides which search find next continues, so it has to be switched before
    // each step. After the two find firsts, one search has two matches left and the other has one:
    // the rounds give A2 B2, then A3 and an end, then two ends.
    platform::SetTransferArea(*t.pc, first);
    order += ' ';
    order += platform::FindNext(*t.pc) == DosError::kNone ? NameOf(first) : "!";
    platform::SetTransferArea(*t.pc, second);
    order += ' ';
    order += platform::FindNext(*t.pc) == DosError::kNone ? NameOf(second) : "!";
  }
  EXPECT_EQ(order, "A1.GIF B1.TXT A2.GIF B2.TXT A3.GIF ! ! !");
  // A copy of a record goes on from where the copy was taken.
  platform::SetTransferArea(*t.pc, first);
  ASSERT_EQ(platform::FindFirst(*t.pc, "*.GIF", 0), DosError::kNone);
  // Both records now stand at A1.GIF. Stepping the original to A2.GIF must not move the copy,
  // whose own next step gives A2.GIF and not A3.GIF.
  std::memcpy(second, first, sizeof first);
  ASSERT_EQ(platform::FindNext(*t.pc), DosError::kNone);
  platform::SetTransferArea(*t.pc, second);
  ASSERT_EQ(platform::FindNext(*t.pc), DosError::kNone);
  EXPECT_EQ(NameOf(second), "A2.GIF");
}

TEST(DosSearch, FindNextWithoutFindFirst) {
  TestPc t;
  t.dir.Write("a.gif", "");
  Record record = {};
  platform::SetTransferArea(*t.pc, record);
  EXPECT_EQ(platform::FindNext(*t.pc), DosError::kNoMoreFiles);
  // A record spoiled after its find first is refused too, as is one whose search failed.
  ASSERT_EQ(platform::FindFirst(*t.pc, "*.*", 0), DosError::kNone);
  // One flipped bit in the part of the record ahead of the time, date and name is enough for find
  // next to refuse it.
  record[13] ^= 0x01;
  EXPECT_EQ(platform::FindNext(*t.pc), DosError::kNoMoreFiles);
  EXPECT_EQ(platform::FindFirst(*t.pc, "NOPE\\*.*", 0), DosError::kPathNotFound);
  EXPECT_EQ(platform::FindNext(*t.pc), DosError::kNoMoreFiles);
  // After the end, find next keeps answering 18.
  ASSERT_EQ(platform::FindFirst(*t.pc, "*.*", 0), DosError::kNone);
  // The directory holds a single file, so the first find next already reaches the end and the
  // second asks again past it.
  EXPECT_EQ(platform::FindNext(*t.pc), DosError::kNoMoreFiles);
  EXPECT_EQ(platform::FindNext(*t.pc), DosError::kNoMoreFiles);
  // Before any set-transfer-area the default area serves.
  TestPc fresh;
  fresh.dir.Write("b.gif", "");
  // Must hold before the name is read below, which goes through this pointer.
  ASSERT_NE(platform::GetTransferArea(*fresh.pc), nullptr);
  ASSERT_EQ(platform::FindFirst(*fresh.pc, "*.GIF", 0), DosError::kNone);
  EXPECT_EQ(NameOf(platform::GetTransferArea(*fresh.pc)), "B.GIF");
}

TEST(DosSearch, FindNextSeesFilesAddedAndRemoved) {
  TestPc t;
  for (const char* name : {"a.gif", "c.gif", "e.gif"}) t.dir.Write(name, "");
  Record record;
  platform::SetTransferArea(*t.pc, record);
  ASSERT_EQ(platform::FindFirst(*t.pc, "*.GIF", 0), DosError::kNone);
  EXPECT_EQ(NameOf(record), "A.GIF");
  // Both changes lie ahead of the current match, A.GIF. The removed e.gif must not appear, while
  // d.gif may or may not, so two results are accepted.
  t.dir.Write("d.gif", "");
  std::remove((t.dir.path() + "/e.gif").c_str());
  std::string rest;
  while (platform::FindNext(*t.pc) == DosError::kNone) rest += NameOf(record) + " ";
  // Matches come from the directory as it is now; none is reported twice.
  EXPECT_TRUE(rest == "C.GIF D.GIF " || rest == "C.GIF ") << "have " << rest;
}

}  // namespace

namespace {

// Moves the directory's change time on, as a change a second later would, so that find next sees
// the directory changed however coarse the host's clock.
void MarkChanged(const TestPc& t) {
  // ASSERT macros return from the function they stand in, which is why this helper returns void; a
  // failure here ends the helper, not the calling test.
  struct stat st {};
  ASSERT_EQ(stat(t.dir.path().c_str(), &st), 0);
  const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 1, st.st_mtim.tv_nsec}};
  ASSERT_EQ(utimensat(AT_FDCWD, t.dir.path().c_str(), times, 0), 0);
}

TEST(DosSearch, FindNextResumesAfterTheLastMatchWhateverChanged) {
  struct Case {
    const char* name;
    std::vector<const char*> removed;  // after the first match
    std::vector<const char*> added;
    bool other_search;  // another search block's find first on the same directory
    std::string want;
  };
  const Case cases[] = {
      {"the first match removed", {"b.txt"}, {}, false, "B.TXT C.TXT D.TXT "},
      {"an entry before the next added", {}, {"a.txt"}, false, "B.TXT C.TXT D.TXT "},
      {"an entry added, another search begun", {}, {"a.txt"}, true, "B.TXT C.TXT D.TXT "},
      {"the first match removed, another search begun", {"b.txt"}, {}, true,
       "B.TXT C.TXT D.TXT "},
      {"the next match removed", {"c.txt"}, {}, false, "B.TXT D.TXT "},
      {"an entry added after the last", {}, {"e.txt"}, false, "B.TXT C.TXT D.TXT E.TXT "},
  };
  for (const Case& c : cases) {
    TestPc t;
    for (const char* name : {"b.txt", "c.txt", "d.txt"}) t.dir.Write(name, "");
    Record record = {};
    platform::SetTransferArea(*t.pc, record);
    ASSERT_EQ(platform::FindFirst(*t.pc, "*.TXT", 0), DosError::kNone) << c.name;
    std::string have = NameOf(record) + " ";
    for (const char* name : c.removed) std::remove((t.dir.path() + "/" + name).c_str());
    for (const char* name : c.added) t.dir.Write(name, "");
    // Has to follow the removals and additions, since each of those sets the directory's time from
    // the clock again.
    MarkChanged(t);
    if (c.other_search) {
      // This search reads the changed directory through its own record, so the outer search then
      // resumes after someone else has already seen the change.
      Record other = {};
      platform::SetTransferArea(*t.pc, other);
      ASSERT_EQ(platform::FindFirst(*t.pc, "*.*", 0), DosError::kNone) << c.name;
      // Without this the loop below would continue the "*.*" search held in the inner record.
      platform::SetTransferArea(*t.pc, record);
    }
    while (platform::FindNext(*t.pc) == DosError::kNone) have += NameOf(record) + " ";
    EXPECT_EQ(have, c.want) << c.name << ": have " << have << ", want " << c.want;
  }
}

}  // namespace
