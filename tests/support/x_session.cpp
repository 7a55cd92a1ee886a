/*
 * Starts and ends the processes of a private X display. Spawn builds the child's environment and
 * descriptors; Xvfb uses it to start a server and learns the display number through a pipe, and
 * WindowManager then starts openbox on that display and polls until it answers. Both destructors
 * finish through End, so a WindowManager should go before its Xvfb.
 */
#include "tests/support/x_session.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/harness.h"

extern char** environ;

namespace torv_test {

namespace {

// Polls of 50 ms: a server may take seconds to come under the sanitizers on a busy machine.
constexpr int kPolls = 600;

void End(pid_t pid) {
  // kill with -1 would signal every process it may reach, so a failed start must stop here.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  // Reaps the child, so no zombie stays; blocks until it has ended.
  waitpid(pid, nullptr, 0);
}

}  // namespace

bool Have(const char* tool) {
  return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Output(const std::string& command) {
  std::string out = ShellOutput(command);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int in_fd,
            int out_fd, const std::string& cwd) {
  std::vector<char*> argv;
  // The pointers in argv point into these copies, which must neither change nor go before the
  // spawn call.
  std::vector<std::string> a = args;
  for (std::string& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::vector<std::string> e;
  for (char** p = environ; *p != nullptr; ++p) {
    const std::string entry = *p;
    // Dropped before env is added, so a caller's DISPLAY is the sole one and no second entry
    // competes with it.
    if (entry.rfind("TORV_", 0) == 0 || entry.rfind("DISPLAY=", 0) == 0) continue;
    e.push_back(entry);
  }
  e.insert(e.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (std::string& s : e) envp.push_back(s.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in_fd >= 0) posix_spawn_file_actions_adddup2(&actions, in_fd, 0);
  if (out_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    posix_spawn_file_actions_adddup2(&actions, out_fd, 2);
  }
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

Xvfb::Xvfb(const char* screen) {
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_ = Spawn(
      {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp"},
      {}, -1, -1);
  // With the parent's write end closed, read returns 0 if the server dies early, instead of
  // waiting forever.
  close(fds[1]);
  char digits[16] = {};
  size_t got = 0;
  // The number, then a line end, once the server takes connections.
  while (got + 1 < sizeof digits) {
    const ssize_t n = read(fds[0], digits + got, 1);
    // The line end isn't counted: "99" and a line end leave got at 2, giving ":99".
    if (n <= 0 || digits[got] == '\n') break;
    ++got;
  }
  close(fds[0]);
  // Appended in two steps: g++ 12 at -O3 reports a false -Wrestrict on a literal added in front
  // of a temporary string.
  if (got > 0) display_.append(":").append(digits, got);
}

Xvfb::~Xvfb() {
  End(pid_);
}

WindowManager::WindowManager(const Xvfb& x) {
  const int quiet = open("/dev/null", O_WRONLY);
  pid_ = Spawn({"openbox"}, {"DISPLAY=" + x.display()}, -1, quiet);
  // The child holds its own duplicates by now, so this closes just the parent's copy.
  close(quiet);
  // 600 polls with 50 ms between them: at least 30 s before ready_ is left false.
  for (int i = 0; i < kPolls; ++i) {
    if (Output("DISPLAY=" + x.display() + " xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null")
            .find("window id") != std::string::npos) {
      ready_ = true;
      break;
    }
    usleep(50000);
  }
}

WindowManager::~WindowManager() {
  End(pid_);
}

}  // namespace torv_test
