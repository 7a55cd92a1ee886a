// IOFAIL's report and resume, the order of the exit chains, and RaiseIoError's routes.
#include <gtest/gtest.h>

#include <string>

#include "runtime/console/format_output.h"
#include "runtime/console/startup.h"
#include "runtime/files/dir_search.h"
#include "runtime/files/fatal_exit.h"
#include "runtime/statement.h"
#include "runtime/files/record_input.h"
#include "runtime/files/units.h"
#include "tests/support/harness.h"

namespace {

using runtime::IoCode;
using runtime::Runtime;
using torv_test::TestPc;

// The report starts with the statement's name, right-aligned in six columns: OPEN gets two spaces,
// GET three and FNAME1 none. The exit code is the low byte of the I/O code, so -1 ends as 255.
TEST(IoFail, ReportsTheStatementAndEndsWithTheCode) {
  struct Case {
    const char* name;
    runtime::Statement statement;
    IoCode code;
    const char* want_message;
    int want_exit;
  };
  const Case cases[] = {
      {"open not found", runtime::Statement::kOpen, IoCode::kFileNotFound,
       "  OPEN: FILE NOT FOUND\r\n", 5},
      {"get end of file", runtime::Statement::kGet, IoCode::kEndOfFile,
       "   GET: End of File encountered\r\n", 255},
      {"fname1 invalid", runtime::Statement::kFname1, IoCode::kInvalidPathname,
       "FNAME1: INVALID PATHNAME\r\n", 17},
      {"write contents", runtime::Statement::kWrite, IoCode::kContentsInvalid,
       " WRITE: File Contents Invalid\r\n", 18},
  };
  for (const Case& c : cases) {
    TestPc t;
    // The statement has to be set before the error is raised, since the report takes its name from
    // there.
    runtime::SetStatement(*t.rt, c.statement);
    const int exit_code =
        t.RunToExit([&] { runtime::RaiseIoError(*t.rt, runtime::kDefaultLabels, c.code); });
    EXPECT_EQ(exit_code, c.want_exit) << c.name;
    EXPECT_EQ(t.Stderr(), c.want_message) << c.name << ": have " << torv_test::Visible(t.Stderr());
  }
}

// Both labels still point to IOFAIL, as in a call that names none. The caller's own status
// variable alone turns the fatal end into a return: the code is stored there and RaiseIoError
// hands it back.
TEST(IoFail, ResumesWhenTheCallerHasItsOwnStatusVariable) {
  TestPc t;
  int16_t own_status = 0;
  runtime::IoLabels labels{&own_status, runtime::Label::kIoFail, runtime::Label::kIoFail};
  runtime::ClearStatus(*t.rt, labels);
  runtime::SetStatement(*t.rt, runtime::Statement::kOpen);
  // RunToExit gives -1 when its function returns without ending the program. The check sits inside
  // that function because it can run only if RaiseIoError comes back.
  const int exit_code = t.RunToExit(
      [&] { EXPECT_EQ(runtime::RaiseIoError(*t.rt, labels, IoCode::kFileNotFound),
                      IoCode::kFileNotFound); });
  EXPECT_EQ(exit_code, -1);
  EXPECT_EQ(own_status, 5);
  EXPECT_EQ(t.rt->IoStatus, 0);
  EXPECT_EQ(t.Stderr(), "");
}

// Pins each text exactly, including its mix of upper and lower case, together with the exit code.
// The codes run from 1 to 18, with end of file apart at 255.
TEST(IoFail, EveryCodeHasItsMessage) {
  struct Case {
    IoCode code;
    const char* want_message;
    int want_exit;
  };
  const Case cases[] = {
      {IoCode::kEndOfFile, " CLOSE: End of File encountered\r\n", 255},
      {IoCode::kBadFileNumber, " CLOSE: BAD FILE NUMBER\r\n", 1},
      {IoCode::kFileNotOpen, " CLOSE: FILE NOT OPEN\r\n", 2},
      {IoCode::kFileAlreadyOpen, " CLOSE: FILE ALREADY OPEN\r\n", 3},
      {IoCode::kNoAccessBlock, " CLOSE: NO ACCESS BLOCK AVAILABLE\r\n", 4},
      {IoCode::kFileNotFound, " CLOSE: FILE NOT FOUND\r\n", 5},
      {IoCode::kFileAlreadyExists, " CLOSE: FILE ALREADY EXISTS\r\n", 6},
      {IoCode::kReadBeyondEnd, " CLOSE: READ BEYOND END OF FILE\r\n", 7},
      {IoCode::kPositionBeyondLimit, " CLOSE: POSITION BEYOND FILE LIMIT\r\n", 8},
      {IoCode::kRecordLengthNotSet, " CLOSE: RECORD LENGTH NOT SET\r\n", 9},
      {IoCode::kFileStackFull, " CLOSE: FILE STACK FULL\r\n", 10},
      {IoCode::kNoFileToPop, " CLOSE: NO FILE TO POP\r\n", 11},
      {IoCode::kMissingParenthesis, " CLOSE: FORMAT MISSING CLOSING PARENTHESIS\r\n", 12},
      {IoCode::kListDirected, " CLOSE: LIST-DIRECTED I/O NOT SUPPORTED\r\n", 13},
      {IoCode::kFormatSpecifier, " CLOSE: ERROR IN FORMAT SPECIFIER\r\n", 14},
      {IoCode::kTooManyRecords, " CLOSE: TOO MANY RECORDS IN INTERNAL WRITE\r\n", 15},
      {IoCode::kUnableToDelete, " CLOSE: UNABLE TO DELETE FILE\r\n", 16},
      {IoCode::kInvalidPathname, " CLOSE: INVALID PATHNAME\r\n", 17},
      {IoCode::kContentsInvalid, " CLOSE: File Contents Invalid\r\n", 18},
  };
  for (const Case& c : cases) {
    TestPc t;
    // The statement only supplies the name in front of the message, so CLOSE serves for codes that
    // it would not raise itself.
    runtime::SetStatement(*t.rt, runtime::Statement::kClose);
    const int exit_code =
        t.RunToExit([&] { runtime::RaiseIoError(*t.rt, runtime::kDefaultLabels, c.code); });
    EXPECT_EQ(exit_code, c.want_exit) << "code " << static_cast<int>(c.code);
    EXPECT_EQ(t.Stderr(), c.want_message) << "code " << static_cast<int>(c.code) << ": have "
                                          << torv_test::Visible(t.Stderr()) << ", want "
                                          << torv_test::Visible(c.want_message);
  }
}

// Each statement given its own status variable and the default labels stores its code there and
// goes on after itself, without a report; IoStatus stays 0.
TEST(IoFail, StatementsWithTheirOwnStatusResume) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing; all they need
    // comes in through rt and labels.
    IoCode (*statement)(Runtime& rt, const runtime::IoLabels& labels);
    IoCode want;
  };
  const Case cases[] = {
      {"OPEN of a missing file",
       [](Runtime& rt, const runtime::IoLabels& labels) {
         return runtime::OPEN(rt, 1, "NONE.GIF", 0, 0, 0, labels);
       },
       IoCode::kFileNotFound},
      {"CLOSE of a unit not open",
       [](Runtime& rt, const runtime::IoLabels& labels) {
         // Unit 7 is a usable number with no file on it, hence kFileNotOpen. Unit 128 in the next
         // case is refused for the number itself, hence kBadFileNumber.
         return runtime::CLOSE(rt, 7, 0, labels);
       },
       IoCode::kFileNotOpen},
      {"GET of unit 128",
       [](Runtime& rt, const runtime::IoLabels& labels) {
         static uint8_t byte = 0;
         runtime::ItemDescriptor item;
         item.address = &byte;
         item.size = 1;
         uint16_t count = 1;
         return runtime::GET(rt, 128, item, &count, 0, labels);
       },
       IoCode::kBadFileNumber},
      {"GETLN at the end of a file",
       [](Runtime& rt, const runtime::IoLabels& labels) {
         // This OPEN is given no labels, so if it failed the program would end and the check for
         // -1 below would catch it. Only the GETLN after it is meant to fail: the file is new and
         // has nothing to read.
         runtime::OPEN(rt, 2, "EMPTY.DAT", 2, 0, 2);
         static uint8_t line[4] = {};
         runtime::ItemDescriptor item;
         item.address = line;
         item.size = 4;
         uint16_t count = 0;
         return runtime::GETLN(rt, 2, item, &count, 0, labels);
       },
       IoCode::kEndOfFile},
      {"FNAME1 on a missing directory",
       [](Runtime& rt, const runtime::IoLabels& labels) {
         // kMaxResultBytes gives room for a prefix as well as the name.
         static char result[runtime::kMaxResultBytes];
         uint16_t kind = 0;
         return runtime::FNAME1(rt, 0, result, &kind, runtime::Counted("NODIR\\*.GIF"), 0, 0, 0,
                                1, labels);
       },
       IoCode::kInvalidPathname},
      {"FNAME2 on a block without a search",
       [](Runtime& rt, const runtime::IoLabels& labels) {
         // Each case has a fresh TestPc, so block 3 has had no FNAME1 here.
         static char result[runtime::kMaxResultBytes];
         uint16_t kind = 0;
         return runtime::FNAME2(rt, 3, result, &kind, 1, labels);
       },
       IoCode::kEndOfFile},
  };
  for (const Case& c : cases) {
    TestPc t;
    int16_t own_status = 0;
    const runtime::IoLabels labels{&own_status, runtime::Label::kIoFail, runtime::Label::kIoFail};
    // The code is carried out through a captured variable, because RunToExit's own result is only
    // the exit code.
    IoCode have = IoCode::kOk;
    const int exit_code = t.RunToExit([&] { have = c.statement(*t.rt, labels); });
    EXPECT_EQ(exit_code, -1) << c.name << ": the program went on";
    EXPECT_EQ(have, c.want) << c.name << ": have " << static_cast<int>(have) << ", want "
                            << static_cast<int>(c.want);
    EXPECT_EQ(own_status, static_cast<int16_t>(c.want)) << c.name;
    EXPECT_EQ(t.rt->IoStatus, 0) << c.name;
    EXPECT_EQ(t.Stderr(), "") << c.name;
  }
}

// OwnLabels without a pointer gives no status variable, so the code goes to the shared IoStatus.
// The caller's labels are then what keep the error from being fatal, where in the tests above it
// was the status variable.
TEST(IoFail, CallerLabelsReturnTheCodeWithoutReport) {
  TestPc t;
  const int exit_code = t.RunToExit([&] {
    EXPECT_EQ(runtime::RaiseIoError(*t.rt, runtime::OwnLabels(), IoCode::kEndOfFile),
              IoCode::kEndOfFile);
  });
  EXPECT_EQ(exit_code, -1);
  EXPECT_EQ(t.rt->IoStatus, -1);
  EXPECT_EQ(t.Stderr(), "");
}

// The exit hooks capture nothing and get only the runtime, so they note their order in a global.
// Each test that uses it must clear it first.
std::string g_order;

// The hooks are installed alternately, B1 A1 B2 A2, so the expected A2 A1 B2 B1 can't come from
// plain or reversed order of installation. Chain A runs to its end before chain B starts, each
// with its newest hook first.
TEST(ProgramEnd, RunsChainANewestFirstThenChainBThenExitsZero) {
  TestPc t;
  g_order.clear();
  runtime::InstallExitHook(t.rt->exits.chain_b, [](runtime::FileRuntime&) { g_order += "B1 "; });
  runtime::InstallExitHook(t.rt->exits.chain_a, [](runtime::FileRuntime&) { g_order += "A1 "; });
  runtime::InstallExitHook(t.rt->exits.chain_b, [](runtime::FileRuntime&) { g_order += "B2 "; });
  runtime::InstallExitHook(t.rt->exits.chain_a, [](runtime::FileRuntime&) { g_order += "A2 "; });
  EXPECT_EQ(t.RunToExit([&] { runtime::ProgramEnd(*t.rt); }), 0);
  EXPECT_EQ(g_order, "A2 A1 B2 B1 ");
}

// A hook can't be relied on for work that must also happen after a fatal I/O error: this end
// reports, exits with the code and leaves the chain untouched.
TEST(ProgramEnd, IoFailRunsNoChain) {
  TestPc t;
  g_order.clear();
  runtime::InstallExitHook(t.rt->exits.chain_a, [](runtime::FileRuntime&) { g_order += "A "; });
  runtime::SetStatement(*t.rt, runtime::Statement::kClose);
  EXPECT_EQ(t.RunToExit([&] {
    runtime::RaiseIoError(*t.rt, runtime::kDefaultLabels, IoCode::kFileNotOpen);
  }), 2);
  EXPECT_EQ(g_order, "");
  EXPECT_EQ(t.Stderr(), " CLOSE: FILE NOT OPEN\r\n");
}

}  // namespace

namespace {

// The tests above see the end through RunToExit; here a separate probe program is run, to check
// that the code and the message leave the process. The report belongs on standard error, and
// standard output stays empty.
TEST(ProcessEnd, ExitCodesAndMessagesReachTheHost) {
  const torv_test::RunResult end = torv_test::RunProbe({"end"});
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_EQ(end.err, "");
  const torv_test::RunResult failed = torv_test::RunProbe({"fail-open"});
  EXPECT_EQ(failed.exit_code, 5);
  EXPECT_EQ(failed.err, "  OPEN: FILE NOT FOUND\r\n");
  EXPECT_EQ(failed.out, "");
}

}  // namespace

namespace {

// Standard output redirected to a file goes through the page cache; a fatal end must not lose
// what was already written there, while other files' unwritten pages are lost as before.
TEST(FatalEnd, OutputToARedirectedStandardOutputIsKept) {
  // Both ends are run on the same prepared output. STOP counts as a normal result for the host,
  // with exit code 0, and IOFAIL gives 255 for end of file.
  struct Case {
    const char* name;
    void (*end)(Runtime& rt);
    int want_exit;
  };
  const Case cases[] = {
      {"IOFAIL",
       [](Runtime& rt) {
         runtime::SetStatement(rt, runtime::Statement::kGet);
         runtime::RaiseIoError(rt, runtime::kDefaultLabels, IoCode::kEndOfFile);
       },
       255},
      {"STOP", [](Runtime& rt) { runtime::STOP(rt, "stopped"); }, 0},
  };
  for (const Case& c : cases) {
    TestPc t;
    static const uint8_t kText[] = {'s', 'h', 'o', 'w', 'n'};
    static const uint8_t kData[] = {'l', 'o', 's', 't'};
    ASSERT_EQ(runtime::OPEN(*t.rt, 3, "DATA.BIN", 2, 0, 2), IoCode::kOk) << c.name;
    // These four bytes stay in the page cache, since neither a CLOSE nor a flush follows.
    ASSERT_EQ(runtime::PUT(*t.rt, 3, kData, 4), IoCode::kOk) << c.name;
    // Unit 0 is standard output, redirected here. PUTLN adds the carriage return and line feed, so
    // five bytes arrive as seven.
    ASSERT_EQ(runtime::PUTLN(*t.rt, 0, kText, 5), IoCode::kOk) << c.name;
    EXPECT_EQ(t.RunToExit([&] { c.end(*t.rt); }), c.want_exit) << c.name;
    // Standard output holds the line and nothing else: neither the I/O report nor STOP's text is
    // mixed into it.
    EXPECT_EQ(t.Stdout(), "shown\r\n") << c.name << ": have " << torv_test::Visible(t.Stdout());
    // The OPEN succeeded, but the bytes of the PUT never reached the file. A program that needs
    // its data on disk has to write it out before such an end.
    EXPECT_EQ(t.dir.Read("data.bin"), "") << c.name;
  }
}

}  // namespace
