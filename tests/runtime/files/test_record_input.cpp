// Record and line input: GET and GETLN on file units (positions, record numbers, line ends, the
// end of the file) and on devices (pipes, redirected standard input), and the completion of the
// variable by its type.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "platform/pc/dos_files.h"
#include "runtime/files/record_input.h"
#include "runtime/files/units.h"
#include "tests/support/harness.h"

namespace {

using runtime::IoCode;
using runtime::OwnLabels;
using torv_test::TestPc;

// A variable in the program's own data: two bytes for a length word, then the value, then a guard
// that must stay untouched.
struct Variable {
  // The largest variable is 1100 bytes, which leaves at least the last 8 bytes as guard. A smaller
  // one turns the unused rest of the array into guard too.
  std::array<uint8_t, 2 + 1100 + 8> bytes;
  runtime::ItemDescriptor item;

  Variable(uint16_t size, uint8_t type = 0) {
    bytes.fill('#');
    // The descriptor points into this same object, so a copied Variable would still describe the
    // bytes of the one it was copied from. The helpers take it by reference for that reason.
    item.address = bytes.data() + 2;
    item.type = type;
    item.size = size;
  }
  std::string Value() const {
    return std::string(reinterpret_cast<const char*>(item.address), item.size);
  }
  // The low byte comes first. When no length word is written, both bytes are still '#' (0x23) and
  // this gives 0x2323.
  uint16_t LengthWord() const { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }
  bool GuardIntact() const {
    for (size_t i = 2u + item.size; i < bytes.size(); ++i) {
      if (bytes[i] != '#') return false;
    }
    return true;
  }
};

enum class Op { kGet, kGetln };

struct Step {
  IoCode code;
  uint16_t count;
  std::string text;  // the first count bytes of the variable
};

// Makes one call and returns its outcome. The count goes in and out through the same field: 0 asks
// for the variable's size, and on return it holds the bytes read. At the end of the file a 0 comes
// back as the size, which is why end steps below expect 10 or 4 and not 0.
Step Read(TestPc& t, Op op, uint16_t unit, Variable& v, uint16_t count, uint32_t record = 0) {
  int16_t status = 0;
  Step step;
  step.count = count;
  step.code = op == Op::kGet
                  ? runtime::GET(*t.rt, unit, v.item, &step.count, record, OwnLabels(&status))
                  : runtime::GETLN(*t.rt, unit, v.item, &step.count, record, OwnLabels(&status));
  EXPECT_EQ(status, static_cast<int16_t>(step.code));
  if (step.code == IoCode::kOk) {
    // The count can exceed the variable: GET with count 10 on a 4-byte variable returns 10, but
    // only 4 bytes were stored.
    step.text = v.Value().substr(0, std::min<uint16_t>(step.count, v.item.size));
  }
  return step;
}

// Returns void because ASSERT_EQ leaves a function by a plain return. A record length of 0 leaves
// it unset, and GET then refuses record numbers.
void OpenFile(TestPc& t, uint16_t unit, const std::string& bytes, uint16_t record_length = 0) {
  t.dir.Write("in.dat", bytes);
  int16_t status = 0;
  ASSERT_EQ(runtime::OPEN(*t.rt, unit, "IN.DAT", 0, record_length, 0, OwnLabels(&status)),
            IoCode::kOk);
}

// Steps are compared as text, so a mismatch prints both whole sequences with their codes and
// counts.
std::string Show(const std::vector<Step>& steps) {
  std::string shown;
  for (const Step& s : steps) {
    // Opened with a character, not "[" + a temporary string: g++ 12 at -O3 gives a false
    // -Wrestrict report on that.
    shown += '[';
    shown += std::to_string(static_cast<int>(s.code)) + " " + std::to_string(s.count) + " " +
             torv_test::Visible(s.text) + "]";
  }
  return shown;
}

TEST(GetlnFile, LinesAndTheirEnds) {
  struct Case {
    const char* name;
    std::string file;
    uint16_t size;
    std::vector<Step> want;  // successive GETLNs, count 0 (the size), until the end
  };
  const std::string long_line(200, 'L');
  // Pages are 512 bytes. With "yz" the line fills bytes 0 to 511, and its CR LF is the first thing
  // on the next page.
  const std::string page_line = std::string(510, 'x');
  // A CR ends a line, and an LF directly after it belongs to that end; an LF elsewhere is data. A
  // line longer than the variable is cut, the count is the cut length, and the rest is skipped so
  // that the next GETLN starts on a new line. A Ctrl-Z means the end only as the single last byte
  // left in the file: one after "AB\r\n" ends it, two are read as a line.
  const Case cases[] = {
      {"CR LF lines",
       "AB\r\nCD\r\n",
       10,
       {{IoCode::kOk, 2, "AB"}, {IoCode::kOk, 2, "CD"}, {IoCode::kEndOfFile, 10, ""}}},
      {"lone CR last line",
       "AB\r\nCD\r",
       10,
       {{IoCode::kOk, 2, "AB"}, {IoCode::kOk, 2, "CD"}, {IoCode::kEndOfFile, 10, ""}}},
      {"last line without end",
       "AB\r\nCD",
       10,
       {{IoCode::kOk, 2, "AB"}, {IoCode::kOk, 2, "CD"}, {IoCode::kEndOfFile, 10, ""}}},
      {"CR alone between lines",
       "AB\rCD\r\n",
       10,
       {{IoCode::kOk, 2, "AB"}, {IoCode::kOk, 2, "CD"}, {IoCode::kEndOfFile, 10, ""}}},
      {"LF alone is data",
       "AB\nCD\r\n",
       10,
       {{IoCode::kOk, 5, "AB\nCD"}, {IoCode::kEndOfFile, 10, ""}}},
      {"empty lines",
       "\r\n\r\nX",
       10,
       {{IoCode::kOk, 0, ""},
        {IoCode::kOk, 0, ""},
        {IoCode::kOk, 1, "X"},
        {IoCode::kEndOfFile, 10, ""}}},
      {"4-byte variable, 10-character line",
       "ABCDEFGHIJ\r\nNEXT\r\n",
       4,
       {{IoCode::kOk, 4, "ABCD"}, {IoCode::kOk, 4, "NEXT"}, {IoCode::kEndOfFile, 4, ""}}},
      {"rest of a long line skipped in pieces",
       long_line + "\r\nAFTER\r\n",
       4,
       {{IoCode::kOk, 4, "LLLL"}, {IoCode::kOk, 4, "AFTE"}, {IoCode::kEndOfFile, 4, ""}}},
      {"rest without CR runs to the end",
       "ABCDEFGHIJ",
       4,
       {{IoCode::kOk, 4, "ABCD"}, {IoCode::kEndOfFile, 4, ""}}},
      {"line across a page boundary",
       page_line + "yz\r\nNEXT\r\n",
       1000,
       {{IoCode::kOk, 512, page_line + "yz"},
        {IoCode::kOk, 4, "NEXT"},
        {IoCode::kEndOfFile, 1000, ""}}},
      {"CR LF split by the page boundary",
       std::string(511, 'p') + "\r\nQ",
       600,
       {{IoCode::kOk, 511, std::string(511, 'p')},
        {IoCode::kOk, 1, "Q"},
        {IoCode::kEndOfFile, 600, ""}}},
      {"only Ctrl-Z left",
       "AB\r\n\x1A",
       10,
       {{IoCode::kOk, 2, "AB"}, {IoCode::kEndOfFile, 10, ""}}},
      {"Ctrl-Z elsewhere is a byte",
       "\x1A"
       "B\r\n\x1A\x1A",
       10,
       {{IoCode::kOk, 2,
         "\x1A"
         "B"},
        {IoCode::kOk, 2, "\x1A\x1A"},
        {IoCode::kEndOfFile, 10, ""}}},
      {"Ctrl-Z before CR LF",
       "\x1A\r\n",
       10,
       {{IoCode::kOk, 1, "\x1A"}, {IoCode::kEndOfFile, 10, ""}}},
  };
  for (const Case& c : cases) {
    TestPc t;
    OpenFile(t, 1, c.file);
    std::vector<Step> have;
    Variable v(c.size);
    // The number of reads is fixed by the expected steps, so a GETLN that failed to find the end
    // could not loop forever.
    for (size_t i = 0; i < c.want.size(); ++i) {
      have.push_back(Read(t, Op::kGetln, 1, v, 0));
      EXPECT_TRUE(v.GuardIntact()) << c.name;
    }
    EXPECT_EQ(Show(have), Show(c.want)) << c.name;
  }
}

// With a count of 1 the read covers nothing but the Ctrl-Z. It may not be taken for the end on
// that ground; what counts is that A and B still follow in the file.
TEST(GetlnFile, CtrlZWithACountOfOneIsAByteWhenMoreFollows) {
  TestPc t;
  // The literal is split because A and B are hex digits and would otherwise be read as part of the
  // \x escape.
  OpenFile(t, 1,
           "\x1A"
           "AB");
  Variable v(1);
  const Step first = Read(t, Op::kGetln, 1, v, 1);
  EXPECT_EQ(first.code, IoCode::kOk);
  EXPECT_EQ(first.text, "\x1A");
}

// Record numbers start at 1 and set the position to (record - 1) * record length; record 0 reads
// on from where the file stands. Record 3 of length 100 starts at 200, and 4 bytes leave the
// position at 204.
TEST(GetFile, PositionsRecordsAndCounts) {
  struct Case {
    const char* name;
    uint16_t record_length;
    uint16_t size;
    uint16_t count;
    uint32_t record;
    IoCode want_code;
    uint16_t want_count;
    std::string want_text;
    uint32_t want_position;
  };
  std::string file;
  // The letter tells the offset modulo 26: offset 200 holds 'S', as 200 % 26 is 18. A read from a
  // slightly wrong place therefore shows in the text.
  for (int i = 0; i < 600; ++i) file += static_cast<char>('A' + i % 26);
  // The limit is 2^25 = 33554432. Record 419432 of length 80 would start at 419431 * 80 =
  // 33554480, so it is refused and the position stays 0. Record 7 of length 100 starts exactly at
  // the size, 600, and is the end of the file; record 8 starts at 700, beyond it, which is a
  // different code. Both of these keep the new position. A count above the variable's size still
  // moves the position by the full count.
  const Case cases[] = {
      {"count 0 is the size", 0, 5, 0, 0, IoCode::kOk, 5, "ABCDE", 5},
      {"record 3 of length 100", 100, 4, 4, 3, IoCode::kOk, 4, file.substr(200, 4), 204},
      {"record 1", 100, 4, 4, 1, IoCode::kOk, 4, "ABCD", 4},
      {"record length not set", 0, 4, 4, 3, IoCode::kRecordLengthNotSet, 4, "", 0},
      {"record beyond the limit", 80, 4, 4, 419432, IoCode::kPositionBeyondLimit, 4, "", 0},
      {"record at the end", 100, 4, 4, 7, IoCode::kEndOfFile, 4, "", 600},
      {"record past the end", 100, 4, 4, 8, IoCode::kReadBeyondEnd, 4, "", 700},
      {"count above the size", 0, 4, 10, 0, IoCode::kOk, 10, "ABCD", 10},
      {"count cut to the rest", 100, 4, 200, 6, IoCode::kOk, 100, file.substr(500, 4), 600},
      {"across a page", 10, 20, 20, 50, IoCode::kOk, 20, file.substr(490, 20), 510},
      {"large count", 0, 1000, 1000, 0, IoCode::kOk, 600, file, 600},
  };
  for (const Case& c : cases) {
    TestPc t;
    OpenFile(t, 1, file, c.record_length);
    Variable v(c.size, static_cast<uint8_t>(runtime::TypeCode::kCharacter));
    const Step got = Read(t, Op::kGet, 1, v, c.count, c.record);
    const runtime::AccessBlock& block = t.rt->units.blocks[t.rt->units.units[1].access_block];
    EXPECT_EQ(got.code, c.want_code) << c.name << ": have " << static_cast<int>(got.code);
    EXPECT_EQ(got.count, c.want_count) << c.name;
    EXPECT_EQ(got.text, c.want_text) << c.name;
    EXPECT_EQ(block.position, c.want_position) << c.name;
    // A failed read may have moved the position, as records 7 and 8 do, but the flag is set only
    // by a successful GET.
    EXPECT_EQ((block.flags & runtime::block_flag::kMovedByGet) != 0, c.want_code == IoCode::kOk)
        << c.name;
    EXPECT_TRUE(v.GuardIntact()) << c.name;
  }
}

TEST(GetFile, SuccessiveGetsWalkTheFileToItsEnd) {
  TestPc t;
  OpenFile(t, 1, "ABCDEFG");
  Variable v(3);
  std::vector<Step> have;
  // The third read is cut to the one byte left and still succeeds. Only the fourth, which starts
  // at the size, reports the end, and it leaves the count at 3.
  for (int i = 0; i < 4; ++i) have.push_back(Read(t, Op::kGet, 1, v, 3));
  const std::vector<Step> want = {{IoCode::kOk, 3, "ABC"},
                                  {IoCode::kOk, 3, "DEF"},
                                  {IoCode::kOk, 1, "G"},
                                  {IoCode::kEndOfFile, 3, ""}};
  EXPECT_EQ(Show(have), Show(want));
}

// The paged view reaches offsets below 2^25 (0x02000000), whatever size is recorded for the file.
// A read is cut there as it would be at the file's end: 8 bytes asked for at 0x01FFFFFE give 2.
TEST(GetFile, PositionAtTheViewLimitIsTheEnd) {
  struct Case {
    const char* name;
    Op op;
    uint32_t recorded_size;
    uint32_t position;
    IoCode want_code;
    uint16_t want_count;
    uint32_t want_position;
  };
  // The last case shows which check wins: a position beyond both the limit and the recorded size
  // gives kReadBeyondEnd, while one beyond the limit alone gives kEndOfFile.
  const Case cases[] = {
      {"GET at 2^25", Op::kGet, 0x03000000, 0x02000000, IoCode::kEndOfFile, 8, 0x02000000},
      {"GET above 2^25", Op::kGet, 0x03000000, 0x02000100, IoCode::kEndOfFile, 8, 0x02000100},
      {"GET two bytes below", Op::kGet, 0x03000000, 0x01FFFFFE, IoCode::kOk, 2, 0x02000000},
      // The rest of the line runs to the end of what the view can reach, not to the file's end.
      {"GETLN two bytes below", Op::kGetln, 0x03000000, 0x01FFFFFE, IoCode::kOk, 2, 0x02000000},
      {"GETLN at 2^25", Op::kGetln, 0x03000000, 0x02000000, IoCode::kEndOfFile, 8, 0x02000000},
      {"above 2^25 and beyond the size", Op::kGet, 0x02000000, 0x02000100,
       IoCode::kReadBeyondEnd, 8, 0x02000100},
  };
  for (const Case& c : cases) {
    TestPc t;
    // Units 1-3 on handles 5-7: a position carried into the handle bits of unit 2's handle 6
    // would reach handle 7.
    t.dir.Write("pad.dat", "pad");
    t.dir.Write("in.dat", "small");
    t.dir.Write("next.dat", "nb");
    int16_t status = 0;
    // The order of these three opens decides the handles, so unit 2 must be opened between its
    // neighbours to get handle 6.
    ASSERT_EQ(runtime::OPEN(*t.rt, 1, "PAD.DAT", 0, 0, 0, OwnLabels(&status)), IoCode::kOk);
    ASSERT_EQ(runtime::OPEN(*t.rt, 2, "IN.DAT", 0, 0, 0, OwnLabels(&status)), IoCode::kOk);
    ASSERT_EQ(runtime::OPEN(*t.rt, 3, "NEXT.DAT", 0, 0, 0, OwnLabels(&status)), IoCode::kOk);
    const uint8_t handle = t.rt->units.units[2].handle;
    ASSERT_EQ(handle, 6) << c.name;
    ASSERT_EQ(t.rt->units.units[3].handle, 7) << c.name;
    // Recording a large size stands in for a file of 48 MB. The real file has 5 bytes, so the test
    // compares codes, counts and positions but not the text read.
    t.rt->units.handles[handle].recorded_size = c.recorded_size;
    runtime::AccessBlock& block = t.rt->units.blocks[t.rt->units.units[2].access_block];
    block.position = c.position;
    Variable v(8);
    const Step got = Read(t, c.op, 2, v, 8);
    EXPECT_EQ(got.code, c.want_code) << c.name << ": have " << static_cast<int>(got.code)
                                     << ", want " << static_cast<int>(c.want_code);
    EXPECT_EQ(got.count, c.want_count) << c.name;
    EXPECT_EQ(block.position, c.want_position)
        << c.name << ": have " << block.position << ", want " << c.want_position;
    EXPECT_EQ(t.rt->units.handles[handle].recorded_size, c.recorded_size) << c.name;
    // next.dat has 2 bytes; a position spilling over into handle 7 would show as a changed size
    // here.
    EXPECT_EQ(t.rt->units.handles[7].recorded_size, 2u) << c.name << ": another handle's size";
    if (c.want_code == IoCode::kOk) {
      // The successful cases stop exactly at the limit, so reading again has to give the end and
      // not wrap round to other data.
      EXPECT_EQ(Read(t, c.op, 2, v, 8).code, IoCode::kEndOfFile) << c.name << ": the next read";
    }
  }
}

TEST(Completion, ByTheVariablesType) {
  struct Case {
    const char* name;
    uint8_t type;
    uint16_t size;
    uint16_t count;
    std::string want_value;
    uint16_t want_length_word;  // 0x2323 ("##") when the length word is not touched
  };
  // Character and type 0 variables are filled with blanks up to their size. Type 13 gets one zero
  // byte if there is room, and what lies behind it stays. With 0x10 added, the length goes into
  // the word before the value and nothing is filled, not even a zero for type 13. That length is
  // limited to the size: count 9 on 4 bytes stores 4. The expected text with a zero inside needs
  // its explicit length, or the string would stop at the zero.
  const Case cases[] = {
      {"character field: blanks", static_cast<uint8_t>(runtime::TypeCode::kCharacter), 6, 3,
       "ABC   ", 0x2323},
      {"unsigned: blanks too", 0, 4, 1, "A   ", 0x2323},
      {"zero-ended with room", 13, 6, 3, std::string("ABC\0##", 6), 0x2323},
      {"zero-ended full", 13, 3, 3, "ABC", 0x2323},
      {"counted text", 0x10 | 1, 6, 3, "ABC###", 3},
      {"counted zero-ended text", 0x10 | 13, 6, 3, "ABC###", 3},
      {"count above size: size only", static_cast<uint8_t>(runtime::TypeCode::kCharacter), 4, 9,
       "ABCD", 0x2323},
      {"count above size, counted", 0x10 | 1, 4, 9, "ABCD", 4},
  };
  for (const Case& c : cases) {
    TestPc t;
    // 16 bytes are more than the largest count, 9, so no case is cut short by the end of the file.
    OpenFile(t, 1, "ABCDEFGHIJKLMNOP");
    Variable v(c.size, c.type);
    const Step got = Read(t, Op::kGet, 1, v, c.count);
    ASSERT_EQ(got.code, IoCode::kOk) << c.name;
    EXPECT_EQ(v.Value(), c.want_value) << c.name << ": have " << torv_test::Visible(v.Value());
    EXPECT_EQ(v.LengthWord(), c.want_length_word) << c.name;
    EXPECT_TRUE(v.GuardIntact()) << c.name;
  }
}

// Standard input redirected to a file behaves like a file: it has an end, and the reads move the
// position of unit 0's block.
TEST(GetDevice, RedirectedFileOnUnitZero) {
  torv_test::TestPcOptions options;
  options.stdin_kind = torv_test::StdinKind::kFile;
  options.stdin_bytes = "xyz";
  TestPc t(options);
  Variable v(1);
  std::vector<Step> have;
  for (int i = 0; i < 4; ++i) have.push_back(Read(t, Op::kGet, 0, v, 1));
  const std::vector<Step> want = {{IoCode::kOk, 1, "x"},
                                  {IoCode::kOk, 1, "y"},
                                  {IoCode::kOk, 1, "z"},
                                  {IoCode::kEndOfFile, 1, ""}};
  EXPECT_EQ(Show(have), Show(want));
  EXPECT_EQ(t.rt->units.blocks[0].position, 3u);
}

TEST(GetDevice, PipeBytesAndNothingWaiting) {
  torv_test::TestPcOptions options;
  // The writing end stays open, so the test can send more bytes later and an empty pipe means only
  // that nothing is waiting yet.
  options.stdin_kind = torv_test::StdinKind::kOpenPipe;
  options.stdin_bytes = "q";
  TestPc t(options);
  Variable v(4, static_cast<uint8_t>(runtime::TypeCode::kCharacter));
  const Step first = Read(t, Op::kGet, 0, v, 0);
  EXPECT_EQ(first.code, IoCode::kOk);
  EXPECT_EQ(first.count, 1);
  EXPECT_EQ(v.Value(), "q   ");
  const Step empty = Read(t, Op::kGet, 0, v, 0);
  EXPECT_EQ(empty.code, IoCode::kOk) << "nothing waiting is not the end";
  EXPECT_EQ(empty.count, 0);
  // A read of nothing still completes the variable: the "q" of the read before is replaced by
  // blanks.
  EXPECT_EQ(v.Value(), "    ");
  // A byte at a time.
  for (const char c : std::string("rs")) {
    ASSERT_EQ(write(t.stdin_writer(), &c, 1), 1);
    const Step got = Read(t, Op::kGet, 0, v, 1);
    EXPECT_EQ(got.count, 1);
    EXPECT_EQ(got.text, std::string(1, c));
  }
  EXPECT_EQ(t.rt->units.blocks[0].flags & runtime::block_flag::kMovedByGet, 0)
      << "a device read moves no position";
}

TEST(GetlnDevice, LineEndsOfAPipe) {
  struct Case {
    const char* name;
    std::string bytes;
    uint16_t size;
    std::vector<Step> want;
  };
  // On a pipe a CR alone ends the line. It takes up room in the variable but is not counted, so
  // "ABC\r" fills 4 bytes and gives 3. After a line that was too long, the next read returns
  // neither the dropped EFGH nor "next".
  const Case cases[] = {
      {"line ended within the variable", "AB\r", 10, {{IoCode::kOk, 2, "AB"}}},
      {"no line end", "AB", 10, {{IoCode::kOk, 2, "AB"}}},
      {"nothing waiting", "", 10, {{IoCode::kOk, 0, ""}}},
      {"line and CR fill the variable", "ABC\r", 4, {{IoCode::kOk, 3, "ABC"}}},
      {"longer line: rest dropped",
       "ABCDEFGH\rnext",
       4,
       {{IoCode::kOk, 4, "ABCD"}, {IoCode::kOk, 0, ""}}},
  };
  for (const Case& c : cases) {
    torv_test::TestPcOptions options;
    options.stdin_kind = torv_test::StdinKind::kPipe;
    options.stdin_bytes = c.bytes;
    TestPc t(options);
    Variable v(c.size);
    std::vector<Step> have;
    for (size_t i = 0; i < c.want.size(); ++i) have.push_back(Read(t, Op::kGetln, 0, v, 0));
    EXPECT_EQ(Show(have), Show(c.want)) << c.name;
    EXPECT_TRUE(v.GuardIntact()) << c.name;
  }
}

TEST(GetlnDevice, ConsoleLineEndIsTwoBytes) {
  struct Case {
    const char* name;
    std::string bytes;
    uint16_t size;
    std::vector<Step> want;
  };
  // On the console the line end is CR LF, and both bytes need room: "ABC\r\n" fills 5 bytes and
  // gives 3. With "ABCD\r\n" only the CR fits in 5, and the LF left over must not turn up as text
  // in the next read. The 90-character line gives a rest of more than 40 bytes to drop.
  const Case cases[] = {
      {"line ended within the variable", "AB\r\n", 10, {{IoCode::kOk, 2, "AB"}}},
      {"line and its end fill the variable", "ABC\r\n", 5, {{IoCode::kOk, 3, "ABC"}}},
      {"CR is the last byte", "ABCD\r\nnext", 5, {{IoCode::kOk, 4, "ABCD"}, {IoCode::kOk, 0, ""}}},
      {"longer line: rest dropped",
       "ABCDEFGH\r\n",
       4,
       {{IoCode::kOk, 4, "ABCD"}, {IoCode::kOk, 0, ""}}},
      {"rest of 40 bytes and more",
       std::string(90, 'r') + "\r\n",
       4,
       {{IoCode::kOk, 4, "rrrr"}, {IoCode::kOk, 0, ""}}},
  };
  for (const Case& c : cases) {
    torv_test::TestPcOptions options;
    options.stdin_kind = torv_test::StdinKind::kPipe;
    options.stdin_bytes = c.bytes;
    TestPc t(options);
    // Standard input marked as the console input device, as DOS reports the keyboard.
    runtime::InitStandardHandles(*t.rt);
    // Only this bit is added, so the bytes still come from the pipe while GETLN treats the handle
    // as the keyboard.
    t.rt->units.handles[0].info |= platform::device_info::kConsoleInput;
    Variable v(c.size);
    std::vector<Step> have;
    for (size_t i = 0; i < c.want.size(); ++i) have.push_back(Read(t, Op::kGetln, 0, v, 0));
    EXPECT_EQ(Show(have), Show(c.want)) << c.name;
    EXPECT_TRUE(v.GuardIntact()) << c.name;
  }
}

TEST(GetlnDevice, TheConsoleGivesOneTypedLinePerRead) {
  struct Case {
    const char* name;
    std::string typed;
    uint16_t size;
    std::vector<Step> want;
  };
  // Here dropping the rest of a long line stops at its end: after "ABCD" the next read gives "ok".
  // The 0x7F in the second case is the rubout key and removes the x before it. Only a CR is typed,
  // yet size 5 is just enough for "ABC" and its two-byte end.
  const Case cases[] = {
      {"two lines", "hello\rworld\r", 10, {{IoCode::kOk, 5, "hello"}, {IoCode::kOk, 5, "world"}}},
      {"an edited line", "helx\x7flo\r", 10, {{IoCode::kOk, 5, "hello"}}},
      {"a longer line: its rest dropped", "ABCDEFGH\rok\r", 4,
       {{IoCode::kOk, 4, "ABCD"}, {IoCode::kOk, 2, "ok"}}},
      {"line and its end fill the variable", "ABC\rok\r", 5,
       {{IoCode::kOk, 3, "ABC"}, {IoCode::kOk, 2, "ok"}}},
  };
  for (const Case& c : cases) {
    TestPc t(torv_test::ConsoleOptions(true));
    ASSERT_GE(t.terminal_master(), 0) << "no terminal for standard input";
    // Both lines are typed before the first read, so a read that took more than one line would
    // show.
    ASSERT_TRUE(t.Type(c.typed)) << c.name;
    Variable v(c.size);
    std::vector<Step> have;
    for (size_t i = 0; i < c.want.size(); ++i) have.push_back(Read(t, Op::kGetln, 0, v, 0));
    EXPECT_EQ(Show(have), Show(c.want)) << c.name;
    EXPECT_TRUE(v.GuardIntact()) << c.name;
  }
}

TEST(GetDevice, UnitCodes) {
  TestPc t;
  Variable v(1);
  // 128 is outside the range of unit numbers, while 3 is a valid number with no file open; the
  // codes differ.
  EXPECT_EQ(Read(t, Op::kGet, 128, v, 1).code, IoCode::kBadFileNumber);
  EXPECT_EQ(Read(t, Op::kGetln, 3, v, 1).code, IoCode::kFileNotOpen);
  // No labels are given here, so the error ends the program with a message. The routine's name is
  // set right in six columns, hence the three blanks before GET.
  EXPECT_EQ(t.RunToExit([&] {
    uint16_t count = 1;
    runtime::GET(*t.rt, 9, v.item, &count, 0);
  }),
            2);
  EXPECT_EQ(t.Stderr(), "   GET: FILE NOT OPEN\r\n") << torv_test::Visible(t.Stderr());
}

}  // namespace
