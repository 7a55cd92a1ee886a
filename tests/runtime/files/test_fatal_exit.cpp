// IOFAIL's report and resume, the order of the exit chains, and RaiseIoError's routes.
#include <gtest/gtest.h>

#include <string>

#include "runtime/console/format_output.h"
#include "runtime/console/startup.h"
#include "runtime/files/fatal_exit.h"
#include "runtime/files/units.h"
#include "runtime/files/io_error.h"
#include "tests/support/harness.h"

namespace {

using runtime::IoCode;
using runtime::Runtime;
using torv_test::TestPc;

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
    runtime::SetStatement(*t.rt, c.statement);
    const int exit_code =
        t.RunToExit([&] { runtime::RaiseIoError(*t.rt, runtime::kDefaultLabels, c.code); });
    EXPECT_EQ(exit_code, c.want_exit) << c.name;
    EXPECT_EQ(t.Stderr(), c.want_message) << c.name << ": have " << torv_test::Visible(t.Stderr());
  }
}

TEST(IoFail, ResumesWhenTheCallerHasItsOwnStatusVariable) {
  TestPc t;
  int16_t own_status = 0;
  runtime::IoLabels labels{&own_status, runtime::Label::kIoFail, runtime::Label::kIoFail};
  runtime::ClearStatus(*t.rt, labels);
  runtime::SetStatement(*t.rt, runtime::Statement::kOpen);
  const int exit_code = t.RunToExit(
      [&] { EXPECT_EQ(runtime::RaiseIoError(*t.rt, labels, IoCode::kFileNotFound),
                      IoCode::kFileNotFound); });
  EXPECT_EQ(exit_code, -1);
  EXPECT_EQ(own_status, 5);
  EXPECT_EQ(t.rt->IoStatus, 0);
  EXPECT_EQ(t.Stderr(), "");
}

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

std::string g_order;

TEST(ProgramEnd, RunsChainANewestFirstThenChainBThenExitsZero) {
  TestPc t;
  g_order.clear();
  runtime::InstallExitHook(t.rt->exits.chain_b, [](Runtime&) { g_order += "B1 "; });
  runtime::InstallExitHook(t.rt->exits.chain_a, [](Runtime&) { g_order += "A1 "; });
  runtime::InstallExitHook(t.rt->exits.chain_b, [](Runtime&) { g_order += "B2 "; });
  runtime::InstallExitHook(t.rt->exits.chain_a, [](Runtime&) { g_order += "A2 "; });
  EXPECT_EQ(t.RunToExit([&] { runtime::ProgramEnd(*t.rt); }), 0);
  EXPECT_EQ(g_order, "A2 A1 B2 B1 ");
}

TEST(ProgramEnd, IoFailRunsNoChain) {
  TestPc t;
  g_order.clear();
  runtime::InstallExitHook(t.rt->exits.chain_a, [](Runtime&) { g_order += "A "; });
  runtime::SetStatement(*t.rt, runtime::Statement::kClose);
  EXPECT_EQ(t.RunToExit([&] {
    runtime::RaiseIoError(*t.rt, runtime::kDefaultLabels, IoCode::kFileNotOpen);
  }), 2);
  EXPECT_EQ(g_order, "");
  EXPECT_EQ(t.Stderr(), " CLOSE: FILE NOT OPEN\r\n");
}

}  // namespace

namespace {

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
    ASSERT_EQ(runtime::PUT(*t.rt, 3, kData, 4), IoCode::kOk) << c.name;
    ASSERT_EQ(runtime::PUTLN(*t.rt, 0, kText, 5), IoCode::kOk) << c.name;
    EXPECT_EQ(t.RunToExit([&] { c.end(*t.rt); }), c.want_exit) << c.name;
    EXPECT_EQ(t.Stdout(), "shown\r\n") << c.name << ": have " << torv_test::Visible(t.Stdout());
    EXPECT_EQ(t.dir.Read("data.bin"), "") << c.name;
  }
}

}  // namespace
