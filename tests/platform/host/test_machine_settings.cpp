// The hardware's settings in a real process: the cards TORV_ADAPTER and TORV_VESA_* describe, as
// the VESA BIOS then lists them, and every refused value's message on standard error with exit
// code 1 before the program runs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/harness.h"

namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

// Starts the probe program with each environment and compares its whole listing as text, so the
// order of the modes and the memory line count as well.
TEST(MachineSettings, CardsAsTheVesaBiosListsThem) {
  struct Case {
    const char* name;
    Env env;
    std::string want_out;
  };
  // Shared by three cases: no setting, svga, and custom with nothing else set. Text modes such as
  // 80x60t are listed without a window.
  const std::string svga =
      "0x100 640x400x8 window 64/64\n0x101 640x480x8 window 64/64\n"
      "0x103 800x600x8 window 64/64\n0x105 1024x768x8 window 64/64\n"
      "0x107 1280x1024x8 window 64/64\n0x108 80x60t\n0x10C 132x43t\n"
      "0x110 640x480x15 window 64/64\n0x111 640x480x16 window 64/64\n"
      "0x112 640x480x24 window 64/64\n0x113 800x600x15 window 64/64\n"
      "0x114 800x600x16 window 64/64\n0x115 800x600x24 window 64/64\n"
      "0x116 1024x768x15 window 64/64\n0x117 1024x768x16 window 64/64\n"
      "0x118 1024x768x24 window 64/64\nmemory 4096 KB\n";
  // The mode that just fits: 640 x 480 bytes are 307200, or 300 KB, and 320 KB is the next
  // multiple of 64. The 320x240x32 mode needs the same 300 KB. An empty TORV_VESA_MODES is a valid
  // list of no modes, unlike an empty TORV_ADAPTER, which is refused.
  const Case cases[] = {
      {"default", {}, svga},
      {"svga named", {{"TORV_ADAPTER", "svga"}}, svga},
      {"vga", {{"TORV_ADAPTER", "vga"}}, "no VESA BIOS\n"},
      {"custom without more is the svga card", {{"TORV_ADAPTER", "custom"}}, svga},
      {"custom list in its own order",
       {{"TORV_ADAPTER", "custom"}, {"TORV_VESA_MODES", "0x111:640x480x16,0x101:640x480x8"}},
       "0x111 640x480x16 window 64/64\n0x101 640x480x8 window 64/64\nmemory 4096 KB\n"},
      {"custom window, memory, text mode and upper-case hex",
       {{"TORV_ADAPTER", "custom"},
        {"TORV_VESA_MODES", "0X1Ab:320x240x32,0x120:100x40t"},
        {"TORV_VESA_WINDOW", "32/4"},
        {"TORV_VESA_MEMORY", "320"}},
       "0x1AB 320x240x32 window 32/4\n0x120 100x40t\nmemory 320 KB\n"},
      {"custom, a mode that just fits",
       {{"TORV_ADAPTER", "custom"}, {"TORV_VESA_MODES", "0x101:640x480x8"},
        {"TORV_VESA_MEMORY", "320"}},
       "0x101 640x480x8 window 64/64\nmemory 320 KB\n"},
      {"custom, no modes", {{"TORV_ADAPTER", "custom"}, {"TORV_VESA_MODES", ""}},
       "memory 4096 KB\n"},
      {"custom, window of one granule",
       {{"TORV_ADAPTER", "custom"}, {"TORV_VESA_MODES", "0x101:640x480x8"},
        {"TORV_VESA_WINDOW", "4/4"}},
       "0x101 640x480x8 window 4/4\nmemory 4096 KB\n"},
  };
  for (const Case& c : cases) {
    torv_test::RunOptions options;
    // Fresh options for each case, so no variable carries over from the case before.
    options.env = c.env;
    const torv_test::RunResult r = torv_test::RunProbe({"vesa-list"}, options);
    EXPECT_EQ(r.exit_code, 0) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, c.want_out) << c.name << ": have\n" << r.out << "want\n" << c.want_out;
    EXPECT_EQ(r.err, "") << c.name;
  }
}

// Runs the real program with one bad setting at a time. Standard error must hold exactly the one
// expected line, so a second message, say about the PICS argument, would fail the case too.
TEST(MachineSettings, RefusedValuesStopBeforeTheProgram) {
  struct Case {
    Env env;
    std::string want_err;  // the line on standard error
  };
  // This prefix and the two below stop after the opening quote. A case adds the refused value and
  // the closing quote and bracket, so the message must repeat the value exactly, including a
  // trailing comma or blank.
  const std::string custom_form =
      "torv: TORV_VESA_MODES must be a list such as 0x101:640x480x8,0x108:80x60t (have \"";
  // For values that are not two plain numbers with one slash between them, such as 64, 64/4/2 or
  // 64/-4. Values that parse but break a rule have messages of their own.
  const std::string window_form =
      "torv: TORV_VESA_WINDOW must be SIZE/GRANULARITY in KB, such as 64/4 (have \"";
  // One message covers all the memory refusals: 100 is no multiple of 64, 32768 is a multiple but
  // above 16384, 0 is below the range, and 4M is not a plain number.
  const std::string memory_form =
      "torv: TORV_VESA_MEMORY must be KB of video memory, a multiple of 64 from 64 to 16384 "
      "(have \"";
  // Sets the adapter to custom along with the variable under test. Without that, the value would
  // be refused for the adapter and its own check never reached.
  const auto custom = [](const char* name, const char* value) {
    return Env{{"TORV_ADAPTER", "custom"}, {name, value}};
  };
  // Sizes are rounded up to whole KB: 200x100t takes 2 bytes a cell, 40000 bytes, so 40 KB. With
  // 1024 KB the default list fails at 0x107, the first of its modes that does not fit: 1280 x 1024
  // bytes are 1280 KB. A repeated mode number is refused even when the sizes differ. For windows,
  // 48/24 divides evenly but 24 is no power of two, and 48/32 has a power of two that does not
  // divide 48. 16/32 breaks both rules and must report the granularity, which fixes the order of
  // the checks.
  const Case cases[] = {
      {{{"TORV_ADAPTER", "ega"}}, "torv: TORV_ADAPTER must be svga, vga or custom (have \"ega\")"},
      {{{"TORV_ADAPTER", ""}}, "torv: TORV_ADAPTER must be svga, vga or custom (have \"\")"},
      {{{"TORV_ADAPTER", "SVGA"}}, "torv: TORV_ADAPTER must be svga, vga or custom (have \"SVGA\")"},
      {{{"TORV_VESA_MODES", "0x101:640x480x8"}},
       "torv: TORV_VESA_MODES is read only with TORV_ADAPTER=custom (have TORV_ADAPTER \"svga\")"},
      {{{"TORV_ADAPTER", "vga"}, {"TORV_VESA_MEMORY", "256"}},
       "torv: TORV_VESA_MEMORY is read only with TORV_ADAPTER=custom (have TORV_ADAPTER \"vga\")"},
      {custom("TORV_VESA_MODES", "0x101"), custom_form + "0x101\")"},
      {custom("TORV_VESA_MODES", "101:640x480x8"), custom_form + "101:640x480x8\")"},
      {custom("TORV_VESA_MODES", "0x101:640x480"), custom_form + "0x101:640x480\")"},
      {custom("TORV_VESA_MODES", "0x101:640x480x8,"), custom_form + "0x101:640x480x8,\")"},
      {custom("TORV_VESA_MODES", "0x101:640x480x8 "), custom_form + "0x101:640x480x8 \")"},
      {custom("TORV_VESA_MODES", "0x10100:640x480x8"), custom_form + "0x10100:640x480x8\")"},
      {custom("TORV_VESA_MODES", "0x101:70000x480x8"), custom_form + "0x101:70000x480x8\")"},
      {custom("TORV_VESA_MODES", "0x108:80x60x"), custom_form + "0x108:80x60x\")"},
      {custom("TORV_VESA_MODES", "0x101:640x480x12"),
       "torv: TORV_VESA_MODES: mode 0x101 (640x480x12): bits per pixel are 8, 15, 16, 24 or 32"},
      {custom("TORV_VESA_MODES", "0x13:320x200x8"),
       "torv: TORV_VESA_MODES: mode 0x13 (320x200x8): VESA mode numbers are 0x100 to 0x3FFF"},
      {custom("TORV_VESA_MODES", "0x101:640x480x8,0x101:800x600x8"),
       "torv: TORV_VESA_MODES: mode 0x101 (800x600x8) is listed twice"},
      {custom("TORV_VESA_MODES", "0x101:0x480x8"),
       "torv: TORV_VESA_MODES: mode 0x101 (0x480x8) has no pixels"},
      {custom("TORV_VESA_MODES", "0x108:200x100t"),
       "torv: TORV_VESA_MODES: mode 0x108 (200x100t) needs 40 KB of text buffer, which holds 32 "
       "KB"},
      {{{"TORV_ADAPTER", "custom"}, {"TORV_VESA_MODES", "0x101:640x480x8"},
        {"TORV_VESA_MEMORY", "256"}},
       "torv: TORV_VESA_MODES: mode 0x101 (640x480x8) needs 300 KB of video memory, the card "
       "has 256 KB"},
      {custom("TORV_VESA_MEMORY", "1024"),
       "torv: TORV_VESA_MODES: mode 0x107 (1280x1024x8) needs 1280 KB of video memory, the card "
       "has 1024 KB"},
      {custom("TORV_VESA_WINDOW", "64"), window_form + "64\")"},
      {custom("TORV_VESA_WINDOW", "64/4/2"), window_form + "64/4/2\")"},
      {custom("TORV_VESA_WINDOW", "64/-4"), window_form + "64/-4\")"},
      {custom("TORV_VESA_WINDOW", "48/32"),
       "torv: TORV_VESA_WINDOW: the window (48 KB) must be a multiple of the granularity (32 KB)"},
      {custom("TORV_VESA_WINDOW", "0/0"),
       "torv: TORV_VESA_WINDOW: the window must be 1 to 64 KB (have 0)"},
      {custom("TORV_VESA_WINDOW", "128/64"),
       "torv: TORV_VESA_WINDOW: the window must be 1 to 64 KB (have 128)"},
      {custom("TORV_VESA_WINDOW", "64/0"),
       "torv: TORV_VESA_WINDOW: the granularity must be a power of two of at most the window "
       "(have 0 KB)"},
      {custom("TORV_VESA_WINDOW", "48/24"),
       "torv: TORV_VESA_WINDOW: the granularity must be a power of two of at most the window "
       "(have 24 KB)"},
      {custom("TORV_VESA_WINDOW", "16/32"),
       "torv: TORV_VESA_WINDOW: the granularity must be a power of two of at most the window "
       "(have 32 KB)"},
      {custom("TORV_VESA_MEMORY", "0"), memory_form + "0\")"},
      {custom("TORV_VESA_MEMORY", "100"), memory_form + "100\")"},
      {custom("TORV_VESA_MEMORY", "32768"), memory_form + "32768\")"},
      {custom("TORV_VESA_MEMORY", "4M"), memory_form + "4M\")"},
      {{{"TORV_CLOCK", "fast"}}, "torv: TORV_CLOCK must be host or virtual (have \"fast\")"},
      {{{"TORV_CLOCK", ""}}, "torv: TORV_CLOCK must be host or virtual (have \"\")"},
      {{{"TORV_DISPLAY", "sdl"}},
       "torv: TORV_DISPLAY must be none, terminal or window (have \"sdl\")"},
      {{{"TORV_DISPLAY", "Window"}},
       "torv: TORV_DISPLAY must be none, terminal or window (have \"Window\")"},
      {{{"TORV_FULLSCREEN", "1"}}, "torv: TORV_FULLSCREEN must be yes or no (have \"1\")"},
      {{{"TORV_FULLSCREEN", "YES"}}, "torv: TORV_FULLSCREEN must be yes or no (have \"YES\")"},
      {{{"TORV_FULLSCREEN", ""}}, "torv: TORV_FULLSCREEN must be yes or no (have \"\")"},
      {{{"TORV_SNAPSHOT", ""}}, "torv: TORV_SNAPSHOT must name a directory (have \"\")"},
      {{{"TORV_SNAPSHOT", "/dev/null"}}, "torv: TORV_SNAPSHOT: \"/dev/null\" is not a directory"},
      {{{"TORV_SNAPSHOT", "/nonexistent-torv-dir/shots"}},
       "torv: TORV_SNAPSHOT: cannot create the directory \"/nonexistent-torv-dir/shots\": No "
       "such file or directory"},
  };
  for (const Case& c : cases) {
    torv_test::RunOptions options;
    options.env = c.env;
    const torv_test::RunResult r = torv_test::RunTorv({"PICS"}, options);
    // The table leaves out the line end that the program prints.
    const std::string want = c.want_err + "\n";
    EXPECT_EQ(r.exit_code, 1) << want;
    EXPECT_EQ(r.out, "") << want;
    // Visible is used on both texts so that a difference in blanks or line ends can be seen in the
    // message.
    EXPECT_EQ(r.err, want) << "have " << torv_test::Visible(r.err) << ", want "
                           << torv_test::Visible(want);
  }
}

// The counterpart of the refused snapshot paths: here the parent directory exists and only the
// last part is missing, so the directory is made and the run succeeds.
TEST(MachineSettings, SnapshotDirectoryIsCreatedWhenMissing) {
  const torv_test::TempDir dir;
  // Only the name is formed here. The test must not create the directory itself, or the check
  // below would prove nothing.
  const std::string shots = dir.path() + "/shots";
  torv_test::RunOptions options;
  options.env = {{"TORV_SNAPSHOT", shots}};
  const torv_test::RunResult r = torv_test::RunProbe({"end"}, options);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The word struct is needed because stat is also a function. The braces zero the fields, so
  // S_ISDIR reads a defined value even if the stat call failed, as EXPECT_EQ does not stop the
  // test.
  struct stat st {};
  EXPECT_EQ(stat(shots.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

}  // namespace
