// A tmux server of the test's own (its own socket) with one session, for tests of the real
// terminal: keys sent as a user types them, the screen and the pane's modes read back.
#pragma once

#include <string>

namespace torv_test {

bool HaveTmux();

class TmuxSession {
 public:
  // Starts command (run by sh) in a session of columns x rows.
  TmuxSession(const std::string& command, int columns, int rows);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool started() const { return started_; }
  // tmux send-keys with keys as tmux reads them ("Enter", "-l '?'").
  void Keys(const std::string& keys) const;
  // The pane's text, one line a row (capture-pane -p).
  std::string Screen() const;
  // The same with the escape sequences of its colours and attributes (capture-pane -e -p).
  std::string Captured() const;
  // A format of the pane ("#{alternate_on}"), as tmux display -p gives it, without the line end.
  std::string Format(const std::string& format) const;
  // Waits (at most about 10 s) until Format(format) is want; false when it never was.
  bool WaitForFormat(const std::string& format, const std::string& want) const;
  // Waits until the screen holds text; false when it never did.
  bool WaitForText(const std::string& text) const;

 private:
  std::string Output(const std::string& args) const;
  int Run(const std::string& args) const;

  std::string socket_;
  bool started_ = false;
};

// Waits (at most about seconds) for a file to exist.
bool WaitForFile(const std::string& path, int seconds = 10);

}  // namespace torv_test
