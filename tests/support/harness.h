// Test support: a fresh emulated PC and run-time over a temporary directory, with captured
// standard output and error; and the real binary run as a subprocess.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc/machine.h"
#include "runtime/runtime.h"

namespace torv_test {

// A temporary directory, removed with everything in it at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // Writes a file below the directory (name relative to it) and returns its full path.
  std::string Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::string path_;
};

// A pseudo-terminal pair, closed at destruction; ok() is false when none could be had.
struct PseudoTerminal {
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  // Gives up both descriptors to the caller, who closes them.
  void Release() { master = slave = -1; }
  bool ok() const { return master >= 0 && slave >= 0; }

  int master = -1;
  int slave = -1;
};

// What standard input is for an in-process machine.
enum class StdinKind {
  kNull,        // /dev/null
  kFile,        // a regular file holding stdin_bytes
  kPipe,        // a pipe holding stdin_bytes, then its end
  kOpenPipe,    // a pipe holding stdin_bytes whose writer stays open: nothing more, never an end
  kTerminal,    // a pseudo-terminal, so that unit 0 is the console; bytes written to
                // terminal_master() reach it
};

struct TestPcOptions {
  std::string command_tail;
  platform::DosVersion dos_version{5, 0};
  StdinKind stdin_kind = StdinKind::kNull;
  std::string stdin_bytes;
  // The display adapter (the `svga` card unless a test asks for another).
  platform::AdapterDescription adapter = platform::SvgaAdapter();
  // The virtual clock's count at power-on (0 unless a test asks).
  uint32_t initial_tick_count = 0;
  // The tick count's clock: the virtual one unless a test of real time asks for the host's.
  platform::ClockKind clock = platform::ClockKind::kVirtual;
  // Where snapshots go; empty: none.
  std::string snapshot_directory;
  // Drive D:'s pictures (host paths); empty: no drive D:.
  std::vector<std::string> picture_files;
  // With kTerminal: the terminal is also the console's key source, in raw mode, as the host makes
  // it when standard input is a terminal.
  bool terminal_keys = false;
};

// Options of a TestPc whose standard input is a terminal, so that unit 0 is the console (device
// information 0x93); with keys, the terminal is also where the console's keys come from.
TestPcOptions ConsoleOptions(bool keys = false);

// A machine and run-time whose current directory is a fresh temporary directory (the process's
// working directory moves there for the test's life).
class TestPc {
 public:
  explicit TestPc(const TestPcOptions& options = {});
  ~TestPc();

  TempDir dir;
  std::unique_ptr<platform::Machine> pc;
  std::unique_ptr<runtime::Runtime> rt;

  // Everything written to DOS handles 1 and 2 so far.
  std::string Stdout() const;
  std::string Stderr() const;
  // Runs body, which should end the program; returns the exit code, or -1 when body returned.
  int RunToExit(const std::function<void()>& body);
  // The descriptor behind a kOpenPipe stdin's writing end, to feed more bytes.
  int stdin_writer() const { return stdin_writer_; }
  // The other side of a kTerminal stdin; -1 when no pseudo-terminal could be had.
  int terminal_master() const { return terminal_master_; }
  // Types bytes on a kTerminal stdin and waits (at most two seconds) until they have reached
  // it. False when they did not.
  bool Type(const std::string& bytes);
  // What the program has written to a kTerminal stdin so far (its echo): at least want_bytes
  // when that many come within two seconds, and whatever follows within 50 ms.
  std::string TerminalOutput(size_t want_bytes = 0);

 private:
  std::string old_cwd_;
  int stdin_fd_ = -1;
  int stdin_writer_ = -1;
  int terminal_master_ = -1;
  int stdout_fd_ = -1;
  int stderr_fd_ = -1;
};

struct RunResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

struct RunOptions {
  // Set in addition to an environment without TORV_*, DISPLAY and WAYLAND_DISPLAY.
  std::vector<std::pair<std::string, std::string>> env;
  std::string stdin_bytes;  // fed through a pipe, or held in a file
  bool stdin_from_file = false;  // standard input redirected from a regular file, as "<" does
  std::string cwd;          // the current directory, or the test's own when empty
  // Standard output into this file (relative to cwd) instead of a capture, opened as the shell
  // opens it for ">" (emptied) or, with stdout_append, for ">>"; stderr_to_stdout sends standard
  // error to the same open file, as "2>&1" does. RunResult::out is then empty.
  std::string stdout_path;
  bool stdout_append = false;
  bool stderr_to_stdout = false;
  // Run as the unprivileged user nobody (uid and gid 65534, no groups) through setpriv, so that
  // file permissions bind also when the suite runs as root.
  bool unprivileged = false;
};

// Runs the torv binary with args; its standard input is a pipe (or a file) holding stdin_bytes.
RunResult RunTorv(const std::vector<std::string>& args, const RunOptions& options = {});
// Runs torv_probe (tests/probe/probe.h): args[0] names the probe command.
RunResult RunProbe(const std::vector<std::string>& args, const RunOptions& options = {});
// Runs another program (a path) the same way.
RunResult RunProgram(const std::string& binary, const std::vector<std::string>& args,
                     const RunOptions& options = {});

// The whole of a file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// A picture of samples/ (testcard.gif, photo.gif, anim.gif); empty when it cannot be read.
std::string ReadSample(const std::string& name);

// Bytes shown visibly in failure messages: control characters as \xNN.
std::string Visible(const std::string& bytes);

// What a shell command writes to its standard output (empty when it cannot be run).
std::string ShellOutput(const std::string& command);

}  // namespace torv_test
