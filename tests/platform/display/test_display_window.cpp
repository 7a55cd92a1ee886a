// The window display: key events as BIOS words (in-process), and the slide show of the test card
// in a window of an Xvfb server of the test's own: the window's title names the file, a
// screenshot of the window matches the snapshot of the same screen at the window's whole scale
// factor, keys sent with xdotool drive the show, the text screen after "?" shows the report in the
// text font, and closing the window ends the program with exit code 0; SDL2 is loaded only for a
// window. Skipped with a message where the build has no window display or Xvfb, xdotool or
// ImageMagick is missing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/display/text_font.h"
#include "platform/display/text_picture.h"
#include "tests/support/harness.h"
#include "tests/support/png_reader.h"
#include "tests/support/x_session.h"

#if TORV_WINDOW_DISPLAY
#include <SDL.h>

#include "platform/display/display_window.h"
#endif
#if TORV_TEST_X11
#include <X11/Xlib.h>
#endif

namespace {

using torv_test::Have;
using torv_test::Output;
using torv_test::Spawn;
using torv_test::WindowManager;
using torv_test::Xvfb;

// Polls of 50 ms: a window may take seconds to come under the sanitizers on a busy machine.
constexpr int kPolls = 600;


#if TORV_WINDOW_DISPLAY
TEST(WindowKeys, KeyEventsBecomeEnhancedKeyboardWords) {
  struct Case {
    const char* name;
    int scancode;
    uint16_t mods;
    uint16_t want;
  };
  const Case cases[] = {
      {"Enter", SDL_SCANCODE_RETURN, 0, 0x1C0D},
      {"question mark is Shift+slash", SDL_SCANCODE_SLASH, KMOD_LSHIFT, 0x353F},
      {"a", SDL_SCANCODE_A, 0, 0x1E61},
      {"Shift+a", SDL_SCANCODE_A, KMOD_RSHIFT, 0x1E41},
      {"Caps Lock a", SDL_SCANCODE_A, KMOD_CAPS, 0x1E41},
      {"Caps Lock Shift+a", SDL_SCANCODE_A, KMOD_CAPS | KMOD_LSHIFT, 0x1E61},
      {"Ctrl+C", SDL_SCANCODE_C, KMOD_LCTRL, 0x2E03},
      {"Alt+X", SDL_SCANCODE_X, KMOD_LALT, 0x2D00},
      {"Alt+1", SDL_SCANCODE_1, KMOD_LALT, 0x7800},
      {"Esc", SDL_SCANCODE_ESCAPE, 0, 0x011B},
      {"space", SDL_SCANCODE_SPACE, 0, 0x3920},
      {"Backspace", SDL_SCANCODE_BACKSPACE, 0, 0x0E08},
      {"Shift+Tab", SDL_SCANCODE_TAB, KMOD_LSHIFT, 0x0F00},
      {"Up", SDL_SCANCODE_UP, 0, 0x4800},
      {"Ctrl+Right", SDL_SCANCODE_RIGHT, KMOD_RCTRL, 0x7400},
      {"F1", SDL_SCANCODE_F1, 0, 0x3B00},
      {"Shift+F1", SDL_SCANCODE_F1, KMOD_LSHIFT, 0x5400},
      {"F12", SDL_SCANCODE_F12, 0, 0x8600},
      {"keypad Enter", SDL_SCANCODE_KP_ENTER, 0, 0xE00D},
      {"keypad 7 with Num Lock", SDL_SCANCODE_KP_7, KMOD_NUM, 0x4737},
      {"keypad 7 without", SDL_SCANCODE_KP_7, 0, 0x4700},
      {"a modifier alone", SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, 0},
  };
  for (const Case& c : cases) {
    const uint16_t have = platform::WindowKeyWord(c.scancode, c.mods);
    EXPECT_EQ(have, c.want) << c.name << ": have " << std::hex << have << ", want " << c.want;
  }
}
#endif

// ---- A real window ----------------------------------------------------------------------------

// The show of the test card (FILE_DELAY 400 s) in a window, in dir, with a terminal as its
// standard input and output (so that they are the console, which the window then is); or, as a
// desktop starts it, with standard input on /dev/null and standard output and error on
// output_path.
class WindowShow {
 public:
  WindowShow(const Xvfb& x, const torv_test::TempDir& dir, const std::string& output_path = "",
             const std::string& setting = "")
      : display_(x.display()) {
    if (!terminal_.ok()) return;
    dir.Write("testcard.gif", torv_test::ReadSample("testcard.gif"));
    std::vector<std::string> env = {"TORV_DISPLAY=window", "DISPLAY=" + display_,
                                    "TORV_SNAPSHOT=" + dir.path() + "/shots"};
    if (!setting.empty()) env.push_back(setting);
    int in_fd = terminal_.slave;
    int out_fd = terminal_.slave;
    if (!output_path.empty()) {
      in_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
      out_fd = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    pid_ = Spawn({TORV_BINARY, "TESTCARD", "400"}, env, in_fd, out_fd, dir.path());
    if (!output_path.empty()) {
      close(in_fd);
      close(out_fd);
    }
    fcntl(terminal_.master, F_SETFL, O_NONBLOCK);
  }
  ~WindowShow() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // The window's id, once it is mapped; empty when it never came.
  std::string WaitForWindow() {
    for (int i = 0; i < kPolls; ++i) {
      const std::string id = X("xdotool search --onlyvisible --name TORV 2>/dev/null | head -1");
      if (!id.empty()) return window_ = id;
      usleep(50000);
    }
    return "";
  }
  std::string X(const std::string& command) const {
    return Output("DISPLAY=" + display_ + " " + command);
  }
  void Key(const std::string& key) const {
    X("xdotool key --window " + window_ + " " + key);
    usleep(300000);
  }
  // The window's place and size as "X,Y WIDTHxHEIGHT".
  std::string Geometry() const {
    return X("xdotool getwindowgeometry --shell " + window_ +
             " | awk -F= '{ v[$1] = $2 } END { print v[\"X\"] \",\" v[\"Y\"] \" \" "
             "v[\"WIDTH\"] \"x\" v[\"HEIGHT\"] }'");
  }
  // A screenshot of the window's inside.
  bool Shot(const std::string& path) const {
    return std::system(("DISPLAY=" + display_ + " import -window " + window_ + " PNG24:" + path +
                        " >/dev/null 2>&1")
                           .c_str()) == 0;
  }
  // The exit code once the program ended (within about 10 s), or -1.
  int WaitForExit() {
    for (int i = 0; i < kPolls; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      Drain();
      usleep(50000);
    }
    return -1;
  }
  // What the program wrote to the terminal so far.
  const std::string& Drain() {
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(terminal_.master, buffer, sizeof buffer);
      if (n <= 0) break;
      written_.append(buffer, static_cast<size_t>(n));
    }
    return written_;
  }
  bool started() const { return pid_ > 0; }
  bool Running() const { return pid_ > 0 && !ended_ && waitpid(pid_, nullptr, WNOHANG) == 0; }
  const std::string& window() const { return window_; }

 private:
  std::string display_;
  torv_test::PseudoTerminal terminal_;
  pid_t pid_ = -1;
  bool ended_ = false;
  std::string window_;
  std::string written_;
};

bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

bool WaitForFile(const std::string& path) {
  for (int i = 0; i < kPolls && !FileExists(path); ++i) usleep(50000);
  usleep(100000);
  return FileExists(path);
}

uint32_t ColourAt(const torv_test::PngImage& image, uint32_t x, uint32_t y) {
  const size_t at = size_t{y} * image.width + x;
  const uint8_t* p = image.indexed ? image.palette.data() + size_t{image.pixels[at]} * 3
                                   : image.pixels.data() + at * 3;
  return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

// The screenshot (want_width x want_height) holds the snapshot's picture at a whole scale,
// centred on black: "" when it does, else the first difference.
std::string CompareScaled(const std::string& shot_path, const std::string& snapshot_path,
                          int want_scale, uint32_t want_width = 1280, uint32_t want_height = 960) {
  torv_test::PngImage shot;
  torv_test::PngImage snapshot;
  std::string error;
  if (!torv_test::ReadPng(shot_path, &shot, &error)) return "screenshot: " + error;
  if (!torv_test::ReadPng(snapshot_path, &snapshot, &error)) return "snapshot: " + error;
  if (shot.width != want_width || shot.height != want_height) {
    return "screenshot " + std::to_string(shot.width) + "x" + std::to_string(shot.height) +
           ", want " + std::to_string(want_width) + "x" + std::to_string(want_height);
  }
  const uint32_t left = (shot.width - snapshot.width * want_scale) / 2;
  const uint32_t top = (shot.height - snapshot.height * want_scale) / 2;
  for (uint32_t y = 0; y < shot.height; ++y) {
    for (uint32_t x = 0; x < shot.width; ++x) {
      const uint32_t have = ColourAt(shot, x, y);
      const bool inside = x >= left && y >= top && x < left + snapshot.width * want_scale &&
                          y < top + snapshot.height * want_scale;
      const uint32_t want =
          inside ? ColourAt(snapshot, (x - left) / want_scale, (y - top) / want_scale) : 0;
      if (have != want) {
        char text[96];
        std::snprintf(text, sizeof text, "pixel %u,%u: have %06X, want %06X", x, y, have, want);
        return text;
      }
    }
  }
  return "";
}

// The text screen of the report as the window should draw it, at scale 2.
std::string CompareReport(const std::string& shot_path) {
  std::vector<uint8_t> cells(80 * 25 * 2);
  for (size_t i = 0; i < cells.size(); i += 2) {
    cells[i] = ' ';
    cells[i + 1] = 0x07;
  }
  const struct {
    int row;
    const char* text;
  } lines[] = {{10, "      File Name:  TESTCARD.GIF"},
               {11, "      File Size:  640x480"},
               {15, "     Video Mode:  101"},
               {16, "     Video Size:  640x480x256"},
               {19, " Displayed Area:  640x480"}};
  for (const auto& line : lines) {
    const std::string text = line.text;
    for (size_t i = 0; i < text.size(); ++i) {
      cells[((line.row - 1) * 80 + 19 + i) * 2] = static_cast<uint8_t>(text[i]);
    }
  }
  std::vector<uint8_t> rgb(640 * 400 * 3);
  platform::DrawTextScreen(platform::TextCells{cells.data(), 80, 25},
                           // Each line is a record: it ends with CR LF, so the cursor waits at
                           // the start of row 20.
                           platform::TextCursor{19, 0}, true, rgb.data());
  torv_test::PngImage shot;
  std::string error;
  if (!torv_test::ReadPng(shot_path, &shot, &error)) return "screenshot: " + error;
  // The window keeps the 1280 x 960 of the test card: the 640 x 400 text screen at scale 2 is
  // centred in it, 80 rows of black above and below.
  if (shot.width != 1280 || shot.height != 960) {
    return "screenshot " + std::to_string(shot.width) + "x" + std::to_string(shot.height) +
           ", want 1280x960";
  }
  const uint8_t black[3] = {0, 0, 0};
  for (uint32_t y = 0; y < 960; ++y) {
    for (uint32_t x = 0; x < 1280; ++x) {
      const uint8_t* have = shot.pixels.data() + (size_t{y} * 1280 + x) * 3;
      const bool inside = y >= 80 && y < 880;
      const uint8_t* want = inside ? rgb.data() + (size_t{(y - 80) / 2} * 640 + x / 2) * 3 : black;
      if (have[0] != want[0] || have[1] != want[1] || have[2] != want[2]) {
        char text[96];
        std::snprintf(text, sizeof text, "pixel %u,%u (row %u, column %u) differs", x, y,
                      (y - 80) / 32 + 1, x / 16 + 1);
        return text;
      }
    }
  }
  return "";
}

// Why the window tests cannot run here, or "" when they can.
std::string MissingForWindows() {
  if (!platform::WindowDisplayBuilt()) return "this build has no window display (no SDL2)";
  for (const char* tool : {"Xvfb", "xdotool", "import"}) {
    if (!Have(tool)) return std::string(tool) + " is not installed";
  }
  return "";
}

TEST(WindowDisplay, ShowInAWindowUnderXvfb) {
  if (const std::string missing = MissingForWindows(); !missing.empty()) GTEST_SKIP() << missing;
  const Xvfb x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  const torv_test::TempDir dir;
  WindowShow show(x, dir);
  ASSERT_TRUE(show.started());
  ASSERT_FALSE(show.WaitForWindow().empty()) << "no window came";
  ASSERT_TRUE(WaitForFile(dir.path() + "/shots/000001.png"));
  usleep(300000);  // the refresh that follows the snapshot's wait
  EXPECT_EQ(show.X("xdotool getwindowname " + show.window()), "TESTCARD.GIF - TORV");
  // 640 x 480 on a 1280 x 1024 desktop: scale 2, the window's own size, centred on the desktop.
  const std::string geometry = show.Geometry();
  EXPECT_EQ(geometry, "0,32 1280x960");
  ASSERT_TRUE(show.Shot(dir.path() + "/window1.png"));
  EXPECT_EQ(CompareScaled(dir.path() + "/window1.png", dir.path() + "/shots/000001.png", 2), "")
      << "the test card";

  show.Key("question");
  ASSERT_TRUE(show.Shot(dir.path() + "/report.png"));
  EXPECT_EQ(CompareReport(dir.path() + "/report.png"), "") << "the report's text screen";
  EXPECT_EQ(show.Geometry(), geometry) << "the window kept its size and place in text mode";

  // Enter: no more files, so the show ends with the splash, in mode 13h (320 x 200: scale 4).
  show.Key("Return");
  ASSERT_TRUE(WaitForFile(dir.path() + "/shots/000002.png"));
  usleep(300000);
  ASSERT_TRUE(show.Shot(dir.path() + "/splash.png"));
  EXPECT_EQ(CompareScaled(dir.path() + "/splash.png", dir.path() + "/shots/000002.png", 4), "")
      << "the splash";
  EXPECT_EQ(show.Geometry(), geometry) << "the window kept its size and place in mode 13h";

  show.Key("x");
  EXPECT_EQ(show.WaitForExit(), 0) << "a key ends the splash and the program";
  EXPECT_NE(show.Drain().find("File Name:  TESTCARD.GIF"), std::string::npos)
      << "the terminal keeps a copy of the text: " << torv_test::Visible(show.Drain());
}

TEST(WindowDisplay, StartedFromTheDesktopTheReportShowsInTheWindow) {
  if (const std::string missing = MissingForWindows(); !missing.empty()) GTEST_SKIP() << missing;
  const Xvfb x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  struct Case {
    const char* name;
    bool to_file;  // else /dev/null
  };
  for (const Case& c : {Case{"standard output on /dev/null: the window", false},
                        Case{"standard output to a file: the file", true}}) {
    const torv_test::TempDir dir;
    const std::string out = c.to_file ? dir.path() + "/out" : "/dev/null";
    WindowShow show(x, dir, out);
    ASSERT_TRUE(show.started()) << c.name;
    ASSERT_FALSE(show.WaitForWindow().empty()) << c.name << ": no window came";
    ASSERT_TRUE(WaitForFile(dir.path() + "/shots/000001.png")) << c.name;
    show.Key("question");
    ASSERT_TRUE(show.Shot(dir.path() + "/report.png")) << c.name;
    const std::string in_window = CompareReport(dir.path() + "/report.png");
    // A key ends the report's wait, the next ends the splash: the run-time's file output is
    // written at the program's end.
    show.Key("x");
    ASSERT_TRUE(WaitForFile(dir.path() + "/shots/000002.png")) << c.name;
    show.Key("x");
    EXPECT_EQ(show.WaitForExit(), 0) << c.name;
    if (c.to_file) {
      EXPECT_NE(in_window, "") << c.name << ": the window shows no report";
      EXPECT_NE(torv_test::ReadFile(out).find("File Name:  TESTCARD.GIF"), std::string::npos)
          << c.name << ": " << torv_test::Visible(torv_test::ReadFile(out));
    } else {
      EXPECT_EQ(in_window, "") << c.name;
    }
  }
}

// The window's geometry once it ends with tail (within about 5 s), else the last seen.
std::string WaitForGeometry(const WindowShow& show, const std::string& tail) {
  std::string have;
  for (int i = 0; i < 100; ++i) {
    have = show.Geometry();
    if (have.size() >= tail.size() &&
        have.compare(have.size() - tail.size(), tail.size(), tail) == 0) {
      break;
    }
    usleep(50000);
  }
  return have;
}

TEST(WindowDisplay, FullScreenWhenAskedAndAltEnterTogglesIt) {
  if (const std::string missing = MissingForWindows(); !missing.empty()) GTEST_SKIP() << missing;
  if (!Have("openbox") || !Have("xprop")) {
    GTEST_SKIP() << "a window manager is missing: sudo apt-get install openbox x11-utils";
  }
  const Xvfb x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  const WindowManager manager(x);
  ASSERT_TRUE(manager.ready()) << "openbox did not start";
  const torv_test::TempDir dir;
  WindowShow show(x, dir, "", "TORV_FULLSCREEN=yes");
  ASSERT_TRUE(show.started());
  ASSERT_FALSE(show.WaitForWindow().empty())
      << "no window came; running " << show.Running() << ", wrote "
      << torv_test::Visible(show.Drain());
  ASSERT_TRUE(WaitForFile(dir.path() + "/shots/000001.png"));
  EXPECT_EQ(WaitForGeometry(show, "0,0 1280x1024"), "0,0 1280x1024") << "the whole screen";
  usleep(300000);
  // The test card at scale 2, centred on black: 32 rows above and below.
  ASSERT_TRUE(show.Shot(dir.path() + "/full.png"));
  EXPECT_EQ(
      CompareScaled(dir.path() + "/full.png", dir.path() + "/shots/000001.png", 2, 1280, 1024), "")
      << "the test card full screen";

  // Alt+Enter gives the window its size back (the window manager places it: its size is ours),
  // and again takes the whole screen; the program never sees the key (any key but Enter and "?"
  // would end the show, and the splash would follow).
  show.X("xdotool windowactivate --sync " + show.window());
  show.X("xdotool key alt+Return");
  const std::string windowed = WaitForGeometry(show, " 1280x960");
  EXPECT_NE(windowed.find(" 1280x960"), std::string::npos) << "have " << windowed;
  show.X("xdotool key alt+Return");
  EXPECT_EQ(WaitForGeometry(show, "0,0 1280x1024"), "0,0 1280x1024") << "full screen again";
  usleep(300000);
  EXPECT_FALSE(FileExists(dir.path() + "/shots/000002.png")) << "the show went on";
  EXPECT_TRUE(show.Running()) << "the program is still showing the test card";
}

#if TORV_TEST_X11
// Sends the window manager's close request (WM_DELETE_WINDOW), as a click on the close box does.
bool AskToClose(const std::string& display, const std::string& window) {
  Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = std::strtoul(window.c_str(), nullptr, 10);
  event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(d, event.xclient.window, False, NoEventMask, &event) != 0;
  XFlush(d);
  XCloseDisplay(d);
  return sent;
}

TEST(WindowDisplay, ClosingTheWindowEndsTheProgramWithZero) {
  if (const std::string missing = MissingForWindows(); !missing.empty()) GTEST_SKIP() << missing;
  const Xvfb x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  const torv_test::TempDir dir;
  WindowShow show(x, dir);
  ASSERT_TRUE(show.started());
  ASSERT_FALSE(show.WaitForWindow().empty()) << "no window came";
  ASSERT_TRUE(WaitForFile(dir.path() + "/shots/000001.png"));
  ASSERT_TRUE(AskToClose(x.display(), show.window()));
  // The show would wait 400 s before it went on by itself.
  EXPECT_EQ(show.WaitForExit(), 0) << "the program ended at once";
}
#endif

TEST(WindowDisplay, KeysCarryTheirShiftStates) {
  if (const std::string missing = MissingForWindows(); !missing.empty()) GTEST_SKIP() << missing;
  const Xvfb x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  const torv_test::TempDir dir;
  torv_test::PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ok());
  const std::string out = dir.path() + "/out";
  const pid_t pid = Spawn({TORV_PROBE, "keys-to-file", out, "4", "shifts"},
                          {"TORV_DISPLAY=window", "DISPLAY=" + x.display()}, terminal.slave,
                          terminal.slave);
  ASSERT_GT(pid, 0);
  std::string window;
  for (int i = 0; i < kPolls && window.empty(); ++i) {
    window = Output("DISPLAY=" + x.display() +
                    " xdotool search --onlyvisible --name TORV 2>/dev/null | head -1");
    if (window.empty()) usleep(50000);
  }
  ASSERT_FALSE(window.empty()) << "no window came";
  ASSERT_TRUE(WaitForFile(out + ".ready"));
  // The window gets the keyboard's focus (there is no window manager to give it), then each key
  // is pressed while its modifier is held down, so the state is there when it is read.
  Output("DISPLAY=" + x.display() + " xdotool windowfocus --sync " + window);
  for (const char* keys : {"keydown Shift_L key a sleep 0.3 keyup Shift_L",
                           "keydown Control_L key c sleep 0.3 keyup Control_L",
                           "keydown Alt_L key x sleep 0.3 keyup Alt_L", "key Return"}) {
    Output("DISPLAY=" + x.display() + " xdotool " + std::string(keys));
    usleep(200000);
  }
  int status = -1;
  for (int i = 0; i < kPolls; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    usleep(50000);
  }
  // AL: bit 1 left Shift, bit 2 Ctrl, bit 3 Alt; AH: bit 0 left Ctrl, bit 1 left Alt.
  EXPECT_EQ(torv_test::ReadFile(out), "1E41 0002\n2E03 0104\n2D00 0208\n1C0D 0000\n");
}

TEST(WindowDisplay, AWindowThatCannotOpenIsRefused) {
  if (!platform::WindowDisplayBuilt()) GTEST_SKIP() << "this build has no window display";
  torv_test::RunOptions options;
  options.env = {{"TORV_DISPLAY", "window"}, {"DISPLAY", ":31999"}};
  const torv_test::RunResult r = torv_test::RunTorv({"PICS"}, options);
  const std::string want_start = "torv: cannot open the window display: ";
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err.compare(0, want_start.size(), want_start), 0)
      << "have " << torv_test::Visible(r.err);
  EXPECT_EQ(r.out, "");
}

TEST(WindowDisplay, AWindowChosenByDefaultGivesWayWhenItCannotOpen) {
  // DISPLAY names no server: the default window cannot open, so the next choice (none, with
  // standard output a pipe) shows the usage screen as ever.
  torv_test::RunOptions options;
  options.env = {{"DISPLAY", ":31999"}};
  const torv_test::RunResult with_display = torv_test::RunTorv({"?"}, options);
  const torv_test::RunResult without = torv_test::RunTorv({"?"});
  EXPECT_EQ(with_display.exit_code, without.exit_code);
  EXPECT_EQ(with_display.out, without.out);
  EXPECT_EQ(with_display.err, "") << torv_test::Visible(with_display.err);
}

// SDL2 is loaded only when a window is opened: a library that cannot be loaded is a window that
// cannot be opened (refused when asked for, given way to when chosen by default), and a run
// without a window never loads SDL2 or the libraries behind it.
TEST(WindowDisplay, SdlIsLoadedOnlyForAWindow) {
  if (!platform::WindowDisplayBuilt()) GTEST_SKIP() << "this build has no window display";
  // A file of SDL2's name that is no library, found first through LD_LIBRARY_PATH.
  const torv_test::TempDir libraries;
  libraries.Write("libSDL2-2.0.so.0", "not a library\n");
  const std::pair<std::string, std::string> broken{"LD_LIBRARY_PATH", libraries.path()};

  torv_test::RunOptions asked;
  asked.env = {{"TORV_DISPLAY", "window"}, {"DISPLAY", ":31999"}, broken};
  const torv_test::RunResult refused = torv_test::RunTorv({"PICS"}, asked);
  const std::string want_start = "torv: cannot open the window display: ";
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err.compare(0, want_start.size(), want_start), 0)
      << "have " << torv_test::Visible(refused.err);
  EXPECT_NE(refused.err.find("libSDL2-2.0.so.0"), std::string::npos)
      << "the message names the library: " << torv_test::Visible(refused.err);
  EXPECT_EQ(refused.out, "");

  torv_test::RunOptions by_default;
  by_default.env = {{"DISPLAY", ":0"}, broken};
  const torv_test::RunResult gave_way = torv_test::RunTorv({"?"}, by_default);
  const torv_test::RunResult without = torv_test::RunTorv({"?"});
  EXPECT_EQ(gave_way.exit_code, without.exit_code);
  EXPECT_EQ(gave_way.out, without.out);
  EXPECT_EQ(gave_way.err, "") << torv_test::Visible(gave_way.err);

  // The dynamic loader's list of what the program needs at start (it then runs nothing).
  torv_test::RunOptions listing;
  listing.env = {{"LD_TRACE_LOADED_OBJECTS", "1"}};
  const torv_test::RunResult needed = torv_test::RunTorv({}, listing);
  EXPECT_NE(needed.out.find("libc.so"), std::string::npos) << torv_test::Visible(needed.out);
  for (const char* library : {"libSDL2", "libX11", "libwayland"}) {
    EXPECT_EQ(needed.out.find(library), std::string::npos)
        << library << " is loaded at start: " << torv_test::Visible(needed.out);
  }
}

TEST(WindowDisplay, DefaultChoiceOfDisplay) {
  using platform::DisplayKind;
  const DisplayKind window = platform::WindowDisplayBuilt() ? DisplayKind::kWindow
                                                            : DisplayKind::kTerminal;
  struct Case {
    const char* name;
    bool session, terminal;
    DisplayKind want;
  };
  const Case cases[] = {
      {"desktop and terminal", true, true, window},
      {"desktop, output redirected", true, false,
       platform::WindowDisplayBuilt() ? DisplayKind::kWindow : DisplayKind::kNone},
      {"terminal over SSH", false, true, DisplayKind::kTerminal},
      {"neither", false, false, DisplayKind::kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<int>(platform::DefaultDisplay(c.session, c.terminal)),
              static_cast<int>(c.want))
        << c.name;
  }
}

}  // namespace
