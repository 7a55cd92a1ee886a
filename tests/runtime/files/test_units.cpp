// File units: OPEN's codes and open types, shared handles, CLOSE with delete, temporary files,
// the name pool, record positions and the unit lookup, against a temporary directory.
#include <gtest/gtest.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/pc/dos_files.h"
#include "runtime/files/fatal_exit.h"
#include "runtime/files/units.h"
#include "runtime/files/vmref.h"
#include "tests/support/harness.h"

namespace {

using runtime::IoCode;
using runtime::OwnLabels;
using torv_test::TestPc;

// Whether the directory holds a file of that name, in any case (DOS names are upper case).
bool ExistsNoCase(const std::string& directory, const std::string& name) {
  // The error code overload makes a missing or unreadable directory an empty range instead of an
  // exception, so the answer is then false.
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(directory, ignored)) {
    if (strcasecmp(entry.path().filename().c_str(), name.c_str()) == 0) return true;
  }
  return false;
}

// Counts the entries by hand, subdirectories included. A directory that cannot be opened also
// gives 0, so a test that expects 0 needs to know that the directory exists.
size_t FileCount(const std::string& directory) {
  size_t count = 0;
  std::error_code ignored;
  for (auto it = std::filesystem::directory_iterator(directory, ignored);
       it != std::filesystem::directory_iterator(); ++it) {
    ++count;
  }
  return count;
}

// What one OPEN gave back: the returned code, and the status variable that was handed over with
// OwnLabels. The two are kept apart so that a test can check that they agree.
struct Opened {
  IoCode code = IoCode::kOk;
  int16_t status = 0;
};

// Runs OPEN with labels of its own, so that an error comes back as a code instead of ending the
// program. The default access 2 is DOS read and write; tests on files that are only read pass 0.
Opened Open(TestPc& t, uint16_t unit, const char* name, uint8_t type, uint8_t access = 2,
            uint16_t record_length = 0) {
  Opened result;
  // 99 is a marker: a status of 0 after a good OPEN, or the error number after a failed one, then
  // proves that OPEN stored it.
  result.status = 99;
  result.code =
      runtime::OPEN(*t.rt, unit, name, access, record_length, type, OwnLabels(&result.status));
  return result;
}

// CLOSE with labels of its own, the counterpart of Open above. The status pointer may be left out:
// the code is still returned and the program goes on, as the second CLOSE of unit 1 in
// CodesAndTheFreedBlock shows.
IoCode Close(TestPc& t, uint16_t unit, uint16_t del, int16_t* status = nullptr) {
  return runtime::CLOSE(*t.rt, unit, del, OwnLabels(status));
}

// Reads one byte straight from the DOS handle; false when DOS refuses (the handle is closed).
bool HandleIsOpen(TestPc& t, uint16_t handle) {
  // A seek of zero bytes from the current position leaves the file pointer where it is, so this
  // probe can run between other steps without disturbing them.
  uint32_t position = 0;
  return platform::SeekHandle(*t.pc, handle, platform::SeekOrigin::kCurrent, 0, &position) ==
         platform::DosError::kNone;
}

TEST(Open, CodesOfTheErrorTable) {
  struct Case {
    const char* name;
    uint16_t unit;
    const char* file;
    uint8_t type;
    IoCode want;
  };
  // Units run from 0 to 127, so 128 is the first bad one. For types 2, 3, 4 and 7 a missing
  // directory gives kFileAlreadyExists, the code for a file that could not be created, while type
  // 0 reports the same missing directory as kFileNotFound.
  const Case cases[] = {
      {"unit 128", 128, "HAVE.DAT", 0, IoCode::kBadFileNumber},
      {"unit 65535", 65535, "HAVE.DAT", 0, IoCode::kBadFileNumber},
      {"unit already open", 1, "OTHER.DAT", 0, IoCode::kFileAlreadyOpen},
      {"type 0 missing file", 2, "MISSING.DAT", 0, IoCode::kFileNotFound},
      {"type 0 missing directory", 2, "NODIR\\HAVE.DAT", 0, IoCode::kFileNotFound},
      {"type 1 existing file", 2, "HAVE.DAT", 1, IoCode::kFileAlreadyExists},
      {"type 2 missing directory", 2, "NODIR\\NEW.DAT", 2, IoCode::kFileAlreadyExists},
      {"type 3 missing directory", 2, "NODIR\\NEW.DAT", 3, IoCode::kFileAlreadyExists},
      {"type 7 missing directory", 2, "NODIR\\NEW.DAT", 7, IoCode::kFileAlreadyExists},
      {"type 4 missing directory", 2, "NODIR\\", 4, IoCode::kFileAlreadyExists},
  };
  for (const Case& c : cases) {
    // A new machine and directory for every case, so that neither an open unit nor a created file
    // carries over to the next one.
    TestPc t;
    t.dir.Write("have.dat", "have");
    t.dir.Write("other.dat", "other");
    // Unit 1 takes block 1 here, which makes 2 the head of the free list. The checks below count
    // on that.
    ASSERT_EQ(Open(t, 1, "HAVE.DAT", 0).code, IoCode::kOk) << c.name;
    const uint8_t first_handle = t.rt->units.units[1].handle;
    const Opened got = Open(t, c.unit, c.file, c.type);
    EXPECT_EQ(got.code, c.want) << c.name << ": have " << static_cast<int>(got.code) << ", want "
                                << static_cast<int>(c.want);
    // The status variable receives the number of the returned code, so both ways of learning the
    // result must match.
    EXPECT_EQ(got.status, static_cast<int16_t>(c.want)) << c.name;
    EXPECT_EQ(t.rt->IoStatus, 0) << c.name << ": IoStatus is not the status variable here";
    // The failed OPEN leaves unit 1 bound to its first file and takes no block.
    EXPECT_EQ(t.rt->units.units[1].handle, first_handle) << c.name;
    EXPECT_EQ(t.rt->units.free_head, 2) << c.name;
    EXPECT_EQ(t.rt->units.units[2].handle, runtime::kUnitNotOpen) << c.name;
  }
}

// Blocks are handed out in order: opening units 1 to 32 on a new machine gives unit 7 block 7.
// That is why the block number expected after the CLOSE of unit 7 is 7, though unit 33 is the one
// that gets it.
TEST(Open, NoFreeAccessBlockAfterThirtyTwoUnits) {
  TestPc t;
  t.dir.Write("one.dat", "1");
  // Units on one file share one DOS handle, so 32 units need no more than one.
  for (uint16_t unit = 1; unit <= 32; ++unit) {
    ASSERT_EQ(Open(t, unit, "ONE.DAT", 0, 0).code, IoCode::kOk) << "unit " << unit;
  }
  // The 33rd OPEN fails for want of a block, not of a handle, since the file is open already and
  // its handle would be shared.
  EXPECT_EQ(Open(t, 33, "ONE.DAT", 0, 0).code, IoCode::kNoAccessBlock);
  ASSERT_EQ(Close(t, 7, 0), IoCode::kOk);
  const Opened again = Open(t, 33, "ONE.DAT", 0, 0);
  EXPECT_EQ(again.code, IoCode::kOk);
  EXPECT_EQ(t.rt->units.units[33].access_block, 7) << "the block CLOSE freed is the head";
}

TEST(Open, TypesCreateOpenOrEmpty) {
  struct Case {
    const char* name;
    uint8_t type;
    bool exists_before;
    std::string want_content;  // after OPEN and CLOSE
  };
  // The content is read after CLOSE. Type 3 creates or keeps, type 2 creates or empties, type 1
  // only creates, type 0 only opens, and a large value such as 200 behaves like 3.
  const Case cases[] = {
      {"type 3 missing: created", 3, false, ""},
      {"type 3 existing: opened, kept", 3, true, "old bytes"},
      {"type 200 existing: acts as 3", 200, true, "old bytes"},
      {"type 2 existing: emptied", 2, true, ""},
      {"type 1 missing: created", 1, false, ""},
      {"type 0 existing: opened", 0, true, "old bytes"},
  };
  for (const Case& c : cases) {
    TestPc t;
    if (c.exists_before) t.dir.Write("data.dat", "old bytes");
    ASSERT_EQ(Open(t, 3, "DATA.DAT", c.type).code, IoCode::kOk) << c.name;
    ASSERT_EQ(Close(t, 3, 0), IoCode::kOk) << c.name;
    ASSERT_TRUE(ExistsNoCase(t.dir.path(), "data.dat")) << c.name;
    std::string content;
    // The directory holds a single file, so the loop finds it under whatever case its host name
    // has. Reading a fixed name would depend on whether the test or OPEN created it.
    for (const auto& entry : std::filesystem::directory_iterator(t.dir.path())) {
      content = t.dir.Read(entry.path().filename().string());
    }
    EXPECT_EQ(content, c.want_content) << c.name << ": have \"" << content << "\"";
  }
}

TEST(Open, SetsBlockAndHandleRecord) {
  TestPc t;
  t.dir.Write("rec.dat", std::string(1234, 'r'));
  // A record length of 80 is passed so that the block can be seen to take it from the call; the
  // other tests leave it at 0.
  ASSERT_EQ(Open(t, 9, "REC.DAT", 0, 0, 80).code, IoCode::kOk);
  const runtime::UnitEntry& entry = t.rt->units.units[9];
  EXPECT_EQ(entry.access_block, 1);
  const runtime::AccessBlock& block = t.rt->units.blocks[1];
  EXPECT_EQ(block.record_length, 80);
  EXPECT_EQ(block.position, 0u);
  EXPECT_EQ(block.flags, 0);
  // The first handles belong to the standard devices, so a file opened by name must get a number
  // from kStandardHandles upwards.
  ASSERT_GE(entry.handle, runtime::kStandardHandles);
  const runtime::HandleRecord& record = t.rt->units.handles[entry.handle];
  EXPECT_EQ(record.recorded_size, 1234u);
  EXPECT_EQ(record.info & runtime::handle_info::kDevice, 0);
  // Offset 0 is the start of the pool: this is the first name stored. It is kept in full, with
  // drive and directory, and ends with a zero byte, hence the size plus 1 below.
  EXPECT_EQ(record.name_offset, 0);
  const std::string name(reinterpret_cast<const char*>(t.rt->units.name_pool.data()));
  EXPECT_EQ(t.rt->units.name_pool_used, name.size() + 1);
  EXPECT_EQ(name.substr(0, 3), "C:\\") << "have " << name;
  // The last 8 characters are compared, the length of "\REC.DAT" with its backslash, so the test
  // does not need to know which directory comes before it.
  EXPECT_EQ(strcasecmp(name.substr(name.size() - 8).c_str(), "\\REC.DAT"), 0) << "have " << name;
}

// The exit hook is what closes the files at the program's end, so it must be in the chain once and
// no more. Three OPENs are tried: a missing file, a bad unit number and a good file; the count
// stays at 1 after them.
TEST(Open, FirstOpenInstallsCloseAllFilesOnce) {
  TestPc t;
  EXPECT_EQ(t.rt->exits.chain_b.count, 0);
  EXPECT_EQ(Open(t, 1, "MISSING.DAT", 0).code, IoCode::kFileNotFound);
  ASSERT_EQ(t.rt->exits.chain_b.count, 1) << "a failed first OPEN installs it too";
  EXPECT_EQ(t.rt->exits.chain_b.hooks[0], &runtime::CloseAllFiles);
  Open(t, 128, "MISSING.DAT", 0);
  t.dir.Write("x.dat", "x");
  Open(t, 1, "X.DAT", 0);
  EXPECT_EQ(t.rt->exits.chain_b.count, 1);
}

TEST(Open, DefaultLabelReportsAndEnds) {
  TestPc t;
  // No OwnLabels argument here: OPEN writes its message to standard error and ends the program
  // itself, so the call has to run inside RunToExit, which hands back the exit code.
  const int exit_code = t.RunToExit([&] { runtime::OPEN(*t.rt, 1, "NONE.GIF", 0, 0, 0); });
  EXPECT_EQ(exit_code, 5);
  EXPECT_EQ(t.Stderr(), "  OPEN: FILE NOT FOUND\r\n") << torv_test::Visible(t.Stderr());
}

// OPEN compares full names, so a relative spelling in lower case still matches. The units share
// the handle and its one pool entry, but have a block each and so a position each.
TEST(Sharing, UnitsOnOneFileShareTheHandleUntilTheLastClose) {
  TestPc t;
  t.dir.Write("pic.gif", "GIF89a");
  ASSERT_EQ(Open(t, 1, "PIC.GIF", 0, 0).code, IoCode::kOk);
  const uint16_t pool_after_first = t.rt->units.name_pool_used;
  // Another spelling of the same file.
  ASSERT_EQ(Open(t, 2, ".\\pic.gif", 0, 0).code, IoCode::kOk);
  const uint8_t handle = t.rt->units.units[1].handle;
  EXPECT_EQ(t.rt->units.units[2].handle, handle);
  EXPECT_NE(t.rt->units.units[2].access_block, t.rt->units.units[1].access_block);
  EXPECT_EQ(t.rt->units.name_pool_used, pool_after_first) << "the shared name is not kept";
  // DOS gives out the lowest free handle, so the second OPEN would have got the number after the
  // first. That number being closed shows that OPEN gave the extra handle back after it found the
  // match.
  EXPECT_FALSE(HandleIsOpen(t, static_cast<uint16_t>(handle + 1)))
      << "the second DOS handle was closed";

  ASSERT_EQ(Close(t, 1, 0), IoCode::kOk);
  EXPECT_TRUE(HandleIsOpen(t, handle)) << "unit 2 still uses the handle";
  EXPECT_EQ(t.rt->units.name_pool_used, pool_after_first);
  // Only the last unit's CLOSE lets go of the handle and its name, which brings the pool back to 0
  // bytes.
  ASSERT_EQ(Close(t, 2, 0), IoCode::kOk);
  EXPECT_FALSE(HandleIsOpen(t, handle));
  EXPECT_EQ(t.rt->units.name_pool_used, 0);
}

TEST(Sharing, RunTimeFlagBitsDoNotSplitAFile) {
  // Once a page of the file was written back (written flag) or it is marked for deletion at exit,
  // a further OPEN still finds the same handle, so that the file has one set of pages.
  const uint16_t flags[] = {runtime::handle_info::kWritten, runtime::handle_info::kDeleteAtExit,
                            runtime::handle_info::kWritten | runtime::handle_info::kDeleteAtExit};
  for (uint16_t flag : flags) {
    TestPc t;
    t.dir.Write("log.dat", "log");
    ASSERT_EQ(Open(t, 1, "LOG.DAT", 0, 2).code, IoCode::kOk);
    const uint8_t handle = t.rt->units.units[1].handle;
    // The bit is set by hand, which stands for an earlier write or delete mark without having to
    // cause one. If OPEN compared the whole info word, the second unit would fail to match and get
    // a handle of its own.
    t.rt->units.handles[handle].info |= flag;
    ASSERT_EQ(Open(t, 2, "LOG.DAT", 0, 2).code, IoCode::kOk);
    EXPECT_EQ(t.rt->units.units[2].handle, handle) << "flag " << flag;
  }
}

TEST(Sharing, FileWithPagesWrittenBackKeepsOneSetOfPages) {
  TestPc t;
  t.dir.Write("page.dat", "abcdefgh");
  ASSERT_EQ(Open(t, 1, "PAGE.DAT", 0, 2).code, IoCode::kOk);
  // The address joins a unit with a byte offset, and the last argument joins the byte count with
  // the write flag. VM_WRITE marks the page as changed; without it FlushDirtyPages would have
  // nothing to write back.
  uint8_t* bytes = runtime::VMREF(*t.rt, runtime::MakeVmAddress(1, 0), runtime::VM_WRITE | 2);
  bytes[0] = 'X';
  bytes[1] = 'Y';
  runtime::FlushDirtyPages(*t.rt);
  const uint8_t handle = t.rt->units.units[1].handle;
  // Makes sure that the flush really set the written flag, since otherwise the second OPEN below
  // would not test the case this is about.
  ASSERT_NE(t.rt->units.handles[handle].info & runtime::handle_info::kWritten, 0);
  ASSERT_EQ(Open(t, 2, "PAGE.DAT", 0, 2).code, IoCode::kOk);
  EXPECT_EQ(t.rt->units.units[2].handle, handle);
  // A change through unit 2 is seen at once through unit 1, and both reach the file.
  runtime::VMREF(*t.rt, runtime::MakeVmAddress(2, 7), runtime::VM_WRITE | 1)[0] = 'Z';
  // Offset 7 is the last of the file's 8 bytes, so the write through unit 2 does not make the file
  // longer. Two sets of pages would still show 'h' here, and the later CLOSE could overwrite one
  // unit's change with the other's old page.
  EXPECT_EQ(runtime::VMREF(*t.rt, runtime::MakeVmAddress(1, 7), 1)[0], 'Z');
  ASSERT_EQ(Close(t, 1, 0), IoCode::kOk);
  ASSERT_EQ(Close(t, 2, 0), IoCode::kOk);
  // X and Y come from unit 1 at offsets 0 and 1, Z from unit 2 at offset 7; the five bytes between
  // are as they were.
  EXPECT_EQ(t.dir.Read("page.dat"), "XYcdefgZ");
}

TEST(Sharing, DifferentFilesGetTheirOwnHandles) {
  TestPc t;
  t.dir.Write("a.dat", "a");
  t.dir.Write("b.dat", "b");
  ASSERT_EQ(Open(t, 1, "A.DAT", 0).code, IoCode::kOk);
  ASSERT_EQ(Open(t, 2, "B.DAT", 0).code, IoCode::kOk);
  EXPECT_NE(t.rt->units.units[1].handle, t.rt->units.units[2].handle);
}

// The status is checked as a number as well as a code, because that number is what the calling
// program sees.
TEST(Close, CodesAndTheFreedBlock) {
  TestPc t;
  int16_t status = 99;
  EXPECT_EQ(Close(t, 128, 0, &status), IoCode::kBadFileNumber);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(Close(t, 4, 0, &status), IoCode::kFileNotOpen);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(Close(t, 0, 0, &status), IoCode::kFileNotOpen) << "CLOSE has no console default";

  t.dir.Write("a.dat", "a");
  ASSERT_EQ(Open(t, 1, "A.DAT", 0).code, IoCode::kOk);
  // The second unit on the same file keeps the handle in use, so what follows shows the release of
  // unit 1 and its block alone.
  ASSERT_EQ(Open(t, 2, "A.DAT", 0).code, IoCode::kOk);
  // A plain position is put in first, so that the high word of 0xFFFF found after CLOSE can only
  // come from CLOSE itself.
  t.rt->units.blocks[1].position = 0x1234;
  status = 99;
  ASSERT_EQ(Close(t, 1, 0, &status), IoCode::kOk);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(t.rt->units.units[1].handle, runtime::kUnitNotOpen);
  EXPECT_EQ(t.rt->units.units[1].access_block, 0);
  EXPECT_EQ(t.rt->units.free_head, 1);
  // The free list works as a stack. With blocks 1 and 2 taken its head was 3; CLOSE puts block 1
  // in front, so the head becomes 1 and block 1 links to 3.
  EXPECT_EQ(t.rt->units.blocks[1].next_free, 3);
  EXPECT_EQ(t.rt->units.blocks[1].position >> 16, 0xFFFFu);
  EXPECT_EQ(Close(t, 1, 0), IoCode::kFileNotOpen);
}

// Goes through the way a viewer shows one picture after another on unit 1 while another file stays
// open. Because block and handle numbers are used again, anything left over from the first file
// would show up in the second.
TEST(Close, ViewerReopensUnitOneWithTheSameBlockAndHandle) {
  TestPc t;
  t.dir.Write("a.gif", "first");
  t.dir.Write("b.gif", "second one");
  t.dir.Write("nosplash.stn", "");
  ASSERT_EQ(Open(t, 1, "A.GIF", 0, 0).code, IoCode::kOk);
  ASSERT_EQ(Open(t, 2, "NOSPLASH.STN", 0, 0).code, IoCode::kOk);  // block 2 stays taken
  const uint8_t block = t.rt->units.units[1].access_block;
  const uint8_t handle = t.rt->units.units[1].handle;
  // Reads through VMREF, and so through the page cache, not with a direct DOS read. That matters
  // here: a stale page would go unnoticed otherwise.
  const auto bytes_of_unit_one = [&](uint16_t count) {
    const uint8_t* bytes = runtime::VMREF(*t.rt, runtime::MakeVmAddress(1, 0), count);
    return std::string(reinterpret_cast<const char*>(bytes), count);
  };
  // This read brings the first file's page into memory. Without it there would be no old page that
  // CLOSE has to drop, and the last check would prove nothing.
  ASSERT_EQ(bytes_of_unit_one(5), "first");
  ASSERT_EQ(Close(t, 1, 0), IoCode::kOk);
  ASSERT_EQ(Open(t, 1, "B.GIF", 0, 0).code, IoCode::kOk);
  EXPECT_EQ(t.rt->units.units[1].access_block, block);
  EXPECT_EQ(t.rt->units.units[1].handle, handle) << "DOS hands out the lowest free handle";
  EXPECT_EQ(t.rt->units.blocks[block].position, 0u);
  // The size is that of "second one", 10 bytes, not the 5 of "first": the handle record was filled
  // in anew.
  EXPECT_EQ(t.rt->units.handles[handle].recorded_size, 10u);
  EXPECT_EQ(t.rt->units.free_head, 3);
  // The first picture's page was dropped with its handle: the same handle reads the new file.
  const std::string second = bytes_of_unit_one(10);
  EXPECT_EQ(second, "second one") << "have " << torv_test::Visible(second);
}

TEST(Close, DeleteRemovesTheFileAndKeepsAReadOnlyOne) {
  struct Case {
    const char* name;
    bool read_only;
    uint16_t del;
    bool want_exists;
  };
  // 0x8000 has just the top bit set, so the delete argument must be tested against zero as a full
  // 16-bit word. A test of the low byte, or of "greater than 0" as a signed number, would keep the
  // file.
  const Case cases[] = {
      {"delete 1", false, 1, false},
      {"delete 0x8000", false, 0x8000, false},
      {"delete 0 keeps", false, 0, true},
      {"read-only kept without error", true, 1, true},
  };
  for (const Case& c : cases) {
    TestPc t;
    const std::string path = t.dir.Write("gone.dat", "bytes");
    // Mode 0444 makes the file read-only to DOS, which refuses to delete such a file. CLOSE must
    // look on that as success and report status 0.
    if (c.read_only) chmod(path.c_str(), 0444);
    ASSERT_EQ(Open(t, 5, "GONE.DAT", 0, 0).code, IoCode::kOk) << c.name;
    int16_t status = 99;
    EXPECT_EQ(Close(t, 5, c.del, &status), IoCode::kOk) << c.name;
    EXPECT_EQ(status, 0) << c.name;
    EXPECT_EQ(ExistsNoCase(t.dir.path(), "gone.dat"), c.want_exists) << c.name;
  }
}

TEST(Close, FailedDeleteGivesCode16AfterReleasingTheUnit) {
  TestPc t;
  const std::string path = t.dir.Write("vanish.dat", "bytes");
  ASSERT_EQ(Open(t, 1, "VANISH.DAT", 0).code, IoCode::kOk);
  const uint8_t handle = t.rt->units.units[1].handle;
  // The host removes the name while the DOS handle is still open. The handle stays usable, so
  // closing works and only the delete by name fails.
  ASSERT_EQ(unlink(path.c_str()), 0);
  int16_t status = 0;
  EXPECT_EQ(Close(t, 1, 1, &status), IoCode::kUnableToDelete);
  EXPECT_EQ(status, 16);
  // The error comes after the work is done: unit, block, handle and pooled name are released
  // although CLOSE returns 16, so the unit can be opened again.
  EXPECT_EQ(t.rt->units.units[1].handle, runtime::kUnitNotOpen);
  EXPECT_EQ(t.rt->units.free_head, 1);
  EXPECT_FALSE(HandleIsOpen(t, handle));
  EXPECT_EQ(t.rt->units.name_pool_used, 0);

  // The same failure on a second machine, this time without labels: CLOSE prints its message and
  // the program ends with 16, the number the status variable got above.
  TestPc d;
  d.dir.Write("vanish.dat", "bytes");
  ASSERT_EQ(Open(d, 1, "VANISH.DAT", 0).code, IoCode::kOk);
  unlink((d.dir.path() + "/vanish.dat").c_str());
  EXPECT_EQ(d.RunToExit([&] { runtime::CLOSE(*d.rt, 1, 1); }), 16);
  EXPECT_EQ(d.Stderr(), " CLOSE: UNABLE TO DELETE FILE\r\n") << torv_test::Visible(d.Stderr());
}

// The pool has no gaps: names lie one after another, and CLOSE closes the hole by moving the later
// ones down. The handle records hold offsets into the pool, so these must be lowered by the same
// amount.
TEST(NamePool, CloseMovesTheLaterNamesDown) {
  TestPc t;
  t.dir.Write("first.dat", "1");
  t.dir.Write("second.dat", "22");
  t.dir.Write("third.dat", "333");
  ASSERT_EQ(Open(t, 1, "FIRST.DAT", 0).code, IoCode::kOk);
  ASSERT_EQ(Open(t, 2, "SECOND.DAT", 0).code, IoCode::kOk);
  ASSERT_EQ(Open(t, 3, "THIRD.DAT", 0).code, IoCode::kOk);
  // A reference and not a copy, so that units and name_of show the state after each later CLOSE.
  const runtime::UnitState& units = t.rt->units;
  const auto name_of = [&](uint16_t unit) {
    return std::string(reinterpret_cast<const char*>(
        &units.name_pool[units.handles[units.units[unit].handle].name_offset]));
  };
  const std::string second = name_of(2), third = name_of(3);
  // The second name's offset is the first name's length with its zero byte, which is just what the
  // pool should shrink by when unit 1 closes.
  const uint16_t first_length = units.handles[units.units[2].handle].name_offset;
  const uint16_t used = units.name_pool_used;

  ASSERT_EQ(Close(t, 1, 0), IoCode::kOk);
  EXPECT_EQ(units.name_pool_used, used - first_length);
  EXPECT_EQ(units.handles[units.units[2].handle].name_offset, 0);
  EXPECT_EQ(units.handles[units.units[3].handle].name_offset, second.size() + 1);
  EXPECT_EQ(name_of(2), second);
  EXPECT_EQ(name_of(3), third);
  // The moved names still find their files: deleting through them works.
  ASSERT_EQ(Close(t, 3, 1), IoCode::kOk);
  EXPECT_FALSE(ExistsNoCase(t.dir.path(), "third.dat"));
  EXPECT_TRUE(ExistsNoCase(t.dir.path(), "second.dat"));
  EXPECT_EQ(units.name_pool_used, second.size() + 1);
}

// A directory chain below the test directory whose canonical names take about depth x 9 bytes.
std::string DeepDirectory(const TestPc& t, int depth) {
  // One level such as "DIRNAM10\" takes 9 bytes: 8 characters, the most a DOS name allows before
  // the dot, and the backslash. Depth 4 gives 36 bytes, depth 9 gives 81. The result ends in a
  // backslash, so a file name can be put straight after it.
  std::string dos;
  std::string host = t.dir.path();
  for (int i = 0; i < depth; ++i) {
    host += "/dirnam" + std::to_string(10 + i);
    dos += "DIRNAM" + std::to_string(10 + i) + "\\";
  }
  std::filesystem::create_directories(host);
  return dos;
}

TEST(NamePool, NameOverEightyBytesFailsBeforeCreating) {
  TestPc t;
  const std::string dir = DeepDirectory(t, 9);  // 81 bytes below the test directory alone
  const std::string name = dir + "NEW.DAT";
  const Opened got = Open(t, 1, name.c_str(), 2);
  // A name that does not fit is reported with the same code as a lack of blocks, number 4. The
  // head of the free list staying at 1 shows that no block was taken on the way.
  EXPECT_EQ(got.code, IoCode::kNoAccessBlock);
  EXPECT_EQ(got.status, 4);
  EXPECT_EQ(t.rt->units.name_pool_used, 0);
  EXPECT_EQ(t.rt->units.free_head, 1);
  std::string host = t.dir.path();
  for (int i = 0; i < 9; ++i) host += "/dirnam" + std::to_string(10 + i);
  // Type 2 would have created the file, so an empty directory proves that the name is checked
  // before DOS is asked to create anything.
  EXPECT_EQ(FileCount(host), 0u) << "nothing was created";
}

TEST(NamePool, FullPoolRefusesTheNextNameBeforeCreating) {
  TestPc t;
  const std::string dir = DeepDirectory(t, 4);
  std::string host = t.dir.path();
  for (int i = 0; i < 4; ++i) host += "/dirnam" + std::to_string(10 + i);
  uint16_t unit = 1;
  IoCode code = IoCode::kOk;
  uint16_t before = 0;
  // Every file has its own handle here, so the loop stops at unit 14. The pool must refuse a name
  // before that, or the assertion after the loop fails.
  for (; unit < 15; ++unit) {
    // Taken before the attempt, so that after the break it holds the fill level which the refused
    // OPEN must leave unchanged.
    before = t.rt->units.name_pool_used;
    const std::string name = dir + "FILE" + std::to_string(unit) + ".DAT";
    code = Open(t, unit, name.c_str(), 2).code;
    if (code != IoCode::kOk) break;
    ASSERT_LE(t.rt->units.name_pool_used, runtime::kNamePoolBytes);
  }
  ASSERT_EQ(code, IoCode::kNoAccessBlock) << "the pool filled before the handles ran out";
  EXPECT_EQ(t.rt->units.name_pool_used, before);
  // Units below the refused one made one file each: if unit 8 were refused, 7 files would be
  // there.
  EXPECT_EQ(FileCount(host), static_cast<size_t>(unit - 1)) << "the refused file was not created";
  // A temporary file needs 80 free bytes.
  const Opened temporary = Open(t, 100, dir.c_str(), 4);
  EXPECT_EQ(temporary.code, IoCode::kNoAccessBlock);
  EXPECT_EQ(FileCount(host), static_cast<size_t>(unit - 1));
  // Closing one makes room again.
  ASSERT_EQ(Close(t, 1, 0), IoCode::kOk);
  // "AGAIN.DAT" is as long as "FILE1.DAT", the name that unit 1 just gave back, so it is sure to
  // fit in the freed room.
  const std::string name = dir + "AGAIN.DAT";
  EXPECT_EQ(Open(t, 1, name.c_str(), 2).code, IoCode::kOk);
}

// For type 4 the name passed is a directory ending in a backslash, and the file name itself is
// made up by OPEN. CLOSE gets delete 0 here and still removes the file, because the block carries
// kTemporary.
TEST(Temporary, CreatedInTheDirectoryAndDeletedAtClose) {
  TestPc t;
  std::filesystem::create_directories(t.dir.path() + "/tmp");
  ASSERT_EQ(Open(t, 4, "TMP\\", 4).code, IoCode::kOk);
  EXPECT_EQ(FileCount(t.dir.path() + "/tmp"), 1u);
  EXPECT_EQ(t.rt->units.blocks[t.rt->units.units[4].access_block].flags,
            runtime::block_flag::kTemporary);
  ASSERT_EQ(Open(t, 5, "TMP\\", 4).code, IoCode::kOk);
  EXPECT_EQ(FileCount(t.dir.path() + "/tmp"), 2u) << "each temporary file has a name of its own";
  EXPECT_NE(t.rt->units.units[4].handle, t.rt->units.units[5].handle);
  ASSERT_EQ(Close(t, 4, 0), IoCode::kOk);
  EXPECT_EQ(FileCount(t.dir.path() + "/tmp"), 1u);
}

// Compares the two ways a program can end. The normal end closes the units and deletes temporary
// files; an end through an I/O error leaves both the files and the open handles behind.
TEST(Temporary, RemovedAtTheNormalEndKeptAfterIoFail) {
  struct Case {
    const char* name;
    bool normal_end;
    bool read_only;
    int want_exit;
    size_t want_files;
  };
  const Case cases[] = {
      {"normal end", true, false, 0, 0},
      {"normal end, read-only kept", true, true, 0, 1},
      {"IOFAIL", false, false, 5, 1},
  };
  for (const Case& c : cases) {
    TestPc t;
    const std::string tmp = t.dir.path() + "/tmp";
    std::filesystem::create_directories(tmp);
    t.dir.Write("keep.dat", "k");
    ASSERT_EQ(Open(t, 1, "TMP\\", 4).code, IoCode::kOk) << c.name;
    ASSERT_EQ(Open(t, 2, "KEEP.DAT", 0).code, IoCode::kOk) << c.name;
    if (c.read_only) {
      // The temporary file's name is not known to the test, but it is the only file in the
      // directory, so changing what the loop finds is enough.
      for (const auto& entry : std::filesystem::directory_iterator(tmp)) {
        chmod(entry.path().c_str(), 0444);
      }
    }
    const uint8_t handle = t.rt->units.units[2].handle;
    const int exit_code = t.RunToExit([&] {
      // ProgramEnd does not return, so the OPEN below runs only in the IOFAIL case, where its
      // missing file ends the program with exit code 5.
      if (c.normal_end) runtime::ProgramEnd(*t.rt);
      runtime::OPEN(*t.rt, 3, "NONE.DAT", 0, 0, 0);
    });
    EXPECT_EQ(exit_code, c.want_exit) << c.name;
    EXPECT_EQ(FileCount(tmp), c.want_files) << c.name;
    EXPECT_TRUE(ExistsNoCase(t.dir.path(), "keep.dat")) << c.name;
    // KEEP.DAT's handle tells whether the units were closed: closed after the normal end, still
    // open after IOFAIL.
    EXPECT_EQ(HandleIsOpen(t, handle), !c.normal_end) << c.name;
    if (c.normal_end) {
      EXPECT_EQ(t.rt->units.units[1].handle, runtime::kUnitNotOpen) << c.name;
      EXPECT_EQ(t.rt->units.units[2].handle, runtime::kUnitNotOpen) << c.name;
    }
  }
}

// Records count from 1, so the position is (record - 1) x length and must stay below 2^25 =
// 33554432. With length 80, record 419431 gives 419430 x 80 = 33554400, which fits; the next one
// gives 33554480 and is refused.
TEST(RecordPosition, RecordTimesLength) {
  struct Case {
    const char* name;
    uint16_t record_length;
    uint32_t record;
    IoCode want_code;
    uint32_t want_position;
  };
  const Case cases[] = {
      {"record 1 length 80", 80, 1, IoCode::kOk, 0},
      {"record 3 length 100", 100, 3, IoCode::kOk, 200},
      {"record 419431 length 80", 80, 419431, IoCode::kOk, 33554400},
      {"record 419432 length 80", 80, 419432, IoCode::kPositionBeyondLimit, 7},
      {"last byte below 2^25", 1, 33554432, IoCode::kOk, 33554431},
      {"2^25 exactly", 1, 33554433, IoCode::kPositionBeyondLimit, 7},
      {"product overflows 32 bits", 65535, 65538, IoCode::kPositionBeyondLimit, 7},
      {"product wraps to a small value", 65535, 0x10001u * 2u, IoCode::kPositionBeyondLimit, 7},
      {"record 0", 80, 0, IoCode::kPositionBeyondLimit, 7},
      {"length 0", 0, 1, IoCode::kRecordLengthNotSet, 7},
      {"length 0 any record", 0, 99, IoCode::kRecordLengthNotSet, 7},
  };
  for (const Case& c : cases) {
    TestPc t;
    // The block is filled in directly, with no OPEN: SetRecordPosition takes a block number, not a
    // unit, and needs no file behind it.
    runtime::AccessBlock& block = t.rt->units.blocks[5];
    block.record_length = c.record_length;
    // 7 is a position that none of the good cases yields, so finding it afterwards shows that a
    // refused call left the block alone.
    block.position = 7;
    block.flags = 0;
    const IoCode code = runtime::SetRecordPosition(*t.rt, 5, c.record);
    EXPECT_EQ(code, c.want_code) << c.name << ": have " << static_cast<int>(code);
    EXPECT_EQ(block.position, c.want_position) << c.name;
    // kFromRecord is set only together with a new position; after an error the flags stay 0.
    EXPECT_EQ(block.flags, c.want_code == IoCode::kOk ? runtime::block_flag::kFromRecord : 0)
        << c.name;
    EXPECT_EQ(t.rt->IoStatus, 0) << c.name << ": SetRecordPosition raises nothing";
  }
}

TEST(LookUp, ConsoleDefaultsAndCodes) {
  struct Case {
    const char* name;
    uint16_t unit;
    runtime::ConsoleDefault console;
    IoCode want;
    uint8_t want_handle;
    bool want_device;  // standard input is /dev/null here, standard output a file
  };
  // Only unit 0 can fall back to the console, and only if the caller names a side: handle 0 for
  // input, 1 for output. Unit 1 gets no such default. The 255 in the failing cases is a filler
  // that is not compared.
  const Case cases[] = {
      {"unit 0 input", 0, runtime::ConsoleDefault::kStandardInput, IoCode::kOk, 0, true},
      {"unit 0 output", 0, runtime::ConsoleDefault::kStandardOutput, IoCode::kOk, 1, false},
      {"unit 0 none", 0, runtime::ConsoleDefault::kNone, IoCode::kFileNotOpen, 255, false},
      {"unit 1 input", 1, runtime::ConsoleDefault::kStandardInput, IoCode::kFileNotOpen, 255,
       false},
      {"unit 128", 128, runtime::ConsoleDefault::kStandardInput, IoCode::kBadFileNumber, 255,
       false},
  };
  for (const Case& c : cases) {
    TestPc t;
    int16_t status = 42;
    // A value other than 0, so that both clearing the status and storing an error in it would be
    // noticed.
    t.rt->IoStatus = 42;
    runtime::UnitLookup found;
    const IoCode code = runtime::LookUpUnit(*t.rt, c.unit, c.console, &found);
    EXPECT_EQ(code, c.want) << c.name;
    // Clearing the status is the statement's own first step, not the lookup's.
    EXPECT_EQ(status, 42) << c.name << ": neither cleared nor raised";
    EXPECT_EQ(t.rt->IoStatus, 42) << c.name;
    if (c.want != IoCode::kOk) continue;
    EXPECT_EQ(found.handle, c.want_handle) << c.name;
    EXPECT_EQ(found.access_block, 0) << c.name;
    // The handle number sits above bit 24 and the offset within the file below it: handle 1 gives
    // 33554432. This is why positions must stay under 2^25, as a larger one would run into the
    // handle number.
    EXPECT_EQ(found.handle_address, static_cast<uint32_t>(c.want_handle) << 25) << c.name;
    EXPECT_EQ(found.device, c.want_device) << c.name;
    EXPECT_TRUE(found.console_default) << c.name;
    EXPECT_TRUE(t.rt->units.standard_handles_set_up) << c.name;
    EXPECT_EQ(t.rt->units.blocks[0].position, 0u) << c.name;
  }
}

TEST(LookUp, OpenedFileUnit) {
  TestPc t;
  t.dir.Write("f.dat", "f");
  // 127 is the highest valid unit, the other side of the limit that the 128 cases test.
  ASSERT_EQ(Open(t, 127, "F.DAT", 0).code, IoCode::kOk);
  runtime::UnitLookup found;
  ASSERT_EQ(runtime::LookUpUnit(*t.rt, 127, runtime::ConsoleDefault::kNone, &found),
            IoCode::kOk);
  EXPECT_EQ(found.handle, t.rt->units.units[127].handle);
  EXPECT_EQ(found.handle_address, static_cast<uint32_t>(found.handle) << 25);
  EXPECT_FALSE(found.device);
  EXPECT_FALSE(found.console_default);
}

TEST(DeviceInfo, OfUnits) {
  TestPc t;
  t.dir.Write("f.dat", "f");
  // The values are DOS device information words: in 0x84, bit 7 means a device and bit 2 the NUL
  // device. For a disk file bit 7 is clear and the low bits give the drive, counted from A: as 0,
  // so C: is 2.
  EXPECT_EQ(runtime::UnitDeviceInfo(*t.rt, 0), 0x84u) << "standard input is the NUL device";
  EXPECT_TRUE(t.rt->units.standard_handles_set_up);
  // A unit that is not open and a unit number out of range both give 0, not an error, so the
  // caller cannot tell them apart by this value.
  EXPECT_EQ(runtime::UnitDeviceInfo(*t.rt, 5), 0u);
  EXPECT_EQ(runtime::UnitDeviceInfo(*t.rt, 128), 0u);
  ASSERT_EQ(Open(t, 5, "F.DAT", 0).code, IoCode::kOk);
  EXPECT_EQ(runtime::UnitDeviceInfo(*t.rt, 5), 0x02u) << "a file on drive C:";
  // Unit 0 can also be opened by name; the answer then comes from the unit's own handle and no
  // longer from the console default.
  ASSERT_EQ(Open(t, 0, "NUL", 0, 2).code, IoCode::kOk);
  EXPECT_EQ(runtime::UnitDeviceInfo(*t.rt, 0), 0x84u);
  t.rt->IoStatus = 9;
  runtime::UnitDeviceInfo(*t.rt, 1);
  EXPECT_EQ(t.rt->IoStatus, 9) << "touches no status";
}

TEST(DeviceInfo, StandardHandlesShareWithOpenedDevices) {
  TestPc t;
  // NUL is open as standard input and as handles 3 and 4 already: the unit takes one of them, and
  // CLOSE, even with delete, leaves that standard handle open and its record in place.
  ASSERT_EQ(Open(t, 6, "NUL", 0, 2).code, IoCode::kOk);
  const uint8_t handle = t.rt->units.units[6].handle;
  ASSERT_LT(handle, runtime::kStandardHandles);
  ASSERT_EQ(Close(t, 6, 1), IoCode::kOk);
  // Only the low byte is compared, the part with the DOS device bits, so the check says nothing
  // about the run-time flags above it.
  EXPECT_EQ(t.rt->units.handles[handle].info & 0xFF, 0x84);
  uint16_t got = 7;
  uint8_t byte = 0;
  // Reading NUL succeeds with 0 bytes. The call working shows that the handle is still open, and
  // got going from 7 to 0 shows that the read really took place.
  EXPECT_EQ(platform::ReadHandle(*t.pc, handle, &byte, 1, &got), platform::DosError::kNone);
  EXPECT_EQ(got, 0);
}

}  // namespace
