// Drive D:, the pictures the host names: their 8.3 names, the listing in the host's order, the
// files reached by those names, and a drive that is read only and has no directories.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/pc/dos_files.h"
#include "platform/pc/dos_names.h"
#include "platform/pc/dos_search.h"
#include "tests/support/harness.h"

namespace {

using platform::DosError;
using torv_test::TempDir;
using torv_test::TestPc;
using torv_test::TestPcOptions;

using Record = uint8_t[platform::kSearchRecordBytes];

TEST(PictureDrive, NamesInTheHostsOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> paths;
    std::string want;  // the DOS names, blank-separated
  };
  const Case cases[] = {
      {"plain names keep their name, .gif in any case",
       {"/p/holiday.gif", "/p/CARD.Gif", "/p/x.GIF"},
       "HOLIDAY.GIF CARD.GIF X.GIF"},
      {"a name without extension gets GIF", {"/p/photo", "/p/README"}, "PHOTO.GIF README.GIF"},
      {"long names, blanks, other extensions and leading dots get aliases",
       {"/p/My Holiday Photo.gif", "/p/a picture.png", "/p/.hidden.gif", "/p/longfilename.gif"},
       "MYHOLI~1.GIF APICTU~1.GIF HIDDEN~1.GIF LONGFI~1.GIF"},
      {"the same name from two folders, and a plain name that looks like an alias",
       {"/a/cat.gif", "/b/cat.gif", "/c/CAT~1.gif", "/d/Cat.GIF"},
       "CAT.GIF CAT~2.GIF CAT~1.GIF CAT~3.GIF"},
  };
  // Eleven long names alike and a plain name that takes one of their numbers: the lowest free
  // numbers, past 9 with a shorter base.
  Case alike{"long names alike", {"/p/LONGNA~3.gif"}, "LONGNA~3.GIF"};
  for (int i = 0; i < 11; ++i) alike.paths.push_back("/p/long name " + std::to_string(i) + ".gif");
  for (const char* alias : {"LONGNA~1", "LONGNA~2", "LONGNA~4", "LONGNA~5", "LONGNA~6", "LONGNA~7",
                            "LONGNA~8", "LONGNA~9", "LONGN~10", "LONGN~11", "LONGN~12"}) {
    alike.want += std::string(" ") + alias + ".GIF";
  }
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.push_back(alike);
  for (const Case& c : all) {
    std::string have;
    for (const platform::PictureFile& p : platform::NamePictureFiles(c.paths)) {
      if (!have.empty()) have += ' ';
      have += p.dos_name;
    }
    EXPECT_EQ(have, c.want) << c.name;
  }
}

// A machine whose drive D: holds three pictures written in folders of their own, one with
// blanks in its name, given out of name order.
struct PictureMachine {
  TempDir pictures;
  std::vector<std::string> paths{
      pictures.Write("zoo/zebra.gif", "GIF89a zebra"),
      pictures.Write("my photos/A Long Holiday Name.GIF", "GIF87a holiday"),
      pictures.Write("zoo/ant.gif", "GIF89a ant"),
  };
  TestPc t{[this] {
    TestPcOptions options;
    options.picture_files = paths;
    return options;
  }()};
};

std::string Walk(TestPc& t, const char* pattern) {
  Record record = {};
  platform::SetTransferArea(*t.pc, record);
  std::string out;
  DosError e = platform::FindFirst(*t.pc, pattern, 0);
  while (e == DosError::kNone) {
    out += reinterpret_cast<const char*>(record + platform::kSearchNameOffset);
    out += record[platform::kSearchAttributeOffset] == platform::attribute::kReadOnly ? " " : "? ";
    e = platform::FindNext(*t.pc);
  }
  return out + "!" + std::to_string(static_cast<int>(e));
}

TEST(PictureDrive, ListsThePicturesInTheHostsOrder) {
  PictureMachine m;
  m.t.dir.Write("local.gif", "GIF89a");
  struct Case {
    const char* pattern;
    const char* want;  // each name read only, then the error that ended the search
  };
  const Case cases[] = {
      {"D:*.GIF", "ZEBRA.GIF ALONGH~1.GIF ANT.GIF !18"},
      {"d:\\*.*", "ZEBRA.GIF ALONGH~1.GIF ANT.GIF !18"},
      {"D:A*.GIF", "ALONGH~1.GIF ANT.GIF !18"},
      {"D:.\\..\\ANT.GIF", "ANT.GIF !18"},
      {"D:*.TXT", "!18"},
      {"D:ZOO\\*.GIF", "!3"},
      {"E:*.GIF", "!15"},
      {"*.GIF", "LOCAL.GIF? !18"},  // drive C: as before (a file of its own is not read only)
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Walk(m.t, c.pattern), c.want) << c.pattern;
  }
}

TEST(PictureDrive, OpensThePicturesByTheirNamesAndNothingElse) {
  PictureMachine m;
  platform::Machine& pc = *m.t.pc;
  struct Case {
    const char* name;
    DosError want;
    const char* want_bytes;  // the file's first bytes when it opens
  };
  const Case cases[] = {
      {"D:ANT.GIF", DosError::kNone, "GIF89a ant"},
      {"d:\\alongh~1.gif", DosError::kNone, "GIF87a holiday"},
      {"D:ZEBRA.GIFX", DosError::kNone, "GIF89a zebra"},  // the extension cut to three, as DOS does
      {"D:zebra", DosError::kFileNotFound, ""},
      {"D:A Long Holiday Name.GIF", DosError::kFileNotFound, ""},  // host names are not DOS names
      {"D:ZOO\\ANT.GIF", DosError::kPathNotFound, ""},
      {"D:", DosError::kAccessDenied, ""},
  };
  for (const Case& c : cases) {
    uint16_t handle = 0;
    EXPECT_EQ(platform::OpenFile(pc, c.name, platform::access_mode::kRead, &handle), c.want)
        << c.name;
    if (c.want != DosError::kNone) continue;
    char bytes[32] = {};
    uint16_t read = 0;
    ASSERT_EQ(platform::ReadHandle(pc, handle, bytes, sizeof bytes - 1, &read), DosError::kNone);
    EXPECT_STREQ(bytes, c.want_bytes) << c.name;
    uint16_t info = 0;
    platform::GetDeviceInfo(pc, handle, &info);
    EXPECT_EQ(info & platform::device_info::kDriveMask, 3) << c.name << ": drive D:";
    platform::CloseHandle(pc, handle);
  }
  // The window's title shows a picture of D: by its host name.
  uint16_t handle = 0;
  ASSERT_EQ(platform::OpenFile(pc, "D:ALONGH~1.GIF", platform::access_mode::kRead, &handle),
            DosError::kNone);
  EXPECT_EQ(pc.files.last_picture_name, "A Long Holiday Name.GIF");
  platform::CloseHandle(pc, handle);

  char canonical[platform::kCanonicalNameBytes];
  ASSERT_EQ(platform::CanonicalName(pc, "d:ant.gif", canonical), DosError::kNone);
  EXPECT_STREQ(canonical, "D:\\ANT.GIF");
  ASSERT_EQ(platform::CanonicalName(pc, "D:\\", canonical), DosError::kNone);
  EXPECT_STREQ(canonical, "D:\\");
  uint16_t attributes = 0;
  ASSERT_EQ(platform::GetAttributes(pc, "D:ANT.GIF", &attributes), DosError::kNone);
  EXPECT_EQ(attributes, platform::attribute::kReadOnly);
}

TEST(PictureDrive, IsReadOnly) {
  PictureMachine m;
  platform::Machine& pc = *m.t.pc;
  uint16_t handle = 0;
  EXPECT_EQ(platform::OpenFile(pc, "D:ANT.GIF", platform::access_mode::kReadWrite, &handle),
            DosError::kAccessDenied);
  EXPECT_EQ(platform::OpenFile(pc, "D:ANT.GIF", platform::access_mode::kWrite, &handle),
            DosError::kAccessDenied);
  EXPECT_EQ(platform::CreateFile(pc, "D:ANT.GIF", 0, &handle), DosError::kAccessDenied);
  EXPECT_EQ(platform::CreateFile(pc, "D:NEW.TXT", 0, &handle), DosError::kAccessDenied);
  EXPECT_EQ(platform::CreateNewFile(pc, "D:NEW.TXT", 0, &handle), DosError::kAccessDenied);
  char temp[80] = "D:\\";
  EXPECT_EQ(platform::CreateTempFile(pc, temp, 0, &handle), DosError::kAccessDenied);
  EXPECT_EQ(platform::DeleteFile(pc, "D:ANT.GIF"), DosError::kAccessDenied);
  EXPECT_EQ(platform::DeleteFile(pc, "D:NOPE.GIF"), DosError::kFileNotFound);
  EXPECT_EQ(platform::SetAttributes(pc, "D:ANT.GIF", 0), DosError::kAccessDenied);
  // The host files are as they were, and nothing was made beside them.
  EXPECT_EQ(m.pictures.Read("zoo/ant.gif"), "GIF89a ant");
  EXPECT_FALSE(m.pictures.Exists("zoo/new.txt"));
  EXPECT_FALSE(m.t.dir.Exists("new.txt"));
}

TEST(PictureDrive, NoPicturesNoDrive) {
  TestPc t;
  uint16_t handle = 0;
  EXPECT_EQ(platform::OpenFile(*t.pc, "D:ANT.GIF", platform::access_mode::kRead, &handle),
            DosError::kInvalidDrive);
  EXPECT_EQ(Walk(t, "D:*.GIF"), "!15");
}

}  // namespace
