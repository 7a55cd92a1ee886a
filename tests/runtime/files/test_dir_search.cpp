// Directory search: FNAME1's prefixes, attribute masks and kinds, its codes and routes, and
// FNAME2 continuing a block's search.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/pc/dos_search.h"
#include "platform/pc/dos_vectors.h"
#include "runtime/files/dir_search.h"
#include "runtime/files/units.h"
#include "tests/support/harness.h"

namespace {

using runtime::IoCode;
using runtime::OwnLabels;
using torv_test::TestPc;

// Drives FNAME1 and FNAME2 through two helpers, First and Next, which return in this struct what a
// call left in its caller's variables. The helpers fill those variables beforehand with values the
// tests do not expect from a search (0xEEEE, 99, '#'), so an untouched variable can be told from a
// written one. A test writes its files first, then calls First on a block, and Next goes on with
// that block's search.
struct Found {
  IoCode code = IoCode::kOk;
  int16_t status = 0;
  std::string text;  // the result up to its zero byte
  uint16_t kind = 0xEEEE;
  bool name_part_ends = false;  // the 14th byte of the name part is a zero byte
};

// The prefix is the offset of the name part in the result. For PICS\CAT.GIF it is 5, so the byte
// tested is 5 + 14 - 1 = 18; without path it is 0 and the byte is 13.
Found Collect(IoCode code, int16_t status, const std::array<char, 128>& result, uint16_t kind,
              uint16_t prefix) {
  Found found;
  found.code = code;
  found.status = status;
  // The length is bounded by the array, so a result without a zero byte gives a text with '#' in
  // it instead of a read past the end.
  found.text = std::string(result.data(), strnlen(result.data(), result.size()));
  found.kind = kind;
  found.name_part_ends = result[prefix + runtime::kResultNameBytes - 1] == 0;
  return found;
}

Found First(TestPc& t, uint16_t block, const std::string& pattern, uint16_t system = 0,
            uint16_t hidden = 0, uint16_t directories = 0, uint8_t with_path = 1) {
  std::array<char, 128> result;
  result.fill('#');
  uint16_t kind = 0xEEEE;
  int16_t status = 99;
  const runtime::CountedText text{reinterpret_cast<const uint8_t*>(pattern.data()),
                                  static_cast<uint16_t>(pattern.size())};
  const IoCode code = runtime::FNAME1(*t.rt, block, result.data(), &kind, text, system, hidden,
                                      directories, with_path, OwnLabels(&status));
  // The prefix length is read after the call because FNAME1 sets it. Block numbers wrap at 4, so
  // block 5 is looked up in blocks[1].
  return Collect(code, status, result, kind,
                 with_path != 0 ? t.rt->search.blocks[block % 4].prefix_length : 0);
}

Found Next(TestPc& t, uint16_t block, uint8_t with_path = 1) {
  std::array<char, 128> result;
  result.fill('#');
  uint16_t kind = 0xEEEE;
  int16_t status = 99;
  const IoCode code =
      runtime::FNAME2(*t.rt, block, result.data(), &kind, with_path, OwnLabels(&status));
  return Collect(code, status, result, kind,
                 with_path != 0 ? t.rt->search.blocks[block % 4].prefix_length : 0);
}

// cat.gif is in both directories but dog.gif only in pics, so a search in the wrong directory
// shows. *.GIF has two matches in pics and one beside it.
void MakePictures(TestPc& t) {
  t.dir.Write("pics/cat.gif", "GIF89a");
  t.dir.Write("pics/dog.gif", "GIF87a");
  t.dir.Write("pics/notes.txt", "text");
  t.dir.Write("cat.gif", "GIF89a");
}

// A result with path names the file that matched, whichever separator the pattern used: opening
// it reaches that file, not one of the same name in the current directory.
TEST(Fname1, ResultWithPathOpensTheMatchedFile) {
  // D*.GIF matches only pics/dog.gif, so a result that lost its directory would name a file OPEN
  // cannot find.
  for (const char* pattern : {"PICS\\D*.GIF", "PICS/D*.GIF", "pics/d*.gif"}) {
    TestPc t;
    MakePictures(t);
    const Found got = First(t, 0, pattern);
    ASSERT_EQ(got.code, IoCode::kOk) << pattern;
    EXPECT_EQ(runtime::OPEN(*t.rt, 1, got.text.c_str(), 0, 0, 0, OwnLabels()), IoCode::kOk)
        << pattern << ": have result " << got.text;
  }
}

TEST(Fname1, PrefixAndResultText) {
  struct Case {
    const char* name;
    std::string pattern;
    uint8_t with_path;
    uint16_t want_prefix;
    const char* want_text;
  };
  // 2 + 35 * 2 = 72 characters that still lead to the current directory. With C*.GIF the pattern
  // is 78 long, the longest that is searched for.
  const std::string dots = std::string("C:") + [] {
    std::string s;
    for (int i = 0; i < 35; ++i) s += ".\\";
    return s;
  }();
  const Case cases[] = {
      {"directory with path", "PICS\\*.GIF", 1, 5, "PICS\\CAT.GIF"},
      {"directory without path", "PICS\\*.GIF", 0, 5, "CAT.GIF"},
      {"forward slash separates too", "PICS/*.GIF", 1, 5, "PICS/CAT.GIF"},
      {"drive prefix", "C:*.GIF", 1, 2, "C:CAT.GIF"},
      {"drive and directory", "C:PICS\\C*.GIF", 1, 7, "C:PICS\\CAT.GIF"},
      {"bare pattern", "*.GIF", 1, 0, "CAT.GIF"},
      {"bare name", "cat.gif", 1, 0, "CAT.GIF"},
      {"with path 0x80", "PICS\\D*.*", 0x80, 5, "PICS\\DOG.GIF"},
      {"78 characters go to DOS", dots + "C*.GIF", 1, 72, nullptr},
  };
  for (const Case& c : cases) {
    TestPc t;
    MakePictures(t);
    const Found got = First(t, 0, c.pattern, 0, 0, 0, c.with_path);
    // The result may be longer than the pattern limit: 72 + 7 = 79 characters here.
    const std::string want =
        c.want_text != nullptr ? std::string(c.want_text) : c.pattern.substr(0, 72) + "CAT.GIF";
    EXPECT_EQ(got.code, IoCode::kOk) << c.name << ": have " << static_cast<int>(got.code);
    EXPECT_EQ(got.text, want) << c.name << ": have " << got.text << ", want " << want;
    EXPECT_EQ(t.rt->search.blocks[0].prefix_length, c.want_prefix) << c.name;
    EXPECT_TRUE(got.name_part_ends) << c.name;
    EXPECT_EQ(got.kind, 0) << c.name;
    EXPECT_EQ(got.status, 99) << c.name << ": success leaves the status variable alone";
  }
}

TEST(Fname1, CodesAndRoutes) {
  struct Case {
    const char* name;
    std::string pattern;
    IoCode want;
    uint16_t want_prefix;
  };
  const Case cases[] = {
      {"no match", "*.XYZ", IoCode::kEndOfFile, 0},
      {"no match in directory", "PICS\\*.BMP", IoCode::kEndOfFile, 5},
      {"path not found", "NODIR\\*.GIF", IoCode::kInvalidPathname, 6},
      {"other drive", "A:*.GIF", IoCode::kInvalidPathname, 2},
  };
  for (const Case& c : cases) {
    TestPc t;
    MakePictures(t);
    // Cleared first, so the later check shows that a failure with the caller's own labels goes to
    // the caller's status variable and not here.
    t.rt->IoStatus = 0;
    const Found got = First(t, 2, c.pattern);
    EXPECT_EQ(got.code, c.want) << c.name << ": have " << static_cast<int>(got.code);
    EXPECT_EQ(got.status, static_cast<int16_t>(c.want)) << c.name;
    EXPECT_EQ(t.rt->IoStatus, 0) << c.name;
    EXPECT_EQ(t.rt->search.blocks[2].prefix_length, c.want_prefix) << c.name;
    EXPECT_EQ(t.rt->search.current_block, 2) << c.name;
  }
}

TEST(Fname1, PatternOverSeventyEightCharactersNeverReachesDos) {
  TestPc t;
  MakePictures(t);
  ASSERT_EQ(First(t, 1, "*.GIF").code, IoCode::kOk);
  // Taken after block 1's search, so that an unchanged address later shows the rejected call set
  // up no transfer area for block 3.
  uint8_t* area = platform::GetTransferArea(*t.pc);
  const std::string pattern(79, '?');
  const Found got = First(t, 3, pattern);
  EXPECT_EQ(got.code, IoCode::kInvalidPathname);
  EXPECT_EQ(got.status, 17);
  EXPECT_EQ(platform::GetTransferArea(*t.pc), area) << "no DOS call: the transfer area stays";
  EXPECT_EQ(t.rt->search.current_block, 3);
  EXPECT_EQ(t.rt->search.blocks[3].pattern[0], 0) << "the pattern is not copied";
  // Block 1's search goes on undisturbed.
  EXPECT_EQ(Next(t, 1).code, IoCode::kEndOfFile);
}

TEST(Fname1, AttributeBooleansAndKinds) {
  struct Case {
    const char* name;
    uint16_t system, hidden, directories;
    // Every match with its kind, in DOS order; the test directory is a subdirectory, so "." and
    // ".." are listed.
    std::string want_names;
  };
  // Only the DOS attribute bit of an argument counts: 0x04 for system, 0x02 for hidden, 0x10 for
  // directories. 0xFFFB, 0xFFFD and 0xFFEF are nonzero but lack just that bit, so they act as
  // false. Asking for directories adds them, as kind 2, to the plain files.
  const Case cases[] = {
      {"all false", 0, 0, 0, "PLAIN.DAT:0 "},
      {"directories true", 0xFFFF, 0, 0xFFFF, ".:2 ..:2 PLAIN.DAT:0 SUBDIR:2 "},
      {"directories as the DOS bit", 0, 0, 0x0010, ".:2 ..:2 PLAIN.DAT:0 SUBDIR:2 "},
      {"only other bits of a Boolean", 0xFFFB, 0xFFFD, 0xFFEF, "PLAIN.DAT:0 "},
  };
  for (const Case& c : cases) {
    TestPc t;
    t.dir.Write("plain.dat", "p");
    t.dir.Write("subdir/inner.dat", "i");
    std::string names;
    Found got = First(t, 0, "*.*", c.system, c.hidden, c.directories);
    while (got.code == IoCode::kOk) {
      names += got.text + ":" + std::to_string(got.kind) + " ";
      got = Next(t, 0);
    }
    // The loop stops at whatever code is not kOk, so this check keeps another failure from passing
    // as the end of the list.
    EXPECT_EQ(got.code, IoCode::kEndOfFile) << c.name;
    EXPECT_EQ(names, c.want_names) << c.name << ": have " << names << ", want " << c.want_names;
  }
}

TEST(Fname1, HiddenEntriesOnlyWhenAsked) {
  TestPc t;
  t.dir.Write(".secret", "s");
  const Found without = First(t, 0, "*.*", 0, 0, 0);
  EXPECT_EQ(without.code, IoCode::kEndOfFile);
  // The directory holds nothing but the dot file, which counts as hidden. Its kind is still 0: the
  // kind does not tell hidden files from plain ones.
  const Found with = First(t, 0, "*.*", 0, 0xFFFF, 0);
  EXPECT_EQ(with.code, IoCode::kOk);
  EXPECT_EQ(with.kind, 0);
}

TEST(Fname1, CriticalFailIsRemovedAgain) {
  TestPc t;
  MakePictures(t);
  const platform::CriticalHandler before = platform::GetCriticalErrorVector(*t.pc);
  First(t, 0, "*.GIF");
  // A path that fails is tried as well as a match, so the comparison below covers both ways out of
  // FNAME1.
  First(t, 0, "NODIR\\*.GIF");
  const platform::CriticalHandler after = platform::GetCriticalErrorVector(*t.pc);
  EXPECT_EQ(after.handler, before.handler);
  EXPECT_EQ(after.context, before.context);
}

TEST(Fname2, ContinuesWithTheBlocksPrefix) {
  TestPc t;
  MakePictures(t);
  EXPECT_EQ(First(t, 0, "PICS\\*.GIF").text, "PICS\\CAT.GIF");
  // Block 5 is block 1; a search there does not disturb block 0's.
  EXPECT_EQ(First(t, 5, "*.GIF", 0, 0, 0, 0).text, "CAT.GIF");
  EXPECT_EQ(t.rt->search.current_block, 1);
  // FNAME2 gets no pattern. The directory in the result comes from block 0, although block 1 was
  // searched in between.
  const Found second = Next(t, 0);
  EXPECT_EQ(second.code, IoCode::kOk);
  EXPECT_EQ(second.text, "PICS\\DOG.GIF");
  EXPECT_TRUE(second.name_part_ends);
  EXPECT_EQ(second.status, 99);
  EXPECT_EQ(t.rt->search.current_block, 0);
  // The path argument belongs to the single call and may differ from the one given to FNAME1.
  EXPECT_EQ(Next(t, 0, 0).code, IoCode::kEndOfFile);
  EXPECT_EQ(Next(t, 1).code, IoCode::kEndOfFile);
}

TEST(Fname2, BlockWithoutSearchHasNoMoreMatches) {
  TestPc t;
  MakePictures(t);
  const Found got = Next(t, 3);
  EXPECT_EQ(got.code, IoCode::kEndOfFile);
  EXPECT_EQ(got.status, -1);
  EXPECT_EQ(t.rt->search.current_block, 3);
}

TEST(Fname2, DefaultLabelsEndTheProgram) {
  TestPc t;
  MakePictures(t);
  std::array<char, 128> result{};
  uint16_t kind = 0;
  const runtime::CountedText pattern = runtime::Counted("CAT.GIF");
  // The pattern names exactly one file, so the FNAME2 call below has to meet the end. This call
  // succeeds and therefore returns even without labels.
  ASSERT_EQ(runtime::FNAME1(*t.rt, 0, result.data(), &kind, pattern, 0, 0, 0, 1), IoCode::kOk);
  // Without labels the end of the search ends the program; 255 is the low byte of the end-of-file
  // code -1.
  EXPECT_EQ(t.RunToExit([&] { runtime::FNAME2(*t.rt, 0, result.data(), &kind, 1); }), 255);
  EXPECT_EQ(t.Stderr(), "FNAME2: End of File encountered\r\n") << torv_test::Visible(t.Stderr());
}

}  // namespace
