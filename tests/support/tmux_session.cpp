/*
 * Drives a private tmux server by composing shell command lines. Each call goes through Run, which
 * yields the exit status, or Output, which yields the text, and both name the same socket, so a
 * test's server stays apart from others. What the pane shows is learned by polling, since the
 * command in it runs on its own.
 */
#include "tests/support/tmux_session.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/harness.h"

namespace torv_test {

namespace {

// Wraps text as one sh word. A single quote can't stand inside single quotes, so it closes them,
// adds an escaped one and reopens: it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// Counted up per session, so several sessions of one process get different sockets; the process id
// parts processes.
int g_sessions = 0;

}  // namespace

bool HaveTmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

TmuxSession::TmuxSession(const std::string& command, int columns, int rows)
    : socket_("torv-test-" + std::to_string(getpid()) + "-" + std::to_string(++g_sessions)) {
  started_ = Run("new-session -d -s t -x " + std::to_string(columns) + " -y " +
                 std::to_string(rows) + " " + Quote(command)) == 0;
  // Keeps the pane after its command ends, so its last screen can still be read.
  if (started_) Run("set -t t remain-on-exit on");
}

TmuxSession::~TmuxSession() { Run("kill-server"); }

int TmuxSession::Run(const std::string& args) const {
  const std::string command = "TERM=xterm tmux -L " + socket_ + " " + args + " >/dev/null 2>&1";
  return std::system(command.c_str());
}

std::string TmuxSession::Output(const std::string& args) const {
  return ShellOutput("tmux -L " + socket_ + " " + args + " 2>/dev/null");
}

// keys reach the shell unquoted, so the caller quotes whatever sh would alter.
void TmuxSession::Keys(const std::string& keys) const {
  Run("send-keys -t t " + keys);
  usleep(250000);  // well past the 25 ms that part an Esc from what follows, even under load
}

std::string TmuxSession::Screen() const { return Output("capture-pane -p -t t"); }

std::string TmuxSession::Captured() const { return Output("capture-pane -e -p -t t"); }

std::string TmuxSession::Format(const std::string& format) const {
  std::string out = Output("display -p -t t " + Quote(format));
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

bool TmuxSession::WaitForFormat(const std::string& format, const std::string& want) const {
  for (int i = 0; i < 600; ++i) {  // up to 30 s: a loaded machine under the sanitizers
    if (Format(format) == want) return true;
    usleep(50000);
  }
  return false;
}

bool TmuxSession::WaitForText(const std::string& text) const {
  for (int i = 0; i < 600; ++i) {  // up to 30 s: a loaded machine under the sanitizers
    if (Screen().find(text) != std::string::npos) return true;
    usleep(50000);
  }
  return false;
}

bool WaitForFile(const std::string& path, int seconds) {
  // 100 polls of 10 ms make a second: the default 10 gives 1,000 polls.
  for (int i = 0; i < seconds * 100 && access(path.c_str(), F_OK) != 0; ++i) usleep(10000);
  usleep(50000);  // the writer may still be closing it
  return access(path.c_str(), F_OK) == 0;
}

}  // namespace torv_test
