// DOS file services over the host: names reaching files, handles, reads, writes, seeks, attributes,
// device information, identities, canonical names and critical errors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <string>

#include "platform/pc/dos_files.h"
#include "platform/pc/dos_vectors.h"
#include "platform/pc/machine.h"
#include "tests/support/harness.h"

namespace {

using platform::DosError;
using platform::Machine;
using torv_test::TestPc;

// Runs the DOS calls against a host directory and checks both sides: error codes, handles and
// positions as a DOS program sees them, and names and contents as the host has them. Tests put
// host files in place through t.dir, reach them by DOS names, and often compare the result through
// t.dir again. Calls return an error and store their result through a pointer, so a handle or
// count means something only after kNone. Rows of a table share one machine in many tests, so they
// close what they open. ReadAll, Code and Canonical turn results into values that are easy to
// compare and print.
std::string ReadAll(Machine& pc, uint16_t handle) {
  std::string out;
  std::array<char, 7> chunk{};  // an awkward size: reads end in the middle of the data
  for (;;) {
    uint16_t got = 0;
    // An error ends the loop just like the end of the data, so a test that has to tell them apart
    // calls ReadHandle itself. On a pipe, 0 bytes may also mean that nothing is waiting yet.
    if (platform::ReadHandle(pc, handle, chunk.data(), chunk.size(), &got) != DosError::kNone ||
        got == 0) {
      return out;
    }
    // Only the bytes just read count, since the chunk still holds older ones behind them. Eleven
    // bytes arrive as 7, then 4, then 0, which ends the loop.
    out.append(chunk.data(), got);
  }
}

int Code(DosError e) {
  return static_cast<int>(e);
}

// Gives the canonical name, or an empty string on an error; pass error to learn which one. The
// buffer is turned into a string only on success, so it need not hold a terminated name after a
// failure.
std::string Canonical(Machine& pc, const char* name, DosError* error = nullptr) {
  char out[platform::kCanonicalNameBytes];
  const DosError e = platform::CanonicalName(pc, name, out);
  if (error != nullptr) *error = e;
  return e == DosError::kNone ? std::string(out) : std::string();
}

TEST(DosFiles, NamesReachTheHostFile) {
  TestPc t;
  t.dir.Write("cat.gif", "meow");
  t.dir.Write("Sub/dog.gif", "woof");
  t.dir.Write("longfile.txt", "cut");
  t.dir.Write("pictures/p.gif", "pic");
  // The directory's own canonical name, starting with "C:\". Rows below cut it: substr(2) leaves a
  // path from the root without a drive, and substr(3) also drops the backslash so that the row can
  // put its own root in front.
  const std::string here = Canonical(*t.pc, ".");
  struct Case {
    std::string name;
    const char* want;
  };
  // Parts are cut to 8 and 3 characters before the host is searched: LongFileName.TXT becomes
  // LONGFILE.TXT and finds longfile.txt, and PICTURESQUE becomes PICTURES. Case does not matter,
  // and both slashes separate parts.
  const Case cases[] = {
      {"cat.gif", "meow"},
      {"CAT.GIFX", "meow"},  // over-long parts are cut as DOS cuts them
      {"LongFileName.TXT", "cut"},
      {"PICTURESQUE\\P.GIF", "pic"},
      {"CAT.GIF", "meow"},
      {"Cat.Gif", "meow"},
      {"C:CAT.GIF", "meow"},
      {"c:cat.gif", "meow"},
      {".\\CAT.GIF", "meow"},
      {"SUB\\DOG.GIF", "woof"},
      {"sub/dog.gif", "woof"},
      {"SUB\\..\\CAT.GIF", "meow"},
      {"SUB\\.\\..\\SUB\\DOG.GIF", "woof"},
      {here + "\\CAT.GIF", "meow"},
      {here.substr(2) + "\\SUB\\DOG.GIF", "woof"},
      {"\\..\\..\\" + here.substr(3) + "\\CAT.GIF", "meow"},  // ".." stops at the root
  };
  for (const Case& c : cases) {
    uint16_t handle = 0;
    const DosError e =
        platform::OpenFile(*t.pc, c.name.c_str(), platform::access_mode::kRead, &handle);
    // Stops the test on an error, because the handle would name no open file for the reads below.
    ASSERT_EQ(e, DosError::kNone) << c.name << ": have error " << Code(e);
    EXPECT_EQ(ReadAll(*t.pc, handle), c.want) << c.name;
    // Needed for more than the check: there are 16 rows but only 15 free handles, so without
    // closing, the last row would run out of them.
    EXPECT_EQ(platform::CloseHandle(*t.pc, handle), DosError::kNone) << c.name;
  }
}

TEST(DosFiles, OpenErrors) {
  TestPc t;
  t.dir.Write("cat.gif", "meow");
  t.dir.Write("sub/x.gif", "x");
  struct Case {
    const char* name;
    uint8_t access;
    DosError want;
  };
  // Which error comes back depends on the part that fails. A directory part that is missing, is a
  // file or holds a wildcard gives path not found; a missing or wildcard last part gives file not
  // found; a directory as the last part gives access denied. Access codes run from 0 to 2 in the
  // low bits, so 3 is refused while 0x42 opens for reading and writing.
  const Case cases[] = {
      {"D:CAT.GIF", 0, DosError::kInvalidDrive},
      {"a:\\CAT.GIF", 0, DosError::kInvalidDrive},
      {"NOPE\\CAT.GIF", 0, DosError::kPathNotFound},
      {"CAT.GIF\\X.GIF", 0, DosError::kPathNotFound},
      {"S*\\X.GIF", 0, DosError::kPathNotFound},
      {"NOPE.GIF", 0, DosError::kFileNotFound},
      {"CAT.GI", 0, DosError::kFileNotFound},
      {"C?T.GIF", 0, DosError::kFileNotFound},
      {"SUB", 0, DosError::kAccessDenied},
      {"SUB\\", 0, DosError::kAccessDenied},
      {"CAT.GIF", 3, DosError::kInvalidAccessCode},
      {"CAT.GIF", 0x40 | 2, DosError::kNone},  // sharing bits are accepted
  };
  for (const Case& c : cases) {
    uint16_t handle = 99;
    const DosError e = platform::OpenFile(*t.pc, c.name, c.access, &handle);
    EXPECT_EQ(e, c.want) << c.name << ": have " << Code(e) << ", want " << Code(c.want);
    if (e == DosError::kNone) platform::CloseHandle(*t.pc, handle);
  }
}

TEST(DosFiles, HandlesTakeTheLowestFreeNumberUpToNineteen) {
  TestPc t;
  t.dir.Write("a.txt", "a");
  uint16_t handle = 0;
  // Handles 0 to 4 are the standard ones, open from the start, so the first file gets 5.
  for (uint16_t want = 5; want < platform::kDosHandles; ++want) {
    ASSERT_EQ(platform::OpenFile(*t.pc, "A.TXT", 0, &handle), DosError::kNone) << want;
    EXPECT_EQ(handle, want);
  }
  EXPECT_EQ(platform::OpenFile(*t.pc, "A.TXT", 0, &handle), DosError::kTooManyOpenFiles);
  // With no handle free, create has to fail before it touches the host; otherwise it would leave
  // an empty file behind.
  EXPECT_EQ(platform::CreateFile(*t.pc, "B.TXT", 0, &handle), DosError::kTooManyOpenFiles);
  EXPECT_FALSE(t.dir.Exists("b.txt"));
  // Frees a number in the middle of the full table, so the next open shows that the gap is filled
  // again. The second close shows that a freed handle is no longer valid.
  EXPECT_EQ(platform::CloseHandle(*t.pc, 7), DosError::kNone);
  EXPECT_EQ(platform::CloseHandle(*t.pc, 7), DosError::kInvalidHandle);
  ASSERT_EQ(platform::OpenFile(*t.pc, "A.TXT", 0, &handle), DosError::kNone);
  EXPECT_EQ(handle, 7);
  // 20 is the first number past the table, and has to be refused by close, read and write alike.
  EXPECT_EQ(platform::CloseHandle(*t.pc, 20), DosError::kInvalidHandle);
  uint16_t n = 0;
  char byte = 0;
  EXPECT_EQ(platform::ReadHandle(*t.pc, 20, &byte, 1, &n), DosError::kInvalidHandle);
  EXPECT_EQ(platform::WriteHandle(*t.pc, 20, &byte, 1, &n), DosError::kInvalidHandle);
}

TEST(DosFiles, ReadWriteSeekAndCut) {
  TestPc t;
  uint16_t h = 0;
  ASSERT_EQ(platform::CreateFile(*t.pc, "DATA.BIN", 0, &h), DosError::kNone);
  uint16_t n = 0;
  ASSERT_EQ(platform::WriteHandle(*t.pc, h, "hello world", 11, &n), DosError::kNone);
  EXPECT_EQ(n, 11);
  struct Case {
    const char* name;
    platform::SeekOrigin origin;
    int32_t offset;
    uint32_t want_position;
    const char* want_read;  // the rest of the file from there
  };
  // The rows share one handle, and ReadAll leaves its pointer at the end of the file, so each row
  // seeks from the start or the end and never from the current position. Seeking past the end is
  // no error; a read there gives 0 bytes.
  const Case cases[] = {
      {"start 0", platform::SeekOrigin::kStart, 0, 0, "hello world"},
      {"start 6", platform::SeekOrigin::kStart, 6, 6, "world"},
      {"end -5", platform::SeekOrigin::kEnd, -5, 6, "world"},
      {"end 0", platform::SeekOrigin::kEnd, 0, 11, ""},
      {"beyond end", platform::SeekOrigin::kStart, 20, 20, ""},
  };
  for (const Case& c : cases) {
    uint32_t at = 0;
    ASSERT_EQ(platform::SeekHandle(*t.pc, h, c.origin, c.offset, &at), DosError::kNone) << c.name;
    EXPECT_EQ(at, c.want_position) << c.name;
    EXPECT_EQ(ReadAll(*t.pc, h), c.want_read) << c.name;
  }
  uint32_t at = 0;
  // Sets a known position for the relative seek: 8 - 3 = 5.
  platform::SeekHandle(*t.pc, h, platform::SeekOrigin::kStart, 8, &at);
  platform::SeekHandle(*t.pc, h, platform::SeekOrigin::kCurrent, -3, &at);
  EXPECT_EQ(at, 5u);
  // A write of 0 bytes cuts the file at the pointer...
  ASSERT_EQ(platform::WriteHandle(*t.pc, h, nullptr, 0, &n), DosError::kNone);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(t.dir.Read("data.bin"), "hello");
  // ... or extends it with zero bytes.
  platform::SeekHandle(*t.pc, h, platform::SeekOrigin::kStart, 8, &at);
  // The file has 5 bytes and the pointer is at 8, so three zero bytes fill the gap.
  ASSERT_EQ(platform::WriteHandle(*t.pc, h, nullptr, 0, &n), DosError::kNone);
  // The length is given because the text holds zero bytes, at which a plain C string would end.
  EXPECT_EQ(t.dir.Read("data.bin"), std::string("hello\0\0\0", 8));
  // Moving before the start wraps the 32-bit pointer, as DOS's does.
  ASSERT_EQ(platform::SeekHandle(*t.pc, h, platform::SeekOrigin::kCurrent, -9, &at),
            DosError::kNone);
  // The write of 0 bytes left the pointer at 8, and 8 - 9 = -1 is 0xFFFFFFFF as an unsigned 32-bit
  // number.
  EXPECT_EQ(at, 0xFFFFFFFFu);
  EXPECT_EQ(platform::CloseHandle(*t.pc, h), DosError::kNone);
}

TEST(DosFiles, CreateCreateNewAndTemporary) {
  TestPc t;
  t.dir.Write("old.txt", "old contents");
  // The file is there for its directory: rows and temporary files below need an existing TMP.
  t.dir.Write("tmp/keep", "");
  uint16_t h = 0;
  uint16_t n = 0;
  // Create empties an existing file, reached by any case.
  ASSERT_EQ(platform::CreateFile(*t.pc, "Old.Txt", 0, &h), DosError::kNone);
  platform::WriteHandle(*t.pc, h, "new", 3, &n);
  platform::CloseHandle(*t.pc, h);
  EXPECT_EQ(t.dir.Read("old.txt"), "new");
  // The file keeps the name the host had; no second file appears under the upper-case name.
  EXPECT_FALSE(t.dir.Exists("OLD.TXT"));
  // A new file is made with the lower-case form of its 8.3 name; over-long parts are cut as DOS
  // cuts them.
  ASSERT_EQ(platform::CreateFile(*t.pc, "NEWFILE.TXT", 0, &h), DosError::kNone);
  platform::CloseHandle(*t.pc, h);
  EXPECT_TRUE(t.dir.Exists("newfile.txt"));
  ASSERT_EQ(platform::CreateFile(*t.pc, "VERYLONGNAME.TEXT", 0, &h), DosError::kNone);
  platform::CloseHandle(*t.pc, h);
  EXPECT_TRUE(t.dir.Exists("verylong.tex"));
  struct Case {
    const char* name;
    bool create_new;
    DosError want;
  };
  // An existing directory is refused both ways but with different errors: create-new says that the
  // name exists, create that access is denied. A name with two dots or a wildcard gives path not
  // found. Order matters for old.txt: the last row empties it, so its contents cannot be checked
  // after the loop.
  const Case cases[] = {
      {"OLD.TXT", true, DosError::kFileExists},
      {"old.txt", true, DosError::kFileExists},
      {"TMP", true, DosError::kFileExists},
      {"TMP", false, DosError::kAccessDenied},
      {"A.B.C", false, DosError::kPathNotFound},
      {"*.TXT", false, DosError::kPathNotFound},
      {"NOPE\\A.TXT", false, DosError::kPathNotFound},
      {"E:A.TXT", true, DosError::kInvalidDrive},
      {"FRESH.TXT", true, DosError::kNone},
      {"OLD.TXTX", true, DosError::kFileExists},  // the cut name is the file that exists
      {"OLD.TXTX", false, DosError::kNone},
  };
  for (const Case& c : cases) {
    const DosError e = c.create_new ? platform::CreateNewFile(*t.pc, c.name, 0, &h)
                                    : platform::CreateFile(*t.pc, c.name, 0, &h);
    EXPECT_EQ(e, c.want) << c.name << ": have " << Code(e) << ", want " << Code(c.want);
    if (e == DosError::kNone) platform::CloseHandle(*t.pc, h);
  }
  // Temporary files: a unique name appended to the directory's path.
  for (const char* dir : {"", "TMP\\", "C:\\"}) {
    // The call appends the name in the caller's buffer, which needs room for the path, 8 more
    // characters and the final zero. The copies are separate because each call changes its own.
    char path1[80];
    char path2[80];
    std::strcpy(path1, dir);
    std::strcpy(path2, dir);
    uint16_t h1 = 0;
    uint16_t h2 = 0;
    if (std::strcmp(dir, "C:\\") == 0 && access("/", W_OK) != 0) continue;
    ASSERT_EQ(platform::CreateTempFile(*t.pc, path1, 0, &h1), DosError::kNone) << dir;
    ASSERT_EQ(platform::CreateTempFile(*t.pc, path2, 0, &h2), DosError::kNone) << dir;
    EXPECT_EQ(std::strlen(path1), std::strlen(dir) + 8) << path1;
    // The first file still exists and is open when the second is made, so the names have to
    // differ.
    EXPECT_STRNE(path1, path2);
    platform::WriteHandle(*t.pc, h1, "temp", 4, &n);
    platform::CloseHandle(*t.pc, h1);
    platform::CloseHandle(*t.pc, h2);
    uint16_t again = 0;
    // The path filled in by the call has to work as a DOS name as it stands, here for open and
    // below for delete.
    ASSERT_EQ(platform::OpenFile(*t.pc, path1, 0, &again), DosError::kNone) << path1;
    EXPECT_EQ(ReadAll(*t.pc, again), "temp") << path1;
    platform::CloseHandle(*t.pc, again);
    // Deleting matters most for C:\, where the files lie outside the test's own directory.
    EXPECT_EQ(platform::DeleteFile(*t.pc, path1), DosError::kNone) << path1;
    EXPECT_EQ(platform::DeleteFile(*t.pc, path2), DosError::kNone) << path2;
  }
  // The directory exists, but without a closing backslash the path is refused.
  char bad[80] = "TMP";
  EXPECT_EQ(platform::CreateTempFile(*t.pc, bad, 0, &h), DosError::kPathNotFound);
  char missing[80] = "NOPE\\";
  EXPECT_EQ(platform::CreateTempFile(*t.pc, missing, 0, &h), DosError::kPathNotFound);
  // A failed call must leave the caller's path as it was, with no name appended.
  EXPECT_STREQ(missing, "NOPE\\");
}

TEST(DosFiles, AttributesDeleteAndReadOnly) {
  TestPc t;
  t.dir.Write("plain.txt", "p");
  const std::string locked = t.dir.Write("locked.txt", "l");
  chmod(locked.c_str(), 0444);
  t.dir.Write(".hidden", "h");
  t.dir.Write("sub/.hdir/x", "x");
  struct Case {
    const char* name;
    DosError want_error;
    uint16_t want_attributes;
  };
  // Hidden comes from a leading dot in the host's name. Such a name does not fit 8.3, so it gets a
  // short one: .hidden is HIDDEN~1. Both forms find the file. Attributes combine, as for .hdir,
  // which is a directory and hidden.
  const Case cases[] = {
      {"PLAIN.TXT", DosError::kNone, 0},
      {"LOCKED.TXT", DosError::kNone, platform::attribute::kReadOnly},
      {"HIDDEN~1", DosError::kNone, platform::attribute::kHidden},
      {".hidden", DosError::kNone, platform::attribute::kHidden},
      {"SUB", DosError::kNone, platform::attribute::kDirectory},
      {"SUB\\HDIR~1", DosError::kNone,
       platform::attribute::kDirectory | platform::attribute::kHidden},
      {"C:\\", DosError::kNone, platform::attribute::kDirectory},
      {"NOPE.TXT", DosError::kFileNotFound, 0},
      {"NOPE\\X", DosError::kPathNotFound, 0},
      {"B:X", DosError::kInvalidDrive, 0},
  };
  for (const Case& c : cases) {
    // Starts with a value that no row expects, so a call that reports success without storing
    // attributes is caught.
    uint16_t attributes = 0xFFFF;
    const DosError e = platform::GetAttributes(*t.pc, c.name, &attributes);
    EXPECT_EQ(e, c.want_error) << c.name << ": have " << Code(e) << ", want " << Code(c.want_error);
    if (e == DosError::kNone) {
      EXPECT_EQ(attributes, c.want_attributes)
          << c.name << ": have " << attributes << ", want " << c.want_attributes;
    }
  }
  uint16_t h = 0;
  // Each way to change a read-only file is refused: opening for writing, opening for both,
  // creating over it and deleting it. Reading still works.
  EXPECT_EQ(platform::OpenFile(*t.pc, "LOCKED.TXT", platform::access_mode::kWrite, &h),
            DosError::kAccessDenied);
  EXPECT_EQ(platform::OpenFile(*t.pc, "LOCKED.TXT", platform::access_mode::kReadWrite, &h),
            DosError::kAccessDenied);
  EXPECT_EQ(platform::CreateFile(*t.pc, "LOCKED.TXT", 0, &h), DosError::kAccessDenied);
  EXPECT_EQ(platform::DeleteFile(*t.pc, "LOCKED.TXT"), DosError::kAccessDenied);
  ASSERT_EQ(platform::OpenFile(*t.pc, "LOCKED.TXT", platform::access_mode::kRead, &h),
            DosError::kNone);
  platform::CloseHandle(*t.pc, h);
  // Read-only comes and goes with the host's write permission.
  ASSERT_EQ(platform::SetAttributes(*t.pc, "LOCKED.TXT", 0), DosError::kNone);
  uint16_t attributes = 0;
  platform::GetAttributes(*t.pc, "LOCKED.TXT", &attributes);
  EXPECT_EQ(attributes, 0);
  ASSERT_EQ(platform::SetAttributes(*t.pc, "PLAIN.TXT", platform::attribute::kReadOnly),
            DosError::kNone);
  platform::GetAttributes(*t.pc, "PLAIN.TXT", &attributes);
  EXPECT_EQ(attributes, platform::attribute::kReadOnly);
  // The directory attribute cannot be given to a file.
  EXPECT_EQ(platform::SetAttributes(*t.pc, "PLAIN.TXT", platform::attribute::kDirectory),
            DosError::kAccessDenied);
  // Delete.
  EXPECT_EQ(platform::DeleteFile(*t.pc, "LOCKED.TXT"), DosError::kNone);
  // The same delete was refused while the file was read-only; clearing its attributes above is
  // what lets it through, so the order of these steps matters.
  EXPECT_FALSE(t.dir.Exists("locked.txt"));
  EXPECT_EQ(platform::DeleteFile(*t.pc, "LOCKED.TXT"), DosError::kFileNotFound);
  EXPECT_EQ(platform::DeleteFile(*t.pc, "SUB"), DosError::kAccessDenied);
  // Delete does not expand wildcards. The pattern is simply a name that is not found, and
  // plain.txt has to be there afterwards.
  EXPECT_EQ(platform::DeleteFile(*t.pc, "*.TXT"), DosError::kFileNotFound);
  EXPECT_EQ(platform::DeleteFile(*t.pc, "NOPE\\A"), DosError::kPathNotFound);
  EXPECT_TRUE(t.dir.Exists("plain.txt"));
}

TEST(DosFiles, DeviceInformation) {
  TestPc t;
  t.dir.Write("file.txt", "f");
  t.dir.Write("sub/x", "");
  uint16_t h = 0;
  uint16_t info = 0;
  // A file: drive C: (2), bit 6 until it is written.
  ASSERT_EQ(platform::OpenFile(*t.pc, "FILE.TXT", 2, &h), DosError::kNone);
  platform::GetDeviceInfo(*t.pc, h, &info);
  // 0x40 | 2: not written yet, on the third drive counting from 0.
  EXPECT_EQ(info, 0x42);
  uint16_t n = 0;
  platform::WriteHandle(*t.pc, h, "x", 1, &n);
  platform::GetDeviceInfo(*t.pc, h, &info);
  EXPECT_EQ(info, 0x02);
  // The raw bit belongs to devices, so setting it on a file is an invalid function.
  EXPECT_EQ(platform::SetDeviceInfo(*t.pc, h, 0x20), DosError::kInvalidFunction);
  platform::CloseHandle(*t.pc, h);
  struct Case {
    const char* name;
    uint16_t want;
  };
  const Case cases[] = {
      {"C:\\DEV\\NULL", 0x84}, {"NUL", 0x84}, {"NUL.GIF", 0x84}, {"SUB\\..\\nul", 0x84}};
  // NUL is recognised in either case, with an extension and behind a directory, though no host
  // file of that name exists here. Its word is 0x84: bit 7 for a device and bit 2 for NUL. Reads
  // give nothing at once, and writes take the full count and drop it.
  for (const Case& c : cases) {
    ASSERT_EQ(platform::OpenFile(*t.pc, c.name, 2, &h), DosError::kNone) << c.name;
    platform::GetDeviceInfo(*t.pc, h, &info);
    EXPECT_EQ(info, c.want) << c.name << ": have " << info << ", want " << c.want;
    char byte = 0;
    EXPECT_EQ(platform::ReadHandle(*t.pc, h, &byte, 1, &n), DosError::kNone);
    EXPECT_EQ(n, 0) << c.name;
    EXPECT_EQ(platform::WriteHandle(*t.pc, h, "abc", 3, &n), DosError::kNone);
    EXPECT_EQ(n, 3) << c.name;
    platform::CloseHandle(*t.pc, h);
  }
  // Standard handles: input /dev/null, output and error are files here; AUX and PRN are NUL.
  const uint16_t want_standard[5] = {0x84, 0x42, 0x42, 0x84, 0x84};
  for (uint16_t handle = 0; handle < 5; ++handle) {
    // Output and error show 0x42 because nothing has been written to them yet.
    platform::GetDeviceInfo(*t.pc, handle, &info);
    EXPECT_EQ(info, want_standard[handle]) << "handle " << handle;
  }
  // Set-device-information changes only the raw bit of a device.
  ASSERT_EQ(platform::SetDeviceInfo(*t.pc, 3, 0xFF), DosError::kNone);
  platform::GetDeviceInfo(*t.pc, 3, &info);
  // Asking for 0xFF adds just 0x20 to 0x84, which makes 0xA4; the other bits asked for are
  // ignored. Asking for 0 below takes away that bit and leaves 0x84.
  EXPECT_EQ(info, 0xA4);
  platform::SetDeviceInfo(*t.pc, 3, 0x00);
  platform::GetDeviceInfo(*t.pc, 3, &info);
  EXPECT_EQ(info, 0x84);
  // Handle 12 is within the table but not open.
  EXPECT_EQ(platform::SetDeviceInfo(*t.pc, 12, 0x20), DosError::kInvalidHandle);
}

TEST(DosFiles, PipesAreDevicesThatNeverBlock) {
  struct Case {
    const char* name;
    torv_test::StdinKind kind;
    const char* bytes;
  };
  // An open pipe keeps its writing end, so more may come later; an ended pipe has none. An empty
  // open pipe is the case where a plain host read would wait.
  const Case cases[] = {
      {"open pipe, empty", torv_test::StdinKind::kOpenPipe, ""},
      {"open pipe, some bytes", torv_test::StdinKind::kOpenPipe, "abcdefghij"},
      {"ended pipe", torv_test::StdinKind::kPipe, "xyz"},
  };
  for (const Case& c : cases) {
    torv_test::TestPcOptions options;
    options.stdin_kind = c.kind;
    options.stdin_bytes = c.bytes;
    TestPc t(options);
    uint16_t info = 0;
    platform::GetDeviceInfo(*t.pc, 0, &info);
    // The device bit alone: a pipe is neither the console nor NUL.
    EXPECT_EQ(info, 0x80) << c.name;
    EXPECT_EQ(ReadAll(*t.pc, 0), c.bytes) << c.name;
    char byte = 0;
    // Starts away from 0, so the check below proves that the call stored the count.
    uint16_t n = 9;
    EXPECT_EQ(platform::ReadHandle(*t.pc, 0, &byte, 1, &n), DosError::kNone) << c.name;
    EXPECT_EQ(n, 0) << c.name;
    // Rows with a writer go on: having read 0 bytes must not mark the pipe as ended, so a byte
    // sent later still arrives.
    if (t.stdin_writer() >= 0) {
      ASSERT_EQ(write(t.stdin_writer(), "Q", 1), 1);
      EXPECT_EQ(ReadAll(*t.pc, 0), "Q") << c.name;
    }
    // Seeking a device is no error and leaves the position 0.
    uint32_t at = 7;
    EXPECT_EQ(platform::SeekHandle(*t.pc, 0, platform::SeekOrigin::kEnd, 0, &at), DosError::kNone);
    EXPECT_EQ(at, 0u) << c.name;
  }
}

// What the critical-error handler was told, and the answer it is to give. The count covers the
// calls since the last reset, while ah and code hold those of the latest call.
struct CriticalLog {
  int calls = 0;
  uint8_t ah = 0;
  uint8_t code = 0;
  platform::CriticalAnswer answer = platform::CriticalAnswer::kFail;
};

// The handler the test installs. The context is the log given along with it, so the test reads the
// calls from there and changes the answer there, without installing the handler again.
platform::CriticalAnswer LogCritical(void* context, uint8_t ah, uint8_t code) {
  auto* log = static_cast<CriticalLog*>(context);
  ++log->calls;
  log->ah = ah;
  log->code = code;
  return log->answer;
}

TEST(DosFiles, FifoByNameNeverHangs) {
  TestPc t;
  const std::string fifo = t.dir.path() + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  CriticalLog log;
  // The handler keeps the log's address, so the log has to live as long as critical errors can
  // occur.
  platform::SetCriticalErrorVector(*t.pc, platform::CriticalHandler{&LogCritical, &log});
  uint16_t writer = 0;
  // No reader yet: the device is not ready, which goes to the critical-error handler.
  EXPECT_EQ(platform::OpenFile(*t.pc, "PIPE", platform::access_mode::kWrite, &writer),
            DosError::kGeneralFailure);
  EXPECT_EQ(log.calls, 1);
  EXPECT_EQ(log.code, 0x02);
  EXPECT_EQ(log.ah & 0x81, 0x81);  // a character device, writing
  uint16_t reader = 0;
  // A reader can open the pipe before there is a writer; a plain blocking open on the host would
  // wait here. Its first read gives 0 bytes for the same reason.
  ASSERT_EQ(platform::OpenFile(*t.pc, "PIPE", platform::access_mode::kRead, &reader),
            DosError::kNone);
  uint16_t info = 0;
  platform::GetDeviceInfo(*t.pc, reader, &info);
  EXPECT_EQ(info, 0x80);
  char byte = 0;
  uint16_t n = 9;
  EXPECT_EQ(platform::ReadHandle(*t.pc, reader, &byte, 1, &n), DosError::kNone);
  EXPECT_EQ(n, 0);
  // The same open that failed above now succeeds, because the pipe has a reader.
  ASSERT_EQ(platform::OpenFile(*t.pc, "PIPE", platform::access_mode::kWrite, &writer),
            DosError::kNone);
  ASSERT_EQ(platform::WriteHandle(*t.pc, writer, "hello", 5, &n), DosError::kNone);
  EXPECT_EQ(ReadAll(*t.pc, reader), "hello");
  // Retry answers get a bounded number of tries; then the call fails.
  platform::CloseHandle(*t.pc, reader);
  // With both ends closed the pipe has no reader again, which brings back the error of the first
  // open.
  platform::CloseHandle(*t.pc, writer);
  // Resets the log in place, so the installed handler goes on using it and starts counting from 0.
  log = CriticalLog{};
  log.answer = platform::CriticalAnswer::kRetry;
  EXPECT_EQ(platform::OpenFile(*t.pc, "PIPE", platform::access_mode::kWrite, &writer),
            DosError::kGeneralFailure);
  // More than one call shows that the answer to retry was followed; coming back at all shows that
  // the tries are bounded.
  EXPECT_GT(log.calls, 1);
}

TEST(DosFiles, IdentityIsTheHostFile) {
  TestPc t;
  t.dir.Write("one.gif", "12345");
  t.dir.Write("two.gif", "1");
  t.dir.Write("a very long name.gif", "xyz");
  uint16_t a = 0;
  uint16_t b = 0;
  uint16_t c = 0;
  uint16_t d = 0;
  ASSERT_EQ(platform::OpenFile(*t.pc, "ONE.GIF", 0, &a), DosError::kNone);
  // The same file by another case and with another access code: neither may change its identity.
  ASSERT_EQ(platform::OpenFile(*t.pc, "one.gif", 2, &b), DosError::kNone);
  ASSERT_EQ(platform::OpenFile(*t.pc, "TWO.GIF", 0, &c), DosError::kNone);
  // The short form of "a very long name.gif": spaces dropped, six characters kept, then ~1.
  ASSERT_EQ(platform::OpenFile(*t.pc, "AVERYL~1.GIF", 0, &d), DosError::kNone);
  platform::HandleIdentity ia;
  platform::HandleIdentity ib;
  platform::HandleIdentity ic;
  platform::HandleIdentity id;
  platform::GetHandleIdentity(*t.pc, a, &ia);
  platform::GetHandleIdentity(*t.pc, b, &ib);
  platform::GetHandleIdentity(*t.pc, c, &ic);
  platform::GetHandleIdentity(*t.pc, d, &id);
  EXPECT_EQ(ia.identity, ib.identity);
  EXPECT_EQ(ia.device_info, ib.device_info);
  EXPECT_NE(ia.identity, ic.identity);
  EXPECT_NE(ia.identity, id.identity);
  EXPECT_NE(ic.identity, id.identity);
  // Device information for the same kind of unwritten file has 0x42; here bit 6 is left out.
  EXPECT_EQ(ia.device_info, 0x02);  // bit 6 cleared
  EXPECT_EQ(ia.file_size, 5u);
  EXPECT_EQ(ic.file_size, 1u);
  EXPECT_EQ(id.file_size, 3u);
  // Stable for the run: closed and opened again, the file has the same identity.
  platform::CloseHandle(*t.pc, a);
  ASSERT_EQ(platform::OpenFile(*t.pc, "ONE.GIF", 0, &a), DosError::kNone);
  platform::GetHandleIdentity(*t.pc, a, &ia);
  EXPECT_EQ(ia.identity, ib.identity);
  // Devices: the first four characters of the device name.
  platform::HandleIdentity nul;
  // Handle 3 is AUX, which is the NUL device on this machine.
  platform::GetHandleIdentity(*t.pc, 3, &nul);
  // The lowest byte comes first in memory: 4E 55 4C 20 are N, U, L and a space.
  EXPECT_EQ(nul.identity, 0x204C554Eu);  // "NUL " in memory order
  EXPECT_EQ(nul.device_info, 0x84);
  EXPECT_EQ(nul.file_size, 0u);
  EXPECT_EQ(platform::GetHandleIdentity(*t.pc, 19, &nul), DosError::kInvalidHandle);
}

TEST(DosFiles, CanonicalNames) {
  TestPc t;
  t.dir.Write("cat.gif", "");
  t.dir.Write("Pics/dog.gif", "");
  t.dir.Write("my pictures/holiday snap.gif", "");
  const std::string here = Canonical(*t.pc, ".");
  // Searching backwards from position 0 can match only there, so this tests for the prefix.
  ASSERT_EQ(here.rfind("C:\\", 0), 0u) << here;
  EXPECT_EQ(here.find('/'), std::string::npos) << here;
  struct Case {
    const char* name;
    std::string want;
  };
  // The last part need not exist: new.txt gets a name, and longfilename.text is cut to
  // LONGFILE.TEX. Long host names take their short form, and a name already in that form stays as
  // it is. A closing backslash is dropped, except on the root.
  const Case cases[] = {
      {"cat.gif", here + "\\CAT.GIF"},
      {"C:cat.gif", here + "\\CAT.GIF"},
      {"pics\\DOG.GIF", here + "\\PICS\\DOG.GIF"},
      {"Pics/../cat.gif", here + "\\CAT.GIF"},
      {"my pictures\\holiday snap.gif", here + "\\MYPICT~1\\HOLIDA~1.GIF"},
      {"MYPICT~1\\HOLIDA~1.GIF", here + "\\MYPICT~1\\HOLIDA~1.GIF"},
      {"new.txt", here + "\\NEW.TXT"},
      {"longfilename.text", here + "\\LONGFILE.TEX"},
      {"PICS\\", here + "\\PICS"},
      {"\\", "C:\\"},
      {"C:\\", "C:\\"},
      {"c:/", "C:\\"},
  };
  for (const Case& c : cases) {
    DosError e = DosError::kNone;
    const std::string have = Canonical(*t.pc, c.name, &e);
    EXPECT_EQ(e, DosError::kNone) << c.name;
    EXPECT_EQ(have, c.want) << c.name << ": have " << have << ", want " << c.want;
  }
  DosError e = DosError::kNone;
  // Directories on the way do have to exist, unlike the last part.
  Canonical(*t.pc, "NOPE\\X.GIF", &e);
  EXPECT_EQ(e, DosError::kPathNotFound);
  Canonical(*t.pc, "Q:X.GIF", &e);
  EXPECT_EQ(e, DosError::kInvalidDrive);
}

TEST(DosFiles, TerminalIsTheConsole) {
  const torv_test::PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  const int slave = pty.slave;
  {
    // The machine lives in this inner block, so it is gone before the descriptor is checked after
    // the block.
    platform::MachineConfig config;
    config.stdin_fd = slave;
    config.stdout_fd = slave;
    config.stderr_fd = slave;
    Machine pc(config);
    for (uint16_t handle = 0; handle < 3; ++handle) {
      uint16_t info = 0;
      platform::GetDeviceInfo(pc, handle, &info);
      // 0x93 is 0x80 for a device, 0x10 for fast console output, 2 for standard output and 1 for
      // standard input. The three handles share one terminal and report the same word.
      EXPECT_EQ(info, 0x93) << "handle " << handle;
      platform::HandleIdentity id;
      platform::GetHandleIdentity(pc, handle, &id);
      // In memory order the bytes are 43 4F 4E 20.
      EXPECT_EQ(id.identity, 0x204E4F43u) << "handle " << handle;  // "CON "
      EXPECT_EQ(id.device_info, 0x93) << "handle " << handle;
    }
    // Raw mode is the one bit set-device-information changes.
    ASSERT_EQ(platform::SetDeviceInfo(pc, 0, 0x93 | 0x20), DosError::kNone);
    uint16_t info = 0;
    platform::GetDeviceInfo(pc, 0, &info);
    // 0x93 with the raw bit 0x20 added.
    EXPECT_EQ(info, 0xB3);
    // Nothing typed: a read gives 0 bytes at once.
    char byte = 0;
    // Starts at 9, so the 0 checked below has to come from the call.
    uint16_t n = 9;
    EXPECT_EQ(platform::ReadHandle(pc, 0, &byte, 1, &n), DosError::kNone);
    EXPECT_EQ(n, 0);
  }
  // The machine leaves the standard descriptors open.
  EXPECT_EQ(fcntl(slave, F_GETFD) >= 0, true);
}

}  // namespace
