/*
 * Gives tests two ways to run code: in this process on an emulated machine, or as a subprocess
 * with its output captured. TestPc moves the process into a temporary directory, prepares
 * descriptors for standard input, output and error, and builds the machine and then the run-time
 * over them. RunBinary does the same job for a real executable and waits for it to end. Both
 * capture output in unlinked temporary files, which ReadFd reads from the start without moving the
 * offset the writer uses. Because TestPc changes the working directory of the whole process,
 * lifetimes of two of them should nest.
 */
#include "tests/support/harness.h"

#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace torv_test {

namespace {

// Reads with pread at an offset of its own. A plain read would move the file offset the running
// program shares, and its next write would land in the wrong place.
std::string ReadFd(int fd) {
  std::string bytes;
  if (fd < 0) return bytes;
  char buffer[4096];
  off_t offset = 0;
  for (;;) {
    const ssize_t n = pread(fd, buffer, sizeof buffer, offset);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
    offset += n;
  }
  return bytes;
}

// The name is removed at once, so the file lives only as long as a descriptor refers to it and
// leaves nothing to delete. The caller closes the descriptor.
int TempFile() {
  char name[] = "/tmp/torv-test-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  unlink(name);
  return fd;
}

// write may take fewer bytes than offered, so the loop goes on from where it stopped.
void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) throw std::runtime_error("write failed");
    done += static_cast<size_t>(n);
  }
}

}  // namespace

TempDir::TempDir() {
  char name[] = "/tmp/torv-dir-XXXXXX";
  if (mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = name;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Read-only files and directories must not keep the tree alive.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // Runs before increment steps into the entry, so a directory without permissions is opened up
    // before it has to be listed.
    chmod(it->path().c_str(), 0700);
  }
  // The error_code form reports failure without throwing, which a destructor must not do.
  std::filesystem::remove_all(path_, ignored);
}

// Parent directories are made as needed, so "a/b.gif" works in an empty directory; a file already
// there is emptied first.
std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
  const std::filesystem::path full = std::filesystem::path(path_) / name;
  std::filesystem::create_directories(full.parent_path());
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return full.string();
}

std::string TempDir::Read(const std::string& name) const {
  return ReadFile((std::filesystem::path(path_) / name).string());
}

bool TempDir::Exists(const std::string& name) const {
  return std::filesystem::exists(std::filesystem::path(path_) / name);
}

// The slave can be opened only after grantpt and unlockpt. O_NOCTTY keeps the pair from becoming
// the test process's controlling terminal. When a step fails both members end as -1, so the
// destructor closes nothing twice.
PseudoTerminal::PseudoTerminal() {
  master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) return;
  if (grantpt(master) == 0 && unlockpt(master) == 0) {
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  }
  if (slave < 0) {
    close(master);
    master = -1;
  }
}

PseudoTerminal::~PseudoTerminal() {
  if (slave >= 0) close(slave);
  if (master >= 0) close(master);
}

TestPc::TestPc(const TestPcOptions& options) {
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) != nullptr) old_cwd_ = cwd;
  if (chdir(dir.path().c_str()) != 0) throw std::runtime_error("chdir failed");

  switch (options.stdin_kind) {
    case StdinKind::kNull:
      stdin_fd_ = open("/dev/null", O_RDONLY);
      break;
    case StdinKind::kFile:
      stdin_fd_ = TempFile();
      WriteAll(stdin_fd_, options.stdin_bytes);
      // WriteAll leaves the offset at the end of the file; without the rewind the first read would
      // find no input.
      lseek(stdin_fd_, 0, SEEK_SET);
      break;
    case StdinKind::kPipe:
    case StdinKind::kOpenPipe: {
      int fds[2];
      if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
      // Nothing reads the pipe yet, so stdin_bytes must fit its capacity or this write blocks for
      // good.
      WriteAll(fds[1], options.stdin_bytes);
      stdin_fd_ = fds[0];
      // A reader sees the end of a pipe only once every writing descriptor is closed. Keeping this
      // one open makes a read past stdin_bytes wait instead.
      if (options.stdin_kind == StdinKind::kPipe) {
        close(fds[1]);
      } else {
        stdin_writer_ = fds[1];
      }
      break;
    }
    case StdinKind::kTerminal: {
      PseudoTerminal pty;
      if (pty.ok()) {
        terminal_master_ = pty.master;
        stdin_fd_ = pty.slave;
        // Without this the destructor of pty would close both descriptors at the end of this
        // block, while the machine still needs them.
        pty.Release();
      } else {
        // With no pseudo-terminal the test still gets a machine; terminal_master_ stays -1, which
        // makes Type return false and TerminalOutput return nothing.
        stdin_fd_ = open("/dev/null", O_RDONLY);
      }
      break;
    }
  }
  stdout_fd_ = TempFile();
  stderr_fd_ = TempFile();

  platform::MachineConfig config;
  config.command_tail = options.command_tail;
  config.dos_version = options.dos_version;
  config.stdin_fd = stdin_fd_;
  config.stdout_fd = stdout_fd_;
  config.stderr_fd = stderr_fd_;
  config.current_directory = dir.path();
  config.adapter = options.adapter;
  config.clock = options.clock;
  config.initial_tick_count = options.initial_tick_count;
  config.snapshot_directory = options.snapshot_directory;
  config.picture_files = options.picture_files;
  config.use_terminal = options.stdin_kind == StdinKind::kTerminal && options.terminal_keys;
  pc = std::make_unique<platform::Machine>(config);
  rt = std::make_unique<runtime::Runtime>(*pc);
}

// Takes things down in reverse: the run-time, built on *pc, goes before the machine, and the
// descriptors close after both. The working directory is restored in the body because the member
// dir deletes its tree only after the body has finished.
TestPc::~TestPc() {
  rt.reset();
  pc.reset();
  for (int fd : {stdin_fd_, stdin_writer_, terminal_master_, stdout_fd_, stderr_fd_}) {
    if (fd >= 0) close(fd);
  }
  if (!old_cwd_.empty() && chdir(old_cwd_.c_str()) != 0) perror("chdir");
}

TestPcOptions ConsoleOptions(bool keys) {
  TestPcOptions options;
  options.stdin_kind = StdinKind::kTerminal;
  options.terminal_keys = keys;
  return options;
}

// Counts the bytes waiting before it writes, then polls until that many more are there: with 3
// waiting and 2 typed it waits for 5. Nothing may read the terminal meanwhile, or the count falls
// short and the result is false. 200 rounds of 10 ms make the two seconds.
bool TestPc::Type(const std::string& bytes) {
  if (terminal_master_ < 0) return false;
  int before = 0;
  ioctl(stdin_fd_, FIONREAD, &before);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(terminal_master_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  // The terminal hands the bytes on to its reading side a moment later.
  for (int i = 0; i < 200; ++i) {
    int waiting = 0;
    if (ioctl(stdin_fd_, FIONREAD, &waiting) == 0 &&
        waiting >= before + static_cast<int>(bytes.size())) {
      return true;
    }
    usleep(10000);
  }
  return false;
}

std::string TestPc::TerminalOutput(size_t want_bytes) {
  std::string bytes;
  if (terminal_master_ < 0) return bytes;
  for (;;) {
    // The terminal hands written bytes on to its other side a moment later.
    pollfd p{terminal_master_, POLLIN, 0};
    // The limit applies to each wait, not to the call as a whole: every chunk that arrives starts
    // a new one.
    if (poll(&p, 1, bytes.size() < want_bytes ? 2000 : 50) <= 0) break;
    char buffer[256];
    const ssize_t n = read(terminal_master_, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

std::string TestPc::Stdout() const { return ReadFd(stdout_fd_); }
std::string TestPc::Stderr() const { return ReadFd(stderr_fd_); }

// The emulated program ends by throwing ProgramExit, which is caught here; other exceptions pass
// through to the test.
int TestPc::RunToExit(const std::function<void()>& body) {
  try {
    body();
  } catch (const platform::ProgramExit& exit) {
    return exit.code;
  }
  return -1;
}

namespace {

constexpr char kSetpriv[] = "/usr/bin/setpriv";

// Prepares input, environment and arguments, spawns the program with its descriptors redirected,
// feeds the remaining input, and collects the output once the program has ended.
RunResult RunBinary(const char* binary, const std::vector<std::string>& args,
                    const RunOptions& options) {
  int in_pipe[2] = {-1, -1}, out_file = TempFile(), err_file = TempFile();
  int in_file = -1;
  if (options.stdin_from_file) {
    in_file = TempFile();
    WriteAll(in_file, options.stdin_bytes);
    lseek(in_file, 0, SEEK_SET);
  } else if (pipe(in_pipe) != 0) {
    throw std::runtime_error("pipe failed");
  }
  // What fits the pipe is in it before the program starts, as when a command that has finished
  // feeds it: a program that polls its input at once finds every key there, however fast it
  // starts. The rest follows once it runs.
  size_t done = 0;
  if (in_pipe[1] >= 0) {
    const int capacity = fcntl(in_pipe[1], F_GETPIPE_SZ);
    // Limited to the capacity because no reader exists yet and a fuller pipe would block. With
    // 100000 bytes and a capacity of 65536, 34464 are left for after the spawn.
    const size_t first =
        std::min(options.stdin_bytes.size(), capacity > 0 ? static_cast<size_t>(capacity) : 4096);
    while (done < first) {
      const ssize_t n = write(in_pipe[1], options.stdin_bytes.data() + done, first - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
  }

  std::vector<std::string> env_strings;
  // No TORV_* setting and no graphical session from the test's own environment: a run opens a
  // window only when its test asks for one.
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "TORV_", 5) == 0 || std::strncmp(*e, "DISPLAY=", 8) == 0 ||
        std::strncmp(*e, "WAYLAND_DISPLAY=", 16) == 0) {
      continue;
    }
    env_strings.emplace_back(*e);
  }
  // Added after the filter, so a test can still set TORV_* or DISPLAY itself.
  for (const auto& [name, value] : options.env) env_strings.push_back(name + "=" + value);
  std::vector<char*> envp;
  // These pointers lead into env_strings, so they are taken once it is complete; a later push_back
  // could move the strings.
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::vector<std::string> argv_strings;
  if (options.unprivileged) {
    // The final "--" ends setpriv's own options, so that what follows is taken as the program and
    // its arguments.
    argv_strings = {kSetpriv, "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
  }
  argv_strings.emplace_back(binary);
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in_file >= 0) {
    posix_spawn_file_actions_adddup2(&actions, in_file, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    // If the child kept the writing end, its own standard input would never reach an end.
    posix_spawn_file_actions_addclose(&actions, in_pipe[1]);
  }
  int redirect = -1;
  if (!options.stdout_path.empty()) {
    // The file is opened here, before the child changes directory, so cwd has to be put in front
    // by hand.
    const std::string path =
        options.cwd.empty() ? options.stdout_path : options.cwd + "/" + options.stdout_path;
    redirect = open(path.c_str(),
                    O_WRONLY | O_CREAT | O_CLOEXEC | (options.stdout_append ? O_APPEND : O_TRUNC),
                    0644);
    if (redirect < 0) throw std::runtime_error("cannot open " + path);
  }
  posix_spawn_file_actions_adddup2(&actions, redirect >= 0 ? redirect : out_file, 1);
  // The actions run in order, so descriptor 1 is already redirected when it is copied to 2, and
  // both share one open file and offset.
  posix_spawn_file_actions_adddup2(&actions, options.stderr_to_stdout ? 1 : err_file, 2);
  if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());

  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, options.unprivileged ? kSetpriv : binary, &actions,
                                  nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (in_file >= 0) close(in_file);
  // With the reading end closed here, a write to a child that has exited fails instead of
  // blocking.
  if (in_pipe[0] >= 0) close(in_pipe[0]);
  if (redirect >= 0) close(redirect);
  if (spawned != 0) throw std::runtime_error("posix_spawn failed");
  // A program may exit without reading its input. The write then returns an error and ends the
  // loop, where the signal would kill the test process.
  signal(SIGPIPE, SIG_IGN);
  while (in_pipe[1] >= 0 && done < options.stdin_bytes.size()) {
    const ssize_t n =
        write(in_pipe[1], options.stdin_bytes.data() + done, options.stdin_bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // Must come before waitpid: a program that reads to the end of its input would otherwise never
  // exit.
  if (in_pipe[1] >= 0) close(in_pipe[1]);

  int status = 0;
  waitpid(pid, &status, 0);
  RunResult result;
  // Death by a signal is reported as a shell does it: signal 11 gives 139.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = ReadFd(out_file);
  result.err = ReadFd(err_file);
  close(out_file);
  close(err_file);
  return result;
}

}  // namespace

RunResult RunTorv(const std::vector<std::string>& args, const RunOptions& options) {
  return RunBinary(TORV_BINARY, args, options);
}

RunResult RunProbe(const std::vector<std::string>& args, const RunOptions& options) {
  return RunBinary(TORV_PROBE, args, options);
}

RunResult RunProgram(const std::string& binary, const std::vector<std::string>& args,
                     const RunOptions& options) {
  return RunBinary(binary.c_str(), args, options);
}

std::string ShellOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string ReadSample(const std::string& name) {
  return ReadFile(std::string(TORV_SAMPLES) + "/" + name);
}

// The backslash is escaped too, as \x5C, so a \x0A in the result always means a newline byte and
// not four typed characters. The loop variable is unsigned so that bytes from 0x80 up print as two
// digits.
std::string Visible(const std::string& bytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    }
  }
  return shown;
}

}  // namespace torv_test
