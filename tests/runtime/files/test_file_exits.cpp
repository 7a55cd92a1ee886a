// The run-time's file statements ending a real process: their messages on standard error and
// their exit codes, byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/harness.h"

extern char** environ;

namespace {

using torv_test::RunResult;
using torv_test::Visible;

std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[4096];
  lseek(fd, 0, SEEK_SET);
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

// Runs torv_probe with its standard input redirected from a regular file holding stdin_bytes,
// as a shell's "<" does (RunProbe feeds a pipe).
RunResult RunProbeWithStdinFile(const std::vector<std::string>& args,
                                const std::string& stdin_bytes) {
  char in_name[] = "/tmp/torv-stdin-XXXXXX";
  const int in_fd = mkstemp(in_name);
  EXPECT_GE(in_fd, 0);
  EXPECT_EQ(write(in_fd, stdin_bytes.data(), stdin_bytes.size()),
            static_cast<ssize_t>(stdin_bytes.size()));
  close(in_fd);
  char out_name[] = "/tmp/torv-out-XXXXXX";
  char err_name[] = "/tmp/torv-err-XXXXXX";
  const int out_fd = mkstemp(out_name);
  const int err_fd = mkstemp(err_name);
  unlink(out_name);
  unlink(err_name);

  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "TORV_", 5) != 0) env_strings.emplace_back(*e);
  }
  std::vector<char*> envp;
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_strings{TORV_PROBE};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in_name, O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, TORV_PROBE, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  RunResult result;
  if (spawned == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  result.out = ReadAll(out_fd);
  result.err = ReadAll(err_fd);
  close(out_fd);
  close(err_fd);
  unlink(in_name);
  return result;
}

TEST(FileExits, DefaultReportsAndExitCodes) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int want_exit;
    const char* want_err;
  };
  const Case cases[] = {
      {"OPEN of a missing file", {"open-missing"}, 5, "  OPEN: FILE NOT FOUND\r\n"},
      {"FNAME1 on a missing directory", {"fname1-bad-path"}, 17, "FNAME1: INVALID PATHNAME\r\n"},
  };
  for (const Case& c : cases) {
    torv_test::TempDir dir;
    torv_test::RunOptions options;
    options.cwd = dir.path();
    const RunResult got = torv_test::RunProbe(c.args, options);
    EXPECT_EQ(got.exit_code, c.want_exit) << c.name;
    EXPECT_EQ(got.err, c.want_err)
        << c.name << ": have " << Visible(got.err) << ", want " << Visible(c.want_err);
    EXPECT_EQ(got.out, "") << c.name;
  }
}

TEST(FileExits, GetMeetsTheEndOfRedirectedInput) {
  const RunResult got = RunProbeWithStdinFile({"get-stdin"}, "a\rZ");
  EXPECT_EQ(got.exit_code, 255);
  EXPECT_EQ(got.out, "a\rZ") << "have " << Visible(got.out);
  EXPECT_EQ(got.err, "   GET: End of File encountered\r\n") << "have " << Visible(got.err);
}

TEST(FileExits, StopWithATextReadFromAFileUnit) {
  torv_test::TempDir dir;
  dir.Write("msg.txt", "....File unit 3....");
  torv_test::RunOptions options;
  options.cwd = dir.path();
  const RunResult got = torv_test::RunProbe({"stop-file-text"}, options);
  EXPECT_EQ(got.exit_code, 0);
  EXPECT_EQ(got.err, "File unit 3\r\n") << "have " << Visible(got.err);
  EXPECT_EQ(got.out, "");
}

}  // namespace
