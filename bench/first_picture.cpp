// The time from a viewer's start to its first picture, for bench/bench_first_picture.sh:
//
//   first_picture window PICTURE.rgb WIDTH HEIGHT -- COMMAND...
//     Starts COMMAND (standard input and output /dev/null) on the X server DISPLAY names and
//     prints the milliseconds until a window it mapped shows the whole picture: every 16th row
//     of the picture (and its last), read back from the server, equals the raw RGB file's rows
//     (each channel within 4, for the 6 bits a channel of a VGA palette),
//     at the place where the window centres it (the top-left corner when the window is the
//     picture's size). The command is then ended.
//
//   first_picture terminal SOCKET STAMP_FILE QUIET_MS -- COMMAND...
//     Runs COMMAND in the only pane of the tmux server on SOCKET (its size set beforehand) and
//     prints the milliseconds from its start to the last output the pane received before
//     QUIET_MS of silence, as a control-mode client of tmux sees it arrive. The start is the time
//     "first_picture stamp" writes just before it executes the command inside the pane.
//
//   first_picture stamp STAMP_FILE -- COMMAND...
//     Writes the monotonic clock (nanoseconds) to STAMP_FILE, then executes COMMAND.
//
// With FIRST_PICTURE_TRACE set, the terminal's form lists each output line's time and size on
// standard error (where the time goes).
//
// Polls every 0.2 ms; a run that shows nothing within 20 s prints "timeout" and exits with 1.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int64_t kTimeoutNs = 20'000'000'000;
constexpr int kRowStep = 16;

int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

void SleepNs(int64_t ns) {
  const timespec t{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
  nanosleep(&t, nullptr);
}

// Starts argv with standard input and output on /dev/null (or the given descriptors).
pid_t Start(char** argv, int in_fd = -1, int out_fd = -1) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int null_fd = open("/dev/null", O_RDWR);
  dup2(in_fd >= 0 ? in_fd : null_fd, 0);
  dup2(out_fd >= 0 ? out_fd : null_fd, 1);
  dup2(null_fd, 2);
  execvp(argv[0], argv);
  _exit(127);
}

void End(pid_t pid) {
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// A channel within 4 of the file's: a VGA palette has 6 bits a channel.
bool Near(unsigned long have, uint8_t want) { return have + 4 >= want && have <= want + 4u; }

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// True when the window shows the picture (rgb: width x height pixels, 3 bytes each).
bool ShowsPicture(Display* x, Window window, const std::vector<uint8_t>& rgb, int width,
                  int height) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(x, window, &attributes) || attributes.map_state != IsViewable) {
    return false;
  }
  if (attributes.width < width || attributes.height < height) return false;
  const int left = (attributes.width - width) / 2;
  const int top = (attributes.height - height) / 2;
  for (int step = 0; step * kRowStep < height + kRowStep - 1; ++step) {
    const int row = step * kRowStep < height ? step * kRowStep : height - 1;
    XImage* image = XGetImage(x, window, left, top + row, width, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    bool same = true;
    const uint8_t* want = rgb.data() + size_t{3} * width * row;
    for (int column = 0; column < width && same; ++column) {
      const unsigned long pixel = XGetPixel(image, column, 0);
      same = Near((pixel >> 16) & 0xFF, want[0]) && Near((pixel >> 8) & 0xFF, want[1]) &&
             Near(pixel & 0xFF, want[2]);
      want += 3;
    }
    XDestroyImage(image);
    if (!same) return false;
  }
  return true;
}

int TimeWindow(int argc, char** argv) {
  if (argc < 7 || std::strcmp(argv[5], "--") != 0) return 2;
  const int width = std::atoi(argv[3]);
  const int height = std::atoi(argv[4]);
  std::vector<uint8_t> rgb(size_t{3} * width * height);
  std::FILE* file = std::fopen(argv[2], "rb");
  if (file == nullptr || std::fread(rgb.data(), 1, rgb.size(), file) != rgb.size()) {
    std::fprintf(stderr, "first_picture: cannot read %s\n", argv[2]);
    return 2;
  }
  std::fclose(file);
  Display* x = XOpenDisplay(nullptr);
  if (x == nullptr) return 2;
  XSetErrorHandler(&IgnoreXErrors);
  const Window root = DefaultRootWindow(x);
  std::set<Window> before;
  Window unused = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(x, root, &unused, &parent, &children, &count)) {
    before.insert(children, children + count);
    XFree(children);
  }
  const int64_t start = NowNs();
  const pid_t pid = Start(argv + 6);
  int64_t shown = -1;
  while (shown < 0 && NowNs() - start < kTimeoutNs) {
    if (XQueryTree(x, root, &unused, &parent, &children, &count)) {
      for (unsigned i = 0; i < count && shown < 0; ++i) {
        if (before.count(children[i]) == 0 && ShowsPicture(x, children[i], rgb, width, height)) {
          shown = NowNs();
        }
      }
      XFree(children);
    }
    if (shown < 0) SleepNs(200'000);
  }
  End(pid);
  XCloseDisplay(x);
  if (shown < 0) {
    std::printf("timeout\n");
    return 1;
  }
  std::printf("%.1f\n", static_cast<double>(shown - start) / 1e6);
  return 0;
}

int Stamp(int argc, char** argv) {
  if (argc < 5 || std::strcmp(argv[3], "--") != 0) return 2;
  const int64_t now = NowNs();
  std::FILE* file = std::fopen(argv[2], "w");
  if (file == nullptr) return 2;
  std::fprintf(file, "%lld\n", static_cast<long long>(now));
  std::fclose(file);
  execvp(argv[4], argv + 4);
  return 127;
}

int TimeTerminal(int argc, char** argv) {
  if (argc < 7 || std::strcmp(argv[5], "--") != 0) return 2;
  const std::string socket = argv[2];
  const char* stamp_file = argv[3];
  const int64_t quiet_ns = std::atoll(argv[4]) * 1'000'000;
  std::remove(stamp_file);
  // A control-mode client: each "%output" line is output the pane received.
  int to_tmux[2];
  int from_tmux[2];
  if (pipe(to_tmux) != 0 || pipe(from_tmux) != 0) return 2;
  std::vector<std::string> control = {"tmux", "-L", socket, "-C", "attach"};
  std::vector<char*> control_argv;
  for (std::string& s : control) control_argv.push_back(s.data());
  control_argv.push_back(nullptr);
  const pid_t client = Start(control_argv.data(), to_tmux[0], from_tmux[1]);
  close(to_tmux[0]);
  close(from_tmux[1]);
  // The command, started in the pane through "first_picture stamp".
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return 2;
  std::string command = std::string(self) + " stamp " + stamp_file + " --";
  for (int i = 6; i < argc; ++i) command += std::string(" ") + argv[i];
  command += "; sleep 1000";
  // Waits for the client's first reply so that no output of the command is missed.
  std::string line;
  auto read_line = [&](int timeout_ms, int64_t* at) {
    line.clear();
    for (;;) {
      pollfd p{from_tmux[0], POLLIN, 0};
      if (poll(&p, 1, timeout_ms) <= 0) return false;
      char c = 0;
      if (read(from_tmux[0], &c, 1) != 1) return false;
      if (c == '\n') {
        *at = NowNs();
        return true;
      }
      line += c;
    }
  };
  int64_t at = 0;
  read_line(5000, &at);
  char cwd[4096] = {};
  if (getcwd(cwd, sizeof cwd - 1) == nullptr) return 2;
  const std::string respawn =
      "tmux -L " + socket + " respawn-pane -k -c '" + cwd + "' '" + command + "'";
  if (std::system(respawn.c_str()) != 0) return 2;
  int64_t last_output = -1;
  const int64_t begin = NowNs();
  while (NowNs() - begin < kTimeoutNs) {
    const int64_t wait_ns = last_output < 0 ? kTimeoutNs : last_output + quiet_ns - NowNs();
    if (wait_ns <= 0) break;
    if (!read_line(static_cast<int>(wait_ns / 1'000'000) + 1, &at)) {
      if (last_output >= 0) break;
      continue;
    }
    if (line.rfind("%output ", 0) == 0 || line.rfind("%extended-output ", 0) == 0) {
      last_output = at;
      if (std::getenv("FIRST_PICTURE_TRACE") != nullptr) {
        std::fprintf(stderr, "%.1f ms %zu bytes %.60s\n", static_cast<double>(at) / 1e6,
                     line.size(), line.c_str());
      }
    }
  }
  close(to_tmux[1]);
  End(client);
  long long started = 0;
  std::FILE* file = std::fopen(stamp_file, "r");
  if (file == nullptr || std::fscanf(file, "%lld", &started) != 1 || last_output < 0) {
    if (file != nullptr) std::fclose(file);
    std::printf("timeout\n");
    return 1;
  }
  std::fclose(file);
  std::printf("%.1f\n", static_cast<double>(last_output - started) / 1e6);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "window") == 0) return TimeWindow(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "terminal") == 0) return TimeTerminal(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "stamp") == 0) return Stamp(argc, argv);
  std::fprintf(stderr,
               "usage: first_picture window PICTURE.rgb WIDTH HEIGHT -- COMMAND...\n"
               "       first_picture terminal SOCKET STAMP_FILE QUIET_MS -- COMMAND...\n"
               "       first_picture stamp STAMP_FILE -- COMMAND...\n");
  return 2;
}
