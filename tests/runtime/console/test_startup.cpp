// StartUp's order of checks, FailStartUp's message buffer, STOP's two forms and FormatDecimal.
#include <gtest/gtest.h>

#include <string>

#include "platform/pc/dos_process.h"
#include "runtime/console/startup.h"
#include "runtime/files/fatal_exit.h"
#include "runtime/files/units.h"
#include "tests/support/harness.h"

namespace {

using runtime::TypeCode;
using torv_test::RunProbe;
using torv_test::RunResult;
using torv_test::TestPc;
using torv_test::TestPcOptions;
using torv_test::Visible;

// The number is placed at the right of exactly width bytes and the fill character goes in front. A
// number with too many digits is never cut: the whole field turns to stars, as 65535 does in four
// places.
TEST(FormatDecimal, RightAlignsFillsAndOverflowsToStars) {
  struct Case {
    const char* name;
    uint16_t value;
    uint16_t width;
    char fill;
    const char* want;
  };
  const Case cases[] = {
      {"one in ten places", 1, 10, ' ', "         1"},
      {"zero is a digit", 0, 3, ' ', "  0"},
      {"exact fit", 65535, 5, ' ', "65535"},
      {"one place short", 65535, 4, ' ', "****"},
      {"zero fill", 42, 6, '0', "000042"},
      {"one place", 7, 1, '#', "7"},
      {"two digits in one place", 10, 1, ' ', "*"},
      {"300", 300, 10, ' ', "       300"},
      {"zero width", 5, 0, ' ', ""},
  };
  for (const Case& c : cases) {
    // The buffer is wider than the widest case, ten places, so the question marks left over reveal
    // a write past the field.
    std::string field(12, '?');
    runtime::FormatDecimal(c.value, reinterpret_cast<uint8_t*>(field.data()), c.width,
                           static_cast<uint8_t>(c.fill));
    // For width 4 this expects four stars and then eight untouched question marks; for width 0 all
    // twelve stay. The text in want must therefore be exactly width characters long.
    const std::string want = std::string(c.want) + std::string(12 - c.width, '?');
    EXPECT_EQ(field, want) << c.name << ": have \"" << field << "\", want \"" << want << "\"";
  }
}

// A one-entry table: positional value to a 4-byte Z variable.
struct OneEntry {
  // The size 4 appears again in kArgs and in data_bytes below, and the three must agree, or the
  // parser would be told of more or less room than there is.
  std::array<uint8_t, 4> z{};
  static constexpr std::array kArgs{runtime::DataArgument("Z", 0, TypeCode::kZeroEnded, 4)};
  static constexpr uint16_t kBytes = runtime::ArgumentTableBytes("ONE", kArgs);
  std::array<uint8_t, kBytes> table = runtime::BuildArgumentTable<kBytes>("ONE", kArgs);

  // The result points into this object's own table, and Memory() likewise into z, so the object
  // has to outlive the StartUp call that uses them.
  runtime::ArgumentTable Table() { return runtime::ArgumentTable{table.data(), kBytes}; }
  runtime::ArgumentMemory Memory() {
    runtime::ArgumentMemory memory;
    memory.data = z.data();
    memory.data_bytes = 4;
    return memory;
  }
};

// Each DOS 2 case also has a tail that would cause its own message under DOS 5. Seeing only the
// version message proves that the version is checked first. Version 3.0 itself is accepted.
TEST(StartUp, ChecksTheVersionBeforeTheCommandLine) {
  struct Case {
    const char* name;
    platform::DosVersion version;
    const char* tail;
    int want_exit;  // -1: StartUp returned
    std::string want_out_prefix;
  };
  const Case cases[] = {
      {"DOS 2.11 with a usage tail", {2, 11}, " ?", 1, "DOS 3.0 or later required for VARN"},
      {"DOS 2.0 with a bad literal", {2, 0}, " 'x", 1, "DOS 3.0 or later required for VARN"},
      {"DOS 3.0 is enough", {3, 0}, "", -1, ""},
      {"usage with a blank", {5, 0}, " ?", 1, "\x1b[37;44m\x1b[H\x1b[JProgram: ONE\n\r"},
      {"usage with a slash", {5, 0}, "/?", 1, "\x1b[37;44m\x1b[H\x1b[JProgram: ONE\n\r"},
      {"bad literal", {5, 0}, " 'x", 1, "Last Character literal is unterminated."},
  };
  for (const Case& c : cases) {
    TestPcOptions options;
    options.dos_version = c.version;
    options.command_tail = c.tail;
    TestPc t(options);
    OneEntry one;
    // StartUp may end the program instead of returning, so it runs inside RunToExit, which hands
    // back the exit code, or -1 if the call came back.
    const int exit_code = t.RunToExit([&] { runtime::StartUp(*t.rt, one.Table(), one.Memory()); });
    EXPECT_EQ(exit_code, c.want_exit) << c.name;
    const std::string out = t.Stdout();
    // Only the start is compared, because the usage screen goes on after its first line.
    EXPECT_EQ(out.substr(0, c.want_out_prefix.size()), c.want_out_prefix)
        << c.name << ": have " << Visible(out);
    // The exit code is tested first because back() must not be called on an empty string, and the
    // case that returns has an empty prefix. A prefix ending in a carriage return marks a usage
    // case; the other messages must match in full.
    if (c.want_exit == 1 && c.want_out_prefix.back() != '\r') {
      EXPECT_EQ(out, c.want_out_prefix) << c.name << ": a message has no line end";
    }
  }
}

// A question mark asks for the usage screen only when nothing follows it. The tail " ?" did so in
// the test above, but " ? " and " ?x" are taken as ordinary values.
TEST(StartUp, ParsesTheTailFromTheProgramSegmentPrefix) {
  struct Case {
    const char* name;
    const char* tail;
    std::string want;
  };
  // The strings with a zero inside need their length given, or they would end at the zero.
  const Case cases[] = {
      {"empty tail keeps the initial value", "", "init"},
      {"blank question mark blank is a value", " ? ", std::string("?\0it", 4)},
      {"question mark with a longer tail", " ?x", std::string("?x\0t", 4)},
      {"a value", " ab", std::string("ab\0t", 4)},
  };
  for (const Case& c : cases) {
    TestPcOptions options;
    options.command_tail = c.tail;
    TestPc t(options);
    OneEntry one;
    // Known starting bytes show how far the parser writes. The tail " ab" stores 'a', 'b' and a
    // zero and leaves the final 't', while an empty tail leaves all four bytes.
    one.z = {'i', 'n', 'i', 't'};
    EXPECT_EQ(t.RunToExit([&] { runtime::StartUp(*t.rt, one.Table(), one.Memory()); }), -1)
        << c.name << ": " << Visible(t.Stdout());
    EXPECT_EQ(std::string(one.z.begin(), one.z.end()), c.want) << c.name;
    EXPECT_EQ(t.rt->startup.psp_segment, platform::kPspSegment) << c.name;
    EXPECT_EQ(t.Stdout(), "") << c.name;
  }
}

// The text before the name has 25 characters and one byte of the buffer is kept back for the end
// mark, so the name gets kStartupMessageBytes - 26 characters. The 300 given must be more than
// that for anything to be cut.
TEST(FailStartUp, CutsAnOverlongNameAtTheBufferEnd) {
  TestPc t;
  const std::string name(300, 'N');
  EXPECT_EQ(t.RunToExit([&] {
    runtime::FailStartUp(*t.rt, "Argument Name not found: ",
                         reinterpret_cast<const uint8_t*>(name.data()), 300);
  }), 1);
  const std::string want = "Argument Name not found: " +
                           std::string(runtime::kStartupMessageBytes - 1 - 25, 'N');
  EXPECT_EQ(t.Stdout(), want);
}

// The message goes out through the DOS display service, which takes a dollar sign as the end of
// the text. The name is put in unchanged, so "A$B" shows only its 'A'.
TEST(FailStartUp, TheDisplayServiceStopsAtADollarInTheName) {
  TestPc t;
  const std::string name = "A$B";
  EXPECT_EQ(t.RunToExit([&] {
    runtime::FailStartUp(*t.rt, "Argument Name not found: ",
                         reinterpret_cast<const uint8_t*>(name.data()), 3);
  }), 1);
  EXPECT_EQ(t.Stdout(), "Argument Name not found: A");
}

// The item's type chooses the form: text is written with a line end and exits with 0, while a
// number is written after "Return code" and becomes the exit code. Both go to standard error.
TEST(Stop, WritesTextsAndReturnCodes) {
  struct Case {
    const char* name;
    std::string memory;  // the bytes at the address; the address is after the first two
    uint8_t type;
    uint16_t size;
    std::string want_err;
    int want_exit;
  };
  // Ten digits, one zero and 55 fillers make 66 bytes. None of the fillers may be printed, since
  // the text ends at the zero.
  const std::string z66 = "0123456789" + std::string(1, '\0') + std::string(55, 'x');
  const uint8_t kC = static_cast<uint8_t>(TypeCode::kCharacter);
  const uint8_t kS = static_cast<uint8_t>(TypeCode::kS);
  const uint8_t kZ = static_cast<uint8_t>(TypeCode::kZeroEnded);
  const uint8_t kU = static_cast<uint8_t>(TypeCode::kUnsigned);
  const uint8_t kI = static_cast<uint8_t>(TypeCode::kSigned);
  // With this flag the two bytes before the address hold the text's length, low byte first: 03 00
  // makes "abc" out of the six characters "abcdef".
  const uint8_t kLw = runtime::kTypeLengthWord;
  // The exit code is the low byte of the printed number: 300 is 0x012C, which leaves 0x2C, or 44.
  // At most two bytes are read, so the four bytes 00 01 02 03 give 0x0100, printed as 256 with
  // exit code 0. Signed values print as unsigned, so minus one shows as 65535.
  const Case cases[] = {
      {"C text", "--No Palette specified", kC, 20, "No Palette specified\r\n", 0},
      {"S text", "--abc", kS, 3, "abc\r\n", 0},
      {"Z text of 66 with 10 characters", "--" + z66, kZ, 66, "0123456789\r\n", 0},
      {"Z text without a zero", "--abcd", kZ, 4, "abcd\r\n", 0},
      {"C with the length word", std::string("\x03\x00", 2) + "abcdef", kC | kLw, 6,
       "abc\r\n", 0},
      {"Z with the length word", std::string("\x02\x00", 2) + std::string("ab\0d", 4), kZ | kLw, 4, "ab\r\n",
       0},
      {"empty C", "--", kC, 0, "\r\n", 0},
      {"integer 1", std::string("--\x01\x00", 4), kU, 2, "Return code          1\r\n", 1},
      {"integer 300", std::string("--\x2C\x01", 4), kU, 2, "Return code        300\r\n", 44},
      {"integer 65535", "--\xFF\xFF", kU, 2, "Return code      65535\r\n", 255},
      {"one byte reads the low byte only", "--\x05\x07", kU, 1,
       "Return code          5\r\n", 5},
      {"four bytes read the low word", std::string("--\x00\x01\x02\x03", 6), kI, 4,
       "Return code        256\r\n", 0},
      {"signed minus one", "--\xFF\xFF", kI, 2, "Return code      65535\r\n", 255},
      {"a Boolean is an integer", "--\xFF", static_cast<uint8_t>(TypeCode::kBoolean), 1,
       "Return code        255\r\n", 255},
  };
  for (const Case& c : cases) {
    TestPc t;
    bool chain_ran = false;
    // The hook below captures nothing, so it reaches the flag through a static pointer. A static
    // is initialised only once, and the assignment after it aims the pointer at this pass's own
    // chain_ran.
    static bool* g_ran = nullptr;
    g_ran = &chain_ran;
    runtime::InstallExitHook(t.rt->exits.chain_a, [](runtime::FileRuntime&) { *g_ran = true; });
    std::string memory = c.memory;
    runtime::ItemDescriptor item;
    // Skips the two leading bytes, which are the length word in some cases and plain dashes in the
    // others. The pointer leads into the local copy, which must live until STOP has run.
    item.address = reinterpret_cast<uint8_t*>(memory.data()) + 2;
    item.type = c.type;
    item.size = c.size;
    EXPECT_EQ(t.RunToExit([&] { runtime::STOP(*t.rt, item); }), c.want_exit) << c.name;
    EXPECT_EQ(t.Stderr(), c.want_err) << c.name << ": have " << Visible(t.Stderr());
    EXPECT_EQ(t.Stdout(), "") << c.name;
    // The hook sits on chain_a, so the flag would be set if STOP ran that chain on its way out.
    EXPECT_FALSE(chain_ran) << c.name << ": STOP ran an exit chain";
  }
}

// The same text and number forms, but with the item's bytes in an open file instead of in memory.
TEST(Stop, ReachesAVmAddressThroughThePagedView) {
  struct Case {
    const char* name;
    uint32_t offset;
    uint8_t type;
    uint16_t size;
    std::string want_err;
    int want_exit;
  };
  // The file: "xx", a length word of 4, "Hello", a zero, and the word 0x012C.
  const std::string file = std::string("xx\x04\x00Hello\0\x2C\x01", 13);
  const uint8_t kVm = runtime::kTypeVmAddress;
  // Offsets count from the start of the file: the length word is at 2, "Hello" at 4, its zero at 9
  // and the number at 10. With the length word the text is cut to four characters, "Hell",
  // although the size says 5. The Z text has size 8 but stops at the zero.
  const Case cases[] = {
      {"C text", 4, static_cast<uint8_t>(TypeCode::kCharacter) | kVm, 5, "Hello\r\n", 0},
      {"C with the length word", 4,
       static_cast<uint8_t>(TypeCode::kCharacter) | kVm | runtime::kTypeLengthWord, 5,
       "Hell\r\n", 0},
      {"Z text", 4, static_cast<uint8_t>(TypeCode::kZeroEnded) | kVm, 8, "Hello\r\n", 0},
      {"integer", 10, static_cast<uint8_t>(TypeCode::kUnsigned) | kVm, 2,
       "Return code        300\r\n", 44},
  };
  for (const Case& c : cases) {
    TestPc t;
    t.dir.Write("T.BIN", file);
    // The file must be open as unit 1 before STOP runs, since the address built below refers to
    // that unit.
    ASSERT_EQ(runtime::OPEN(*t.rt, 1, "T.BIN", 0, 0, 0), runtime::IoCode::kOk) << c.name;
    runtime::ItemDescriptor item;
    item.vm_address = runtime::MakeVmAddress(1, c.offset);
    // Tells STOP to use vm_address; the item's plain memory address isn't set here.
    item.address_kind = runtime::kAddressKindVm;
    item.type = c.type;
    item.size = c.size;
    EXPECT_EQ(t.RunToExit([&] { runtime::STOP(*t.rt, item); }), c.want_exit) << c.name;
    EXPECT_EQ(t.Stderr(), c.want_err) << c.name << ": have " << Visible(t.Stderr());
  }
}

// Runs the probe as a process of its own, so the code checked is the one the system reports: 300
// again arrives as 44.
TEST(Stop, FromARealProcess) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string want_err;
    int want_exit;
  };
  const Case cases[] = {
      {"text", {"stop-text"}, "No Palette specified\r\n", 0},
      {"one", {"stop-number", "1"}, "Return code          1\r\n", 1},
      {"three hundred", {"stop-number", "300"}, "Return code        300\r\n", 44},
  };
  for (const Case& c : cases) {
    const RunResult r = RunProbe(c.args);
    EXPECT_EQ(r.exit_code, c.want_exit) << c.name;
    EXPECT_EQ(r.err, c.want_err) << c.name << ": have " << Visible(r.err);
    EXPECT_EQ(r.out, "") << c.name;
  }
}

}  // namespace
