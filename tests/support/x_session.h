// An X session of a test's own: an Xvfb server on the display number it picks, a window manager
// on it, processes started with a chosen environment and descriptors, and the shell's output of a
// command, for the tests of the window display and of graphical terminals.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace torv_test {

// True when the command is on the PATH.
bool Have(const char* tool);

// What the shell command wrote to standard output, without its trailing line ends.
std::string Output(const std::string& command);

// Starts args with the environment less every TORV_* and DISPLAY variable, plus env; in_fd and
// out_fd (when not -1) become standard input, and output and error; cwd (when not empty) is the
// working directory. The process's id, or -1.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int in_fd,
            int out_fd, const std::string& cwd = "");

// An Xvfb server of width x height pixels, ended with the object.
class Xvfb {
 public:
  explicit Xvfb(const char* screen = "1280x1024x24");
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  // ":N", or empty when the server did not start.
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// openbox on the server (full screen is the window manager's to give), ready once it has
// announced itself on the root window.
class WindowManager {
 public:
  explicit WindowManager(const Xvfb& x);
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;
  bool ready() const { return ready_; }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
};

}  // namespace torv_test
