// The terminal display in real terminals that speak a graphics protocol, each under an Xvfb server
// of the test's own: sixel in xterm as a VT340, and the kitty protocol in kitty (with Mesa's
// software OpenGL). The show of the test card, then the splash, then the end: screenshots of the
// terminal, compared with the snapshots of the same screens. Each picture is at the resolution of
// the terminal's pixels, scaled to fit its text area with square pixels (the last row kept free
// for sixel) and centred, in the snapshot's colours, on black; after the splash nothing of the
// card is left, and after the end no picture at all. Skipped with the apt-get line where the
// terminal is not installed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/png_reader.h"
#include "tests/support/x_session.h"

namespace {

using torv_test::Have;
using torv_test::Output;
using torv_test::Xvfb;

// Polls of 50 ms: a terminal under software OpenGL may take seconds to come on a busy machine.
constexpr int kPolls = 600;

struct GraphicsTerminal {
  const char* name;
  const char* package;
  // The terminal's command line up to the command it runs (given as "sh -c COMMAND").
  std::vector<std::string> command;
  std::vector<std::string> env;
  bool sixel;  // the last row stays free
};

uint32_t SnapshotColour(const torv_test::PngImage& image, uint32_t x, uint32_t y) {
  const size_t at = size_t{y} * image.width + x;
  const uint8_t* p = image.indexed ? image.palette.data() + size_t{image.pixels[at]} * 3
                                   : image.pixels.data() + at * 3;
  return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

bool Near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
    // Sixel gives colours in percent: a channel comes back within 3 of what was sent.
    if (d > 4 || d < -4) return false;
  }
  return true;
}

// The terminal's text area in a screenshot of its window.
struct TextArea {
  int left = 0;
  int top = 0;
  int columns = 0;
  int rows = 0;
  int cell_width = 0;
  int cell_height = 0;
};

// The screenshot's text area holds the snapshot scaled to fit rows_used rows with square pixels,
// centred, on black: "" when it does, else what differs.
std::string ComparePicture(const torv_test::PngImage& shot, const TextArea& area, int rows_used,
                           const torv_test::PngImage& snapshot) {
  const int area_w = area.columns * area.cell_width;
  const int area_h = rows_used * area.cell_height;
  // Scaled by the smaller of the two ratios; the other side rounded.
  int w = area_w;
  int h =
      static_cast<int>((int64_t{snapshot.height} * area_w + snapshot.width / 2) / snapshot.width);
  if (h > area_h) {
    h = area_h;
    w = static_cast<int>((int64_t{snapshot.width} * area_h + snapshot.height / 2) /
                         snapshot.height);
  }
  const int x0 = (area_w - w) / 2;
  const int y0 = (area_h - h) / 2;
  size_t wrong = 0;
  std::string first;
  const int full_h = area.rows * area.cell_height;
  for (int y = 0; y < full_h; ++y) {
    for (int x = 0; x < area_w; ++x) {
      const size_t at = (size_t{static_cast<uint32_t>(area.top + y)} * shot.width +
                         static_cast<uint32_t>(area.left + x)) *
                        3;
      const uint32_t have = uint32_t{shot.pixels[at]} << 16 | uint32_t{shot.pixels[at + 1]} << 8 |
                            shot.pixels[at + 2];
      const bool inside = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
      const uint32_t want =
          inside ? SnapshotColour(snapshot,
                                  static_cast<uint32_t>((x - x0) * int64_t{snapshot.width} / w),
                                  static_cast<uint32_t>((y - y0) * int64_t{snapshot.height} / h))
                 : 0;
      if (Near(have, want)) continue;
      if (wrong++ == 0) {
        char text[128];
        std::snprintf(text, sizeof text, "pixel %d,%d of the text area: have %06X, want %06X", x, y,
                      have, want);
        first = text;
      }
    }
  }
  // A pixel's width of rounding at the picture's edges is allowed.
  if (wrong * 200 > size_t{static_cast<uint32_t>(w + h)} * 4) {
    return std::to_string(wrong) + " pixels differ (picture " + std::to_string(w) + "x" +
           std::to_string(h) + " at " + std::to_string(x0) + "," + std::to_string(y0) +
           "); first " + first;
  }
  return "";
}

// The share of the text area in its most common colour, in thousandths.
int CommonColourShare(const torv_test::PngImage& shot, const TextArea& area) {
  std::map<uint32_t, size_t> counts;
  const int area_w = area.columns * area.cell_width;
  const int area_h = area.rows * area.cell_height;
  for (int y = 0; y < area_h; ++y) {
    for (int x = 0; x < area_w; ++x) {
      const size_t at = (size_t{static_cast<uint32_t>(area.top + y)} * shot.width +
                         static_cast<uint32_t>(area.left + x)) *
                        3;
      ++counts[uint32_t{shot.pixels[at]} << 16 | uint32_t{shot.pixels[at + 1]} << 8 |
               shot.pixels[at + 2]];
    }
  }
  size_t most = 0;
  for (const auto& entry : counts) most = std::max(most, entry.second);
  return static_cast<int>(most * 1000 / (size_t{static_cast<uint32_t>(area_w)} * area_h));
}

class TerminalShow {
 public:
  TerminalShow(const Xvfb& x, const torv_test::TempDir& dir, const GraphicsTerminal& terminal)
      : display_(x.display()), dir_(dir.path()) {
    dir.Write("testcard.gif", torv_test::ReadSample("testcard.gif"));
    // The text area's size in cells and pixels first (perl is part of every Debian system); the
    // show starts two seconds later, when the terminal is ready to answer the graphics query in
    // time (kitty under software OpenGL may take longer than that right after its start).
    const std::string command =
        "perl -e 'ioctl(STDIN, 0x5413, $w = \"\\0\" x 8); print join(\" \", unpack(\"S4\", $w))' "
        ">" +
        dir_ + "/size; sleep 2; TORV_DISPLAY=terminal TORV_SNAPSHOT=" + dir_ +
        "/shots " TORV_BINARY " TESTCARD 400; sleep 1000";
    std::vector<std::string> args = terminal.command;
    args.insert(args.end(), {"sh", "-c", command});
    std::vector<std::string> env = {"DISPLAY=" + display_};
    env.insert(env.end(), terminal.env.begin(), terminal.env.end());
    pid_ = torv_test::Spawn(args, env, -1, -1, dir_);
  }
  ~TerminalShow() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  std::string X(const std::string& command) const {
    return Output("DISPLAY=" + display_ + " " + command);
  }
  // The window and its text area, once the terminal reported its size.
  bool WaitForTerminal(TextArea* area) {
    for (int i = 0; i < kPolls && window_.empty(); ++i) {
      window_ = X("xdotool search --onlyvisible --pid " + std::to_string(pid_) +
                  " 2>/dev/null | head -1");
      if (window_.empty()) usleep(50000);
    }
    if (window_.empty()) return false;
    int rows = 0, columns = 0, width = 0, height = 0;
    for (int i = 0; i < kPolls; ++i) {
      if (std::sscanf(torv_test::ReadFile(dir_ + "/size").c_str(), "%d %d %d %d", &rows, &columns,
                      &width, &height) == 4) {
        break;
      }
      usleep(50000);
    }
    if (rows <= 0 || columns <= 0 || width <= 0 || height <= 0) return false;
    int window_w = 0, window_h = 0;
    if (std::sscanf(
            X("xdotool getwindowgeometry " + window_ + " | awk '/Geometry/ { print $2 }'").c_str(),
            "%dx%d", &window_w, &window_h) != 2) {
      return false;
    }
    area->columns = columns;
    area->rows = rows;
    area->cell_width = width / columns;
    area->cell_height = height / rows;
    // The text area is centred in the window (xterm's inner border, kitty's padding); xterm
    // gives the window's size in pixels, kitty the text area's.
    area->left = (window_w - columns * area->cell_width) / 2;
    area->top = (window_h - rows * area->cell_height) / 2;
    return true;
  }
  bool Shot(torv_test::PngImage* image) const {
    const std::string path = dir_ + "/screen.png";
    if (std::system(("DISPLAY=" + display_ + " import -window " + window_ + " PNG24:" + path +
                     " >/dev/null 2>&1")
                        .c_str()) != 0) {
      return false;
    }
    std::string error;
    return torv_test::ReadPng(path, image, &error) && !image->indexed;
  }
  void Key(const std::string& key) const {
    X("xdotool windowfocus --sync " + window_ + " key " + key);
  }

 private:
  std::string display_;
  std::string dir_;
  pid_t pid_ = -1;
  std::string window_;
};

bool WaitForFile(const std::string& path) {
  for (int i = 0; i < kPolls && access(path.c_str(), F_OK) != 0; ++i) usleep(50000);
  return access(path.c_str(), F_OK) == 0;
}

// Screenshots until the picture matches (a terminal draws in its own time), about 5 s at most.
std::string WaitForPicture(const TerminalShow& show, const TextArea& area, int rows_used,
                           const std::string& snapshot_path) {
  torv_test::PngImage snapshot;
  std::string why = "no screenshot";
  for (int i = 0; i < 25; ++i) {
    usleep(200000);
    // The snapshot may still be being written when it first shows.
    std::string error;
    if (snapshot.width == 0 && !torv_test::ReadPng(snapshot_path, &snapshot, &error)) {
      why = "snapshot: " + error;
      snapshot = torv_test::PngImage{};
      continue;
    }
    torv_test::PngImage shot;
    if (!show.Shot(&shot)) continue;
    why = ComparePicture(shot, area, rows_used, snapshot);
    if (why.empty()) return "";
  }
  return why;
}

void ShowInATerminal(const GraphicsTerminal& terminal) {
  const std::string program = terminal.command[0];
  if (!Have(program.c_str())) {
    GTEST_SKIP() << program << " is not installed: sudo apt-get install " << terminal.package;
  }
  for (const char* tool : {"Xvfb", "xdotool", "import"}) {
    if (!Have(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  // On a loaded machine the terminal now and then fails to open the new server's display: such
  // a start is made again, up to three times, before the test gives up.
  std::unique_ptr<Xvfb> server;
  std::unique_ptr<torv_test::TempDir> scratch;
  std::unique_ptr<TerminalShow> started;
  TextArea area;
  for (int attempt = 0; attempt < 3 && started == nullptr; ++attempt) {
    scratch.reset();
    server = std::make_unique<Xvfb>();
    if (server->display().empty()) continue;
    scratch = std::make_unique<torv_test::TempDir>();
    started = std::make_unique<TerminalShow>(*server, *scratch, terminal);
    if (!started->WaitForTerminal(&area)) started.reset();
  }
  ASSERT_NE(server, nullptr);
  ASSERT_FALSE(server->display().empty()) << "Xvfb did not start";
  ASSERT_NE(started, nullptr) << "no terminal came in three starts";
  TerminalShow& show = *started;
  const torv_test::TempDir& dir = *scratch;
  const int rows_used = terminal.sixel ? area.rows - 1 : area.rows;

  ASSERT_TRUE(WaitForFile(dir.path() + "/shots/000001.png"));
  EXPECT_EQ(WaitForPicture(show, area, rows_used, dir.path() + "/shots/000001.png"), "")
      << "the test card";
  // Enter: no more files, so the splash follows in mode 13h (320 x 200), alone on black.
  show.Key("Return");
  ASSERT_TRUE(WaitForFile(dir.path() + "/shots/000002.png"));
  EXPECT_EQ(WaitForPicture(show, area, rows_used, dir.path() + "/shots/000002.png"), "")
      << "the splash";
  // A key ends the show: the terminal's own screen comes back, without a picture: all of it the
  // terminal's background but the cursor and the shell's line.
  show.Key("x");
  int share = 0;
  for (int i = 0; i < 25 && share < 990; ++i) {
    usleep(200000);
    torv_test::PngImage shot;
    if (show.Shot(&shot)) share = CommonColourShare(shot, area);
  }
  EXPECT_GE(share, 990) << "thousandths of the text area in one colour after the end";
}

TEST(GraphicsTerminals, SixelInXterm) {
  ShowInATerminal(
      {"xterm", "xterm", {"xterm", "-ti", "vt340", "-geometry", "120x45", "-e"}, {}, true});
}

TEST(GraphicsTerminals, KittyProtocolInKitty) {
  ShowInATerminal({"kitty",
                   "kitty",
                   {"kitty", "--config", "NONE", "-o", "initial_window_width=100c", "-o",
                    "initial_window_height=40c"},
                   {"LIBGL_ALWAYS_SOFTWARE=1"},
                   false});
}

}  // namespace
