// The slide show's steps in-process, on a fresh emulated PC with the virtual clock: the waits and
// their tick arithmetic (on the host clock, when an animation's frames reach the display), the
// key tables, the restarts of looping animations, the pattern and the matches that fill
// CUR_FILE, and the picture report's bytes.
#include <errno.h>
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "graphics/graphics.h"
#include "platform/display/display.h"
#include "platform/pc/bios_video.h"
#include "platform/pc/machine.h"
#include "platform/pc/real_memory.h"
#include "platform/pc/video_adapter.h"
#include "runtime/files/vmref.h"
#include "tests/support/harness.h"
#include "tests/support/show_fixtures.h"
#include "viewer/slide_show.h"
#include "viewer/viewer.h"

namespace {

using torv_test::StdinKind;
using torv_test::TestPc;
using torv_test::TestPcOptions;
using torv_test::Visible;
using viewer::ShowStep;

// Gives the failure messages a readable step instead of a bare enum number. The switch has no
// default, so a compiler that checks enum switches can point out a step without a case; a value
// outside the enum gives "?".
const char* StepName(ShowStep step) {
  switch (step) {
    case ShowStep::kFileStep:
      return "file step";
    case ShowStep::kWalking:
      return "walking";
    case ShowStep::kImageWait:
      return "image wait";
    case ShowStep::kEndOfStream:
      return "end of stream";
    case ShowStep::kFileDelayWait:
      return "FILE_DELAY wait";
    case ShowStep::kShowInfo:
      return "ShowInfo";
    case ShowStep::kNextFile:
      return "NextFile";
    case ShowStep::kEndShow:
      return "EndShow";
  }
  return "?";
}

// Sets the 32-bit tick count at 0040:006C; the clock goes on from there.
void SetTickCount(TestPc& t, uint32_t count) {
  // The count is written as two words, the low one first: 0xFFFFFFF8 puts 0xFFF8 at 006C and
  // 0xFFFF at 006E.
  platform::WriteRealWord(*t.pc, 0x40, 0x6C, static_cast<uint16_t>(count));
  platform::WriteRealWord(*t.pc, 0x40, 0x6E, static_cast<uint16_t>(count >> 16));
}

// The count as the virtual clock has made it, without a read (a read would make a tick).
uint32_t TickCount(TestPc& t) {
  return t.pc->timer.base_count;
}

// Sets up keys that are already waiting when the show first polls. TestPc takes its options when
// it is built, so the bytes must be chosen before that. An empty string still gives a pipe, one
// that holds no key.
TestPcOptions PipedKeys(const std::string& bytes) {
  TestPcOptions options;
  options.stdin_kind = StdinKind::kPipe;
  options.stdin_bytes = bytes;
  return options;
}

// Each wait costs t + 1 ticks, where t is the delay turned into ticks: a delay of 100 gives t = 18
// and 19 ticks. The start values place the wrap of the low word, or of the whole count, inside the
// wait, where a plain comparison of start and end would go wrong.
TEST(WaitDelay, WaitsTheTicksOfItsDelayAcrossTheWrapOfTheCount) {
  struct Case {
    const char* name;
    int32_t delay_cs;
    uint32_t start;
    uint32_t want_ticks;
  };
  const Case cases[] = {
      {"0 still waits one tick", 0, 100, 1},
      {"5 rounds down to t = 1", 5, 100, 2},
      {"one second: t = 18", 100, 100, 19},
      {"across the low word's wrap", 100, 0xFFF8, 19},
      {"across the whole count's wrap", 100, 0xFFFFFFF8u, 19},
      {"the splash's ten seconds: t = 182", 1000, 0xFFFF - 90, 183},
      {"FILE_DELAY at its initial 65436: t = 11897", 65436, 0xFFFF - 5000, 11898},
      {"a negative delay polls nothing", -100, 0xFFFF, 0},
  };
  for (const Case& c : cases) {
    TestPc t;
    graphics::Graphics g(*t.rt);
    viewer::ViewerState v;
    SetTickCount(t, c.start);
    viewer::WaitDelay(*t.rt, v, c.delay_cs);
    // The unsigned difference stays right across the wrap: from 0xFFFFFFF8, 19 ticks lead to
    // 0x0000000B, and the subtraction still gives 19.
    const uint32_t have = TickCount(t) - c.start;
    EXPECT_EQ(have, c.want_ticks) << c.name << ": have " << have << " ticks, want " << c.want_ticks;
    // A negative KEY means that the wait ended without a key.
    EXPECT_LT(v.KEY, 0) << c.name;
  }
}

// The first wait starts at 0xFFF0 and ends 19 ticks later at 0x10003, past the low word's wrap, so
// the second starts from a count whose high word has changed. The sum of 2 * 19 = 38 shows that no
// tick is lost or added between them.
TEST(WaitDelay, TwoWaitsInARowCostTheirOwnTicksOnly) {
  TestPc t;
  viewer::ViewerState v;
  SetTickCount(t, 0xFFF0);
  viewer::WaitDelay(*t.rt, v, 100);
  viewer::WaitDelay(*t.rt, v, 100);
  EXPECT_EQ(TickCount(t) - 0xFFF0, 38u);
}

// The key is looked for before the tick count is read. Since a read makes a tick, a count still at
// 500 proves that the wait ended without reading the clock at all.
TEST(WaitDelay, AKeyEndsTheWaitAtItsFirstPoll) {
  TestPc t(PipedKeys("A"));
  viewer::ViewerState v;
  SetTickCount(t, 500);
  viewer::WaitDelay(*t.rt, v, 1000);
  EXPECT_EQ(v.KEY, 'A');
  EXPECT_EQ(TickCount(t), 500u);
}

// Both waits get the same input, and only the case without a key separates them: an image wait
// goes on walking through the file, a FILE_DELAY wait goes to the next file. Enter skips to the
// next file, ? asks for the report, and the other keys tried here end the show.
TEST(Waits, KeysChooseTheNextStep) {
  struct Case {
    const char* name;
    std::string input;
    ShowStep want_image;
    ShowStep want_file;
  };
  const Case cases[] = {
      {"no key", "", ShowStep::kWalking, ShowStep::kNextFile},
      {"Enter (13 as an escape sequence)", "\x1b[13z", ShowStep::kNextFile, ShowStep::kNextFile},
      {"?", "?", ShowStep::kShowInfo, ShowStep::kShowInfo},
      {"a line feed is not Enter", "\n", ShowStep::kEndShow, ShowStep::kEndShow},
      {"space", " ", ShowStep::kEndShow, ShowStep::kEndShow},
      {"Escape", "\x1b\x1b", ShowStep::kEndShow, ShowStep::kEndShow},
      {"an arrow key", "\x1b[A", ShowStep::kEndShow, ShowStep::kEndShow},
  };
  for (const Case& c : cases) {
    {
      // Each wait has a PC of its own, so the second one finds the whole input again and not what
      // the first left in the pipe.
      TestPc t(PipedKeys(c.input));
      viewer::ViewerState v;
      v.FRAME_DELAY = 50;
      const ShowStep have = viewer::ImageWait(*t.rt, v);
      EXPECT_EQ(have, c.want_image) << c.name << ": image wait: have " << StepName(have)
                                    << ", want " << StepName(c.want_image);
    }
    {
      TestPc t(PipedKeys(c.input));
      viewer::ViewerState v;
      v.FILE_DELAY = 300;
      const ShowStep have = viewer::FileDelayWait(*t.rt, v);
      EXPECT_EQ(have, c.want_file) << c.name << ": FILE_DELAY wait: have " << StepName(have)
                                   << ", want " << StepName(c.want_file);
    }
  }
}

// The two delays differ widely, so a wait that took the other one's field would show in the count
// at once. The count runs on from the first wait to the second, which is why the second
// expectation is a sum: 19 + 11898 = 11917.
TEST(Waits, WaitTheirOwnDelays) {
  TestPc t;
  viewer::ViewerState v;
  v.FRAME_DELAY = 100;   // t = 18
  v.FILE_DELAY = 65436;  // the initial 65535 seconds as hundredths: t = 11897
  viewer::ImageWait(*t.rt, v);
  EXPECT_EQ(TickCount(t), 19u);
  viewer::FileDelayWait(*t.rt, v);
  EXPECT_EQ(TickCount(t), 19u + 11898u);
}

// RESTART_POS 0 marks a file that does not loop, and its FILE_POS stays at 900. Otherwise
// LOOP_COUNT counts the plays left, the one just ended included: 3 becomes 2 and the walk resumes
// at 40. At 1 the count is left alone and the show moves on, although FILE_POS has been set back
// to 40 by then.
TEST(EndOfStream, RestartsLoopingAnimationsAndEndsStills) {
  struct Case {
    const char* name;
    uint32_t restart_pos;
    int32_t loop_count;
    ShowStep want;
    int32_t want_loop_count;
    uint32_t want_file_pos;
  };
  const Case cases[] = {
      {"no restart position: the FILE_DELAY wait", 0, 0, ShowStep::kFileDelayWait, 0, 900},
      {"plays left: from the restart position", 40, 3, ShowStep::kWalking, 2, 40},
      {"two plays left", 40, 2, ShowStep::kWalking, 1, 40},
      {"the last play: straight to the next file", 40, 1, ShowStep::kNextFile, 1, 40},
  };
  for (const Case& c : cases) {
    // EndOfStream works on the viewer's state alone, so no emulated PC is needed here.
    viewer::ViewerState v;
    v.FILE_POS = 900;
    v.RESTART_POS = c.restart_pos;
    v.LOOP_COUNT = c.loop_count;
    const ShowStep have = viewer::EndOfStream(v);
    EXPECT_EQ(have, c.want) << c.name << ": have " << StepName(have) << ", want "
                            << StepName(c.want);
    EXPECT_EQ(v.LOOP_COUNT, c.want_loop_count) << c.name;
    EXPECT_EQ(v.FILE_POS, c.want_file_pos) << c.name;
  }
}

// Fills PFNAME as the option reader would leave it: the name, then zeros. A name of 66 characters
// takes the whole field and leaves no zero byte, and a longer one is cut to fit.
void SetName(viewer::ViewerState& v, const std::string& name) {
  v.PFNAME.fill(0);
  std::memcpy(v.PFNAME.data(), name.data(), std::min(name.size(), v.PFNAME.size()));
}

// Reads a field that ends at its first zero byte or, when it is full, at its size. The size check
// comes first, so a full 66-byte field is never read past its end.
std::string ZeroEnded(const uint8_t* bytes, size_t size) {
  size_t length = 0;
  while (length < size && bytes[length] != 0) ++length;
  return std::string(reinterpret_cast<const char*>(bytes), length);
}

// The extension is added without looking at the name, so CAT.GIF becomes CAT.GIF.GIF. The longest
// name fills all 66 bytes of PFNAME and makes a pattern of 70 characters.
TEST(BuildPattern, AlwaysAppendsTheExtension) {
  struct Case {
    std::string pfname;
    std::string want;
  };
  const Case cases[] = {
      {"CAT", "CAT.GIF"},
      {"PICS\\*", "PICS\\*.GIF"},
      {"CAT.GIF", "CAT.GIF.GIF"},
      {std::string(66, 'N'), std::string(66, 'N') + ".GIF"},
  };
  for (const Case& c : cases) {
    viewer::ViewerState v;
    SetName(v, c.pfname);
    uint8_t pattern[viewer::kPatternBytes];
    // The buffer starts full of nonzero bytes, so a pattern that lacks its zero byte would show up
    // with 0x55 bytes behind it.
    std::memset(pattern, 0x55, sizeof pattern);
    const uint16_t length = viewer::BuildPattern(v, pattern);
    const std::string have = ZeroEnded(pattern, sizeof pattern);
    EXPECT_EQ(have, c.want) << "have " << have << ", want " << c.want;
    // The length returned counts the characters without the closing zero byte.
    EXPECT_EQ(length, c.want.size()) << c.want;
  }
}

// A directory part of 57 characters that names the short directory XY (the canonical name of an
// open file has room for 80 characters only): a found name of up to 9 characters fits CUR_FILE's
// 66 bytes and a longer one does not.
std::string Repeat(const std::string& part, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += part;
  return out;
}
// 27 times "./" makes 54 characters and "XY/" adds 3, which gives the 57. The tests' sums depend
// on this number, so a change here changes which names fit.
const std::string kLongPrefix = Repeat("./", 27) + "XY/";
const std::string kPictureDirectory = "XY/";

TEST(FirstFile, TakesTheFirstMatchWithThePatternsDirectory) {
  TestPc t;
  t.dir.Write("pics/b.gif", "GIF");
  t.dir.Write("pics/a.gif", "GIF");
  t.dir.Write("pics/notes.txt", "");
  graphics::Graphics g(*t.rt);
  viewer::ViewerState v;
  SetName(v, "pics/*");
  viewer::FirstFile(*t.rt, g, v);
  EXPECT_EQ(ZeroEnded(v.CUR_FILE.data(), v.CUR_FILE.size()), "pics/A.GIF");
  // Here, as in the tests below, each found file is opened before NextFile is asked for another.
  viewer::OpenCurrentFile(*t.rt, g, v);
  EXPECT_EQ(viewer::NextFile(*t.rt, v), ShowStep::kFileStep);
  EXPECT_EQ(ZeroEnded(v.CUR_FILE.data(), v.CUR_FILE.size()), "pics/B.GIF");
  viewer::OpenCurrentFile(*t.rt, g, v);
  // Nothing more matches: the show ends with unit 1 still open.
  EXPECT_EQ(viewer::NextFile(*t.rt, v), ShowStep::kEndShow);
  // When nothing more matches, CUR_FILE keeps the last name instead of being cleared.
  EXPECT_EQ(ZeroEnded(v.CUR_FILE.data(), v.CUR_FILE.size()), "pics/B.GIF");
}

// The limit is 66 characters for directory and name together: 57 + 12 = 69 is too long, while 57 +
// 8 = 65 and 57 + 5 = 62 fit. Names that are too long are skipped without a message, and the
// search goes on to the next match.
TEST(FirstFile, PassesOverNamesTooLongForCurFile) {
  TestPc t;
  t.dir.Write(kPictureDirectory + "abcdefgh.gif", "GIF");  // 57 + 12 characters: passed over
  t.dir.Write(kPictureDirectory + "abcd.gif", "GIF");      // 57 + 8: fits
  t.dir.Write(kPictureDirectory + "bcdefghi.gif", "GIF");  // passed over
  t.dir.Write(kPictureDirectory + "c.gif", "GIF");         // fits
  graphics::Graphics g(*t.rt);
  viewer::ViewerState v;
  SetName(v, kLongPrefix + "*");
  // RunToExit gives -1 when the call returns without ending the program. A FirstFile that found
  // nothing would end it with code 0, so the test stops here in that case.
  const int code = t.RunToExit([&] { viewer::FirstFile(*t.rt, g, v); });
  ASSERT_EQ(code, -1) << Visible(t.Stderr());
  EXPECT_EQ(ZeroEnded(v.CUR_FILE.data(), v.CUR_FILE.size()), kLongPrefix + "ABCD.GIF");
  viewer::OpenCurrentFile(*t.rt, g, v);
  EXPECT_EQ(viewer::NextFile(*t.rt, v), ShowStep::kFileStep);
  EXPECT_EQ(ZeroEnded(v.CUR_FILE.data(), v.CUR_FILE.size()), kLongPrefix + "C.GIF");
  viewer::OpenCurrentFile(*t.rt, g, v);
  EXPECT_EQ(viewer::NextFile(*t.rt, v), ShowStep::kEndShow);
}

// This is the boundary case: 66 characters still fit, but no room is left for a zero byte. Code
// that reads CUR_FILE must therefore stop at its size as well.
TEST(FirstFile, ANameOfExactly66CharactersFillsCurFileWithoutAZeroByte) {
  TestPc t;
  t.dir.Write(kPictureDirectory + "abcde.gif", "GIF");  // 57 + 9 = 66 characters
  graphics::Graphics g(*t.rt);
  viewer::ViewerState v;
  SetName(v, kLongPrefix + "abcde");
  viewer::FirstFile(*t.rt, g, v);
  const std::string want = kLongPrefix + "ABCDE.GIF";
  // Checks the test's own sum, so that a changed prefix cannot quietly turn this into an ordinary
  // short name.
  ASSERT_EQ(want.size(), 66u);
  // The length is given outright because there may be no zero byte to stop at.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(v.CUR_FILE.data()), 66), want);
  viewer::OpenCurrentFile(*t.rt, g, v);  // the file step adds the zero byte
  EXPECT_EQ(t.Stderr(), "");
}

TEST(FirstFile, NoMatchIsTheFileNotFoundStep) {
  struct Case {
    const char* name;
    std::string pfname;
    std::string file;
  };
  const Case cases[] = {
      {"nothing matches", "CAT", "dog.gif"},
      {"the extension is appended to a given one", "CAT.GIF", "cat.gif"},
      {"a directory is not a picture", "*", "pics.gif/a.gif"},
      {"only names too long for CUR_FILE", kLongPrefix + "*", kPictureDirectory + "abcdefgh.gif"},
  };
  for (const Case& c : cases) {
    TestPc t;
    t.dir.Write(c.file, "GIF");
    graphics::Graphics g(*t.rt);
    viewer::ViewerState v;
    SetName(v, c.pfname);
    const int code = t.RunToExit([&] { viewer::FirstFile(*t.rt, g, v); });
    EXPECT_EQ(code, 0) << c.name;
    EXPECT_EQ(t.Stderr(), "Specified file not found\r\n") << c.name << ": " << Visible(t.Stderr());
    EXPECT_EQ(g.screen.current_mode, 3) << c.name;
  }
}

// Here the name is put into CUR_FILE directly and no such file exists, as if it had gone after the
// search found it. The message and the exit code match those of a search without a match.
TEST(OpenCurrentFile, AFileThatCannotBeOpenedIsTheFileNotFoundStep) {
  TestPc t;
  graphics::Graphics g(*t.rt);
  viewer::ViewerState v;
  // A number other than 3 is needed here, or the last check could not tell a kept value from one
  // overwritten by the switch to text mode.
  v.CUR_MODE = 0x101;
  std::memcpy(v.CUR_FILE.data(), "GONE.GIF", 8);
  const int code = t.RunToExit([&] { viewer::OpenCurrentFile(*t.rt, g, v); });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(t.Stderr(), "Specified file not found\r\n");
  EXPECT_EQ(v.CUR_MODE, 0x101) << "the text mode's number is not kept";
}

// The mode is printed in hexadecimal without a prefix, so 0x101 reads 101. The picture, the mode
// and the displayed area have their own size fields; the area differs from the other two here, so
// a mix-up with it would show.
TEST(ShowInfo, WritesItsFiveLinesAtTheirPlaces) {
  TestPc t;
  graphics::Graphics g(*t.rt);
  viewer::ViewerState v;
  std::memcpy(v.CUR_FILE.data(), "PICS\\CAT.GIF", 12);
  v.PIC_WIDTH = 640;
  v.PIC_HEIGHT = 480;
  v.CUR_MODE = 0x101;
  v.MODE_WIDTH = 640;
  v.MODE_HEIGHT = 480;
  v.SHOW_WIDTH = 600;
  v.SHOW_HEIGHT = 400;
  EXPECT_EQ(viewer::ShowInfo(*t.rt, g, v), ShowStep::kFileDelayWait);
  // The output is held in memory pages until they are flushed; without this call the file could be
  // read before the text has reached it.
  runtime::FlushDirtyPages(*t.rt);
  // Standard output is a file, not the console: the cursor moves as ANSI sequences.
  const std::string want =
      "\x1b[10;20H      File Name:  PICS\\CAT.GIF\r\n"
      "\x1b[11;20H      File Size:  640x480\r\n"
      "\x1b[15;20H     Video Mode:  101\r\n"
      "\x1b[16;20H     Video Size:  640x480x256\r\n"
      "\x1b[19;20H Displayed Area:  600x400\r\n";
  EXPECT_EQ(t.Stdout(), want) << "have " << Visible(t.Stdout()) << ", want " << Visible(want);
  // The report does store the text mode's number, unlike the file-not-found step. EndShow relies
  // on it: a CUR_MODE of 3 tells it that no picture is on the screen.
  EXPECT_EQ(v.CUR_MODE, 3);
  EXPECT_EQ(g.screen.current_mode, 3);
}

// With all 66 bytes set there is no zero byte to end the name, so only the field's size can. The
// line end directly after the last N shows that nothing behind the field was printed.
TEST(ShowInfo, AFileNameOf66CharactersEndsAtItsSize) {
  TestPc t;
  graphics::Graphics g(*t.rt);
  viewer::ViewerState v;
  v.CUR_FILE.fill('N');
  viewer::ShowInfo(*t.rt, g, v);
  runtime::FlushDirtyPages(*t.rt);
  const std::string out = t.Stdout();
  const std::string want_line = "      File Name:  " + std::string(66, 'N') + "\r\n";
  EXPECT_NE(out.find(want_line), std::string::npos) << Visible(out);
}

// The whole show in-process with the virtual clock, whose count then says how long every wait
// was: t + 1 ticks for a wait of t.
uint32_t Ticks(int32_t delay_cs) {
  // The delay in hundredths times 10 is milliseconds, and a tick lasts about 55 of them; adding 27
  // rounds to the nearest tick. A delay of 50 gives 527 / 55 = 9, so 10 ticks.
  return static_cast<uint32_t>((delay_cs * 10 + 27) / 55 + 1);
}

// Each expected sum lists the waits in the order they happen. A delay of 50 over three images
// costs 3 * 10 ticks, the FILE_DELAY of 0 one more and the splash 183, together 214. FRAME_DELAY
// is not reset between files, so b.gif's first image still waits 50.
TEST(ShowTiming, FrameDelaysCarryAcrossImagesAndFiles) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::string file_delay;
    uint32_t want_ticks;
  };
  using torv_test::GifWriter;
  // Every call starts a new writer, so no case carries over bytes from another.
  const auto gif = [] { return GifWriter().Screen(2, 2, torv_test::Colours(1)); };
  const torv_test::GifImage tile = torv_test::FourColourTile();
  // No key is ever sent, so the splash runs its full ten seconds in every case.
  const uint32_t splash = Ticks(1000);
  const Case cases[] = {
      {"no graphic control: delay 0 for every image",
       {{"a.gif", gif().Image(tile).Image(tile).Trailer().Bytes()}},
       "0",
       2 * Ticks(0) + Ticks(0) + splash},
      {"a delay of 50 holds for the images after it",
       {{"a.gif", gif().GraphicControl(50).Image(tile).Image(tile).Image(tile).Trailer().Bytes()}},
       "0",
       3 * Ticks(50) + Ticks(0) + splash},
      {"and for the next file's images",
       {{"a.gif", gif().GraphicControl(50).Image(tile).Trailer().Bytes()},
        {"b.gif", gif().Image(tile).GraphicControl(100).Image(tile).Trailer().Bytes()}},
       "0",
       Ticks(50) + Ticks(0) + Ticks(50) + Ticks(100) + Ticks(0) + splash},
      {"FILE_DELAY 2 after each file",
       {{"a.gif", gif().Image(tile).Trailer().Bytes()}},
       "2",
       Ticks(0) + Ticks(200) + splash},
      {"FILE_DELAY 656 wraps to 64 hundredths",
       {{"a.gif", gif().Image(tile).Trailer().Bytes()}},
       "656",
       Ticks(0) + Ticks(64) + splash},
      {"a file without images waits FILE_DELAY only",
       {{"a.gif", gif().Trailer().Bytes()}},
       "1",
       Ticks(100) + splash},
      {"a looping animation's last play has no FILE_DELAY wait",
       {{"a.gif", gif().Loop(2).GraphicControl(10).Image(tile).Trailer().Bytes()}},
       "5",
       2 * Ticks(10) + splash},
  };
  for (const Case& c : cases) {
    TestPcOptions options;
    // The delay is passed as typed, in seconds. 656 becomes 65600 hundredths, which in 16 bits
    // leaves 64, a wait of 13 ticks.
    options.command_tail = " * " + c.file_delay;
    TestPc t(options);
    for (const auto& [name, bytes] : c.files) t.dir.Write(name, bytes);
    graphics::Graphics g(*t.rt);
    viewer::ViewerState v;
    EXPECT_EQ(t.RunToExit([&] { viewer::ViewerMain(*t.rt, g, v); }), 0)
        << c.name << ": " << Visible(t.Stderr());
    // The count of a fresh PC starts at 0, so its final value is the length of the whole show.
    EXPECT_EQ(TickCount(t), c.want_ticks)
        << c.name << ": have " << TickCount(t) << " ticks, want " << c.want_ticks;
  }
}

}  // namespace

namespace {

// A display that records when each refresh came and which screen it showed.
class RecordingDisplay final : public platform::Display {
 public:
  struct Shown {
    int64_t at_ns;
    uint64_t generation;
  };
  explicit RecordingDisplay(std::vector<Shown>* shown) : shown_(shown) {}
  void Refresh(const platform::ScreenView& screen) override {
    shown_->push_back(Shown{platform::MonotonicNs(), screen.generation});
  }

 private:
  std::vector<Shown>* shown_;
};

void SleepUntilNs(int64_t at_ns) {
  const timespec wake{static_cast<time_t>(at_ns / 1000000000),
                      static_cast<long>(at_ns % 1000000000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
  }
}

// An animation on the host clock, with frame delay 0 (one tick a frame), whose frames take turns
// to be decoded slowly (drawn 40 ms after the tick) and at once (drawn at the next tick, or 15 ms
// after the slow one was shown if that is later): the quick frame comes too soon after the last
// refresh for the pacing, which holds its refresh back to its deadline 1/60 s after the last one,
// inside the wait's sleep to the next tick.
// The host's scheduler may oversleep a loaded machine by a few milliseconds; the sequence is
// tried up to three times and passes when one try shows every frame in time. A display that
// passes frames over, or shows them only at the next tick (20-50 ms late), fails every try.
std::string FramesShownLate() {
  TestPcOptions options;
  options.clock = platform::ClockKind::kHost;
  TestPc t(options);
  std::vector<RecordingDisplay::Shown> shown;
  t.pc->display = std::make_unique<RecordingDisplay>(&shown);
  viewer::ViewerState v;
  platform::SetBiosVideoMode(*t.pc, 0x13);
  viewer::WaitDelay(*t.rt, v, 0);  // the mode set shown; the frames start at a tick
  struct Frame {
    int64_t drawn_ns;
    uint64_t generation;
  };
  std::vector<Frame> frames;
  const auto draw = [&](uint8_t colour) {
    platform::FillReal(*t.pc, 0xA000, 0, colour, 320 * 200);
    frames.push_back(Frame{platform::MonotonicNs(), platform::ScreenGeneration(*t.pc)});
    viewer::WaitDelay(*t.rt, v, 0);
  };
  constexpr int64_t kMs = 1000000;
  for (uint8_t pair = 0; pair < 4; ++pair) {
    SleepUntilNs(platform::MonotonicNs() + 40 * kMs);
    draw(static_cast<uint8_t>(2 * pair + 1));
    if (shown.empty()) return "nothing reached the display";
    SleepUntilNs(shown.back().at_ns + 15 * kMs);
    draw(static_cast<uint8_t>(2 * pair + 2));
  }
  std::string late;
  for (size_t i = 0; i < frames.size(); ++i) {
    const Frame& f = frames[i];
    const auto first = std::find_if(shown.begin(), shown.end(), [&](const auto& s) {
      return s.generation >= f.generation;
    });
    if (first == shown.end()) {
      late += "frame " + std::to_string(i) + " never reached the display; ";
    } else if (first->generation != f.generation) {
      late += "frame " + std::to_string(i) + " was passed over; ";
    } else if (first->at_ns - f.drawn_ns > 5 * kMs) {
      late += "frame " + std::to_string(i) + " reached the display " +
              std::to_string((first->at_ns - f.drawn_ns) / 1000) + " us after it was drawn; ";
    }
  }
  return late;
}

TEST(ShowTiming, EachFrameReachesTheDisplayWithin5MsOfBeingDrawn) {
  std::string late;
  for (int attempt = 0; attempt < 3; ++attempt) {
    late = FramesShownLate();
    if (late.empty()) return;
  }
  ADD_FAILURE() << late;
}

}  // namespace
