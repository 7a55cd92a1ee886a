// The viewer's options: their initial values, positional and named values from the command
// tail, the scaling of FILE_DELAY, the cap of MAXWIDE and the name test.
#include <gtest/gtest.h>

#include <string>

#include "graphics/graphics.h"
#include "runtime/runtime.h"
#include "tests/support/harness.h"
#include "viewer/viewer.h"

namespace {

using torv_test::TestPc;
using torv_test::TestPcOptions;
using torv_test::Visible;
using viewer::ViewerState;

// A plain copy of the option fields, so that an expected result fits on one table row. The rows
// fill it by position: a field added or moved here must be added or moved in each of them.
struct Options {
  std::string pfname;  // the bytes before the first zero, at most 66
  uint16_t file_delay;
  uint16_t def_loops;
  uint16_t max_loops;
  uint8_t vga;
  uint8_t vesa;
  uint16_t maxwide;
  uint8_t nowait;
  uint8_t erase;
};

Options OptionsOf(const ViewerState& v) {
  std::string name;
  // The loop ends at the first zero byte or after all 66 bytes, so a name that fills the field is
  // taken whole.
  for (uint8_t c : v.PFNAME) {
    if (c == 0) break;
    name += static_cast<char>(c);
  }
  return Options{name,  v.FILE_DELAY, v.DEF_LOOPS, v.MAX_LOOPS, v.VGA,
                 v.VESA, v.MAXWIDE,   v.NOWAIT,    v.ERASE};
}

// This text serves the failure messages and also the comparison below. A field left out here would
// no longer be compared at all.
std::string Describe(const Options& o) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer,
                "PFNAME=\"%s\" FILE_DELAY=%u DEF_LOOPS=%u MAX_LOOPS=%u VGA=%u VESA=%u MAXWIDE=%u "
                "NOWAIT=%u ERASE=%u",
                o.pfname.c_str(), o.file_delay, o.def_loops, o.max_loops, o.vga, o.vesa,
                o.maxwide, o.nowait, o.erase);
  return buffer;
}

bool operator==(const Options& a, const Options& b) { return Describe(a) == Describe(b); }

// These are the values before any command tail is read. FILE_DELAY is still in seconds at this
// point, so it is 65535 here and 65436 once ReadOptions has scaled it.
TEST(ViewerOptions, StartAtTheirInitialValues) {
  const ViewerState v;
  const Options want{"", 65535, 3, 5, 0xFF, 0xFF, 1024, 0, 0xFF};
  EXPECT_EQ(OptionsOf(v), want) << "have " << Describe(OptionsOf(v));
  EXPECT_EQ(v.PFNAME, (std::array<uint8_t, 66>{}));
  EXPECT_EQ(v.CUR_MODE, 0);
  EXPECT_EQ(v.ModeList.count, 0);
  EXPECT_EQ(v.argument_table, viewer::kViewerArgumentTable);
}

// FILE_DELAY is multiplied by 100 and kept in 16 bits: 65535 * 100 = 6553500, less 99 * 65536,
// leaves 65436. Switches are stored as 0xFF for yes or on and 0 for no or off. Only a MAXWIDE
// above 1280 is changed, which the cases on both sides of the limit pin down.
TEST(ViewerOptions, FromTheCommandTailScaledAndCapped) {
  struct Case {
    const char* name;
    std::string tail;
    Options want;
  };
  const std::string name66(66, 'N');
  const Case cases[] = {
      {"name only: 65535 s becomes 65436 hundredths", " CAT",
       {"CAT", 65436, 3, 5, 0xFF, 0xFF, 1024, 0, 0xFF}},
      {"five seconds", " PICS\\* 5", {"PICS\\*", 500, 3, 5, 0xFF, 0xFF, 1024, 0, 0xFF}},
      {"655 s is the largest without a wrap", " A 655",
       {"A", 65500, 3, 5, 0xFF, 0xFF, 1024, 0, 0xFF}},
      {"656 s wraps to 64", " A 656", {"A", 64, 3, 5, 0xFF, 0xFF, 1024, 0, 0xFF}},
      {"zero stays zero", " A 0", {"A", 0, 3, 5, 0xFF, 0xFF, 1024, 0, 0xFF}},
      {"every option by position", " C:\\GIF\\X 1 2 3 no NO 800 yes off",
       {"C:\\GIF\\X", 100, 2, 3, 0, 0, 800, 0xFF, 0}},
      {"named, any order and case", " pics vga=no Erase=NO maxwide=640 def_loops=9",
       {"pics", 65436, 9, 5, 0, 0xFF, 640, 0, 0}},
      {"MAXWIDE 2000 becomes 1280", " A MAXWIDE=2000", {"A", 65436, 3, 5, 0xFF, 0xFF, 1280, 0, 0xFF}},
      {"MAXWIDE 1280 stays", " A MAXWIDE=1280", {"A", 65436, 3, 5, 0xFF, 0xFF, 1280, 0, 0xFF}},
      {"MAXWIDE 1279 stays", " A MAXWIDE=1279", {"A", 65436, 3, 5, 0xFF, 0xFF, 1279, 0, 0xFF}},
      {"name of exactly 66 bytes", " " + name66, {name66, 65436, 3, 5, 0xFF, 0xFF, 1024, 0, 0xFF}},
      {"longer name is cut to 66", " " + name66 + "XYZ",
       {name66, 65436, 3, 5, 0xFF, 0xFF, 1024, 0, 0xFF}},
      {"literal name with a blank", " 'MY PICS' 1", {"MY PICS", 100, 3, 5, 0xFF, 0xFF, 1024, 0, 0xFF}},
      {"named name", " PFNAME=X FILE_DELAY=2", {"X", 200, 3, 5, 0xFF, 0xFF, 1024, 0, 0xFF}},
      {"surplus values ignored", " A 1 2 3 ON ON 640 ON ON extra NOPE=1",
       {"A", 100, 2, 3, 0xFF, 0xFF, 640, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    TestPcOptions options;
    options.command_tail = c.tail;
    TestPc t(options);
    ViewerState v;
    // -1 means that ReadOptions returned and did not end the program, which is expected even for
    // names that are cut and for surplus values.
    EXPECT_EQ(t.RunToExit([&] { viewer::ReadOptions(*t.rt, v); }), -1)
        << c.name << ": " << Visible(t.Stdout()) << Visible(t.Stderr());
    EXPECT_EQ(OptionsOf(v), c.want)
        << c.name << ":\nhave " << Describe(OptionsOf(v)) << "\nwant " << Describe(c.want);
    // Cut names, wrapped delays and ignored values are all accepted without a message.
    EXPECT_EQ(t.Stdout() + t.Stderr(), "") << c.name;
  }
}

// The name may be missing altogether, given as an empty literal in either kind of quotes, or left
// out while another option is set. All of these stop with the same message and exit code 0, before
// any search for files.
TEST(ViewerOptions, AnEmptyNameStopsTheProgram) {
  for (const char* tail : {"", " ''", " \"\"", " PFNAME=''", " FILE_DELAY=5"}) {
    TestPcOptions options;
    options.command_tail = tail;
    TestPc t(options);
    graphics::Graphics g(*t.rt);
    ViewerState v;
    EXPECT_EQ(t.RunToExit([&] { viewer::ViewerMain(*t.rt, g, v); }), 0) << "tail " << tail;
    EXPECT_EQ(t.Stderr(), "File name is required.\r\n") << "tail " << tail;
    EXPECT_EQ(t.Stdout(), "") << "tail " << tail;
  }
}

// The directory is empty, so the run still fails, but with the search's message. Both ends return
// 0, so only the text shows that the name test was passed.
TEST(ViewerOptions, AGivenNameGoesOnToTheSearch) {
  TestPcOptions options;
  options.command_tail = " CAT";
  TestPc t(options);
  graphics::Graphics g(*t.rt);
  ViewerState v;
  EXPECT_EQ(t.RunToExit([&] { viewer::ViewerMain(*t.rt, g, v); }), 0);
  EXPECT_EQ(t.Stdout(), "");
  EXPECT_EQ(t.Stderr(), "Specified file not found\r\n");
}

}  // namespace
