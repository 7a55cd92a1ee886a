// 8.3 names, aliases and wildcard patterns, and aliases reaching host files through every call that
// takes a name.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "platform/pc/dos_files.h"
#include "platform/pc/dos_names.h"
#include "platform/pc/dos_search.h"
#include "platform/pc/machine.h"
#include "tests/support/harness.h"

namespace {

using platform::DosError;
using torv_test::TestPc;

TEST(DosNames, Valid83) {
  struct Case {
    const char* name;
    bool want;
  };
  const Case cases[] = {
      {"CAT.GIF", true},  {"cat.gif", true},   {"Cat", true},        {"12345678.123", true},
      {"A~1.B", true},    {"$#&!.()@", true},  {"123456789", false}, {"CAT.GIFS", false},
      {"CAT.", false},    {".GIF", false},     {"A.B.C", false},     {"MY CAT.GIF", false},
      {"A+B.GIF", false}, {"A[1].GIF", false}, {"", false},          {"caf\xc3\xa9", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::IsValid83(c.name), c.want)
        << c.name << ": have " << !c.want << ", want " << c.want;
  }
}

TEST(DosNames, Aliases) {
  struct Case {
    const char* host;
    uint32_t number;
    const char* want;
  };
  const Case cases[] = {
      {"longname.gif", 1, "LONGNA~1.GIF"},
      {"long name.gif", 1, "LONGNA~1.GIF"},
      {"my.holiday.pic.gif", 1, "MYHOLI~1.GIF"},
      {"x.jpeg", 1, "X~1.JPE"},
      {".profile", 1, "PROFIL~1"},
      {".a.b", 2, "A~2.B"},
      {"a+b=c.gif", 1, "A_B_C~1.GIF"},
      {"caf\xc3\xa9.gif", 1, "CAF__~1.GIF"},
      {"longname.gif", 12, "LONGN~12.GIF"},
      {"...", 1, "_~1"},
      {"cat.gif", 3, "CAT~3.GIF"},
  };
  for (const Case& c : cases) {
    const std::string have = platform::MakeAlias(c.host, c.number);
    EXPECT_EQ(have, c.want) << c.host << ": have " << have << ", want " << c.want;
    EXPECT_TRUE(platform::IsValid83(have)) << have;
  }
}

TEST(DosNames, WildcardMatching) {
  struct Case {
    const char* pattern;
    const char* name;
    bool want;
  };
  const Case cases[] = {
      {"*.GIF", "CAT.GIF", true},
      {"*.gif", "CAT.GIF", true},
      {"*.GIF", "CAT", false},
      {"*.GIF", "CAT.GIG", false},
      {"*", "CAT", true},
      {"*", "CAT.GIF", false},  // "*" alone leaves the extension blank
      {"*.*", "CAT", true},
      {"*.*", "CAT.GIF", true},
      {"C?T.GIF", "CAT.GIF", true},
      {"C?T.GIF", "CT.GIF", false},   // "?" inside a part needs a character
      {"CAT?.GIF", "CAT.GIF", true},  // at the end of a part it matches none
      {"CAT?.GIF", "CATS.GIF", true},
      {"CAT?.GIF", "CATSS.GIF", false},
      {"CAT??.GIF", "CAT.GIF", true},
      {"CA*T.GIF", "CAB.GIF", true},  // what follows "*" in its part is ignored
      {"*.G?", "X.G", true},
      {"*.G?", "X.GI", true},
      {"*.G?", "X.GIF", false},
      {"????????.???", "ABCDEFGH.IJK", true},
      {"LONGFILENAME.GIF", "LONGFILE.GIF", true},  // cut to 8.3 as DOS cuts it
      {"CAT.GIFX", "CAT.GIF", true},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {".", ".", true},
      {".", "..", false},
      {"..", "..", true},
      {"*.GIF", ".", false},
  };
  for (const Case& c : cases) {
    platform::FcbName pattern;
    platform::FcbName name;
    ASSERT_TRUE(platform::ToFcbPattern(c.pattern, &pattern)) << c.pattern;
    ASSERT_TRUE(platform::ToFcbPattern(c.name, &name)) << c.name;
    EXPECT_EQ(platform::FcbMatches(pattern, name), c.want)
        << c.pattern << " on " << c.name << ": have " << !c.want << ", want " << c.want;
  }
  // Patterns that can match no DOS name.
  for (const char* bad : {"CAT.GIF.GIF", "", ".GIF", "A|B", "A B.GIF", "A.B.*"}) {
    platform::FcbName pattern;
    EXPECT_FALSE(platform::ToFcbPattern(bad, &pattern)) << bad;
  }
}

// The DOS names of a directory's entries, in DOS order.
std::vector<std::string> DosNamesOf(TestPc& t, const std::string& dir) {
  std::vector<platform::DosDirName> names;
  int error_number = 0;
  EXPECT_TRUE(platform::ListDosNames(*t.pc, dir, &names, &error_number));
  std::vector<std::string> out;
  for (const auto& n : names) out.push_back(n.host_name + "=" + n.dos_name);
  return out;
}

std::string Join(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) out += p + " ";
  return out;
}

TEST(DosNames, DirectoryNamesAndCollisions) {
  TestPc t;
  for (const char* host : {"cat.gif", "CAT.GIF", "Cat.Gif", "longna~1.gif", "longname picture.gif",
                           "readme", "two.dots.gif", "UPPER.TXT"}) {
    t.dir.Write(host, host);
  }
  // Valid 8.3 names first (the first of a case group in host order keeps the name), then
  // aliases, skipping numbers whose name is taken.
  // Sorted by DOS name; of the case group, "CAT.GIF" comes first in host order.
  const std::string have = Join(DosNamesOf(t, t.dir.path()));
  EXPECT_EQ(have,
            "CAT.GIF=CAT.GIF Cat.Gif=CAT~1.GIF cat.gif=CAT~2.GIF longna~1.gif=LONGNA~1.GIF "
            "longname picture.gif=LONGNA~2.GIF readme=README two.dots.gif=TWODOT~1.GIF "
            "UPPER.TXT=UPPER.TXT ")
      << "have " << have;
  // Stable for the run: a new colliding file takes the next number and nothing moves.
  t.dir.Write("cAT.gif", "new");
  const std::string after = Join(DosNamesOf(t, t.dir.path()));
  EXPECT_EQ(after,
            "CAT.GIF=CAT.GIF Cat.Gif=CAT~1.GIF cat.gif=CAT~2.GIF cAT.gif=CAT~3.GIF "
            "longna~1.gif=LONGNA~1.GIF longname picture.gif=LONGNA~2.GIF readme=README "
            "two.dots.gif=TWODOT~1.GIF UPPER.TXT=UPPER.TXT ")
      << "have " << after;
}

// Alike long names take the smallest free number of their stem, as one search from 1 would give
// it, also after a plain name of that stem is given back; and past nine the stem is cut.
TEST(DosNames, AliasNumbersOfAlikeNames) {
  TestPc t;
  t.dir.Write("filenu~2.txt", "plain 8.3 name in the stem's way");
  for (const char* host : {"file number a.txt", "file number b.txt", "file number c.txt"}) {
    t.dir.Write(host, host);
  }
  std::string have = Join(DosNamesOf(t, t.dir.path()));
  EXPECT_EQ(have,
            "file number a.txt=FILENU~1.TXT filenu~2.txt=FILENU~2.TXT "
            "file number b.txt=FILENU~3.TXT file number c.txt=FILENU~4.TXT ")
      << "have " << have;
  // The plain name goes: its number is free for the next alike name.
  ASSERT_EQ(unlink((t.dir.path() + "/filenu~2.txt").c_str()), 0);
  t.dir.Write("file number d.txt", "d");
  t.dir.Write("file number e.txt", "e");
  have = Join(DosNamesOf(t, t.dir.path()));
  EXPECT_EQ(have,
            "file number a.txt=FILENU~1.TXT file number d.txt=FILENU~2.TXT "
            "file number b.txt=FILENU~3.TXT file number c.txt=FILENU~4.TXT "
            "file number e.txt=FILENU~5.TXT ")
      << "have " << have;
  // Twelve alike names in one listing: 1 to 9, then the stem cut to five characters.
  TestPc many;
  for (int i = 0; i < 12; ++i) {
    many.dir.Write("holiday picture " + std::to_string(100 + i) + ".gif", "x");
  }
  const std::vector<std::string> names = DosNamesOf(many, many.dir.path());
  ASSERT_EQ(names.size(), 12u);
  EXPECT_EQ(names[0], "holiday picture 100.gif=HOLIDA~1.GIF");
  EXPECT_EQ(names[8], "holiday picture 108.gif=HOLIDA~9.GIF");
  EXPECT_EQ(names[9], "holiday picture 109.gif=HOLID~10.GIF");
  EXPECT_EQ(names[11], "holiday picture 111.gif=HOLID~12.GIF");
}

// A directory on the current directory's path, named in the canonical name before its
// directory was ever listed, gets the DOS name the listing would give it: its upper-case form
// unless an entry that sorts before it is the same name in another case. The short names are
// told by looking up their few other spellings, the long ones by the listing.
TEST(DosNames, CurrentPathNamesAsTheListingGivesThem) {
  struct Case {
    std::vector<const char*> dirs;
    const char* current;
    const char* want;
  };
  const Case cases[] = {
      {{"Ab", "aB", "ab"}, "ab", "AB~2"},
      {{"Ab", "aB", "ab"}, "aB", "AB~1"},
      {{"Ab", "aB", "ab"}, "Ab", "AB"},
      {{"abc", "abC"}, "abc", "ABC~1"},  // the twin is one spelling tried
      {{"abc", "abC"}, "abC", "ABC"},    // six spellings tried, none there
      {{"abc", "abcd", "ABC.D"}, "abc", "ABC"},
      {{"abcdefgh", "abcdefgH"}, "abcdefgh", "ABCDEF~1"},  // 255 spellings: the listing
      {{"abcdefgh", "abcdefgH"}, "abcdefgH", "ABCDEFGH"},
      {{"a1-b", "A1-b"}, "a1-b", "A1-B~1"},
  };
  for (const Case& c : cases) {
    torv_test::TempDir dir;
    for (const char* d : c.dirs) dir.Write(std::string(d) + "/x", "");
    platform::MachineConfig config;
    config.current_directory = dir.path() + "/" + c.current;
    platform::Machine pc(config);
    char out[platform::kCanonicalNameBytes] = {};
    ASSERT_EQ(platform::CanonicalName(pc, ".", out), DosError::kNone) << c.current;
    const std::string have(out);
    const std::string last = have.substr(have.rfind('\\') + 1);
    EXPECT_EQ(last, c.want) << c.current << ": have " << last << ", want " << c.want;
  }
}

TEST(DosNames, AliasesReachTheHostFileEverywhere) {
  TestPc t;
  t.dir.Write("Holiday Pictures/summer beach.gif", "sand");
  t.dir.Write("cat.gif", "lower");
  t.dir.Write("CAT.GIF", "upper");
  struct Case {
    const char* name;
    const char* want;
  };
  const Case cases[] = {
      {"HOLIDA~1\\SUMMER~1.GIF", "sand"},
      {"holida~1/summer~1.gif", "sand"},
      {"Holiday Pictures\\summer beach.gif", "sand"},  // host names are accepted as well
      {"CAT.GIF", "upper"},
      {"cat.gif", "upper"},  // the DOS name wins over the host name
      {"CAT~1.GIF", "lower"},
  };
  for (const Case& c : cases) {
    uint16_t h = 0;
    ASSERT_EQ(platform::OpenFile(*t.pc, c.name, 0, &h), DosError::kNone) << c.name;
    char buffer[16] = {};
    uint16_t n = 0;
    platform::ReadHandle(*t.pc, h, buffer, sizeof buffer, &n);
    EXPECT_EQ(std::string(buffer, n), c.want) << c.name;
    platform::CloseHandle(*t.pc, h);
    uint16_t attributes = 0xFF;
    EXPECT_EQ(platform::GetAttributes(*t.pc, c.name, &attributes), DosError::kNone) << c.name;
    EXPECT_EQ(attributes, 0) << c.name;
  }
  // Find shows the alias, and the alias deletes the file.
  uint8_t record[platform::kSearchRecordBytes] = {};
  platform::SetTransferArea(*t.pc, record);
  ASSERT_EQ(platform::FindFirst(*t.pc, "HOLIDA~1\\*.GIF", 0), DosError::kNone);
  EXPECT_STREQ(reinterpret_cast<char*>(record + platform::kSearchNameOffset), "SUMMER~1.GIF");
  EXPECT_EQ(platform::DeleteFile(*t.pc, "HOLIDA~1\\SUMMER~1.GIF"), DosError::kNone);
  EXPECT_FALSE(t.dir.Exists("Holiday Pictures/summer beach.gif"));
  EXPECT_EQ(platform::DeleteFile(*t.pc, "CAT~1.GIF"), DosError::kNone);
  EXPECT_FALSE(t.dir.Exists("cat.gif"));
  EXPECT_TRUE(t.dir.Exists("CAT.GIF"));
}

}  // namespace
