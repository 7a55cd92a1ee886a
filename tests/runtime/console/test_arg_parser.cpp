// The argument parser over a table of every kind of variable: positional and named values,
// literals, integers of every width, Booleans, texts with and without the length word, the
// storage forms, the given flags and the usage screen.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "platform/pc/real_memory.h"
#include "runtime/console/arg_parser.h"
#include "runtime/console/startup.h"
#include "tests/support/every_kind_arguments.h"
#include "tests/support/harness.h"
#include "tests/support/hex.h"

namespace {

using runtime::ArgumentError;
using runtime::DataArgument;
using runtime::TypeCode;
using torv_test::TestPc;
using torv_test::Visible;

using Vars = torv_test::EveryKindVars;
constexpr auto kDeclarations = torv_test::kEveryKindArguments;
// Invalid declarations stop the build here, before a table could be laid out from them.
static_assert(runtime::ArgumentDeclarationsValid("TEST", kDeclarations));
constexpr uint16_t kTableBytes = runtime::ArgumentTableBytes("TEST", kDeclarations);
// The pristine table. A scan sets given flags in the table it works on, so each Parse takes its
// own copy and this one stays as the reference for "nothing given".
constexpr auto kTable = runtime::BuildArgumentTable<kTableBytes>("TEST", kDeclarations);

// Offset and size of a declared variable, by its first name.
struct Field {
  size_t offset;
  uint16_t size;
  bool length_word;
};
// Looks a variable up by the first of its "|"-separated names only: the variable behind "W|WIDE"
// is found as "W", not as "WIDE". An unknown name records a test failure and returns an empty
// field, so the caller can carry on.
Field FieldOf(const std::string& name) {
  for (const auto& d : kDeclarations) {
    std::string first(d.names);
    first = first.substr(0, first.find('|'));
    if (first == name) {
      return Field{d.offset, d.size, runtime::HasLengthWord(d.type)};
    }
  }
  ADD_FAILURE() << "no field " << name;
  return Field{0, 0, false};
}

// One parse of a tail over a fresh table and variables that all start as 0xAA bytes.
struct Parse {
  TestPc t;
  std::array<uint8_t, kTableBytes> table = kTable;
  Vars vars;
  // An owned copy, since ScanArguments takes the tail through a pointer to non-const bytes and a
  // string literal could not be passed that way.
  std::string tail;
  runtime::ArgumentFailure failure;

  explicit Parse(const std::string& text) : tail(text) {
    // The fill makes each byte that the parser leaves alone recognizable, so a case can tell a
    // stored zero from a byte that was not written.
    std::memset(&vars, 0xAA, sizeof vars);
    runtime::ArgumentMemory memory;
    memory.data = reinterpret_cast<uint8_t*>(&vars);
    memory.data_bytes = sizeof vars;
    failure = runtime::ScanArguments(*t.rt, runtime::ArgumentTable{table.data(), kTableBytes},
                                     reinterpret_cast<uint8_t*>(tail.data()),
                                     static_cast<uint16_t>(tail.size()), memory);
  }
  // The declared bytes of the variable, without its length word, which lies in front of them.
  std::string Bytes(const std::string& name) const {
    const Field f = FieldOf(name);
    return std::string(reinterpret_cast<const char*>(&vars) + f.offset, f.size);
  }
  // Reads the length word from the two bytes before the variable, low byte first: 02 00 gives 2.
  // This has a meaning only for a variable declared with a length word; for another one these
  // bytes belong to whatever precedes it.
  int Length(const std::string& name) const {
    const Field f = FieldOf(name);
    const uint8_t* at = reinterpret_cast<const uint8_t*>(&vars) + f.offset - 2;
    return at[0] | (at[1] << 8);
  }
  std::string Name() const {
    return std::string(reinterpret_cast<const char*>(failure.name), failure.name_length);
  }
};

// What a 2-byte variable holds when nothing was stored in it.
const std::string kUntouched2 = "\xAA\xAA";

using torv_test::HexBytes;

// The field to check is given apart from the tail, because a positional value or an alias reaches
// a variable that the tail does not name in that form.
struct StoreCase {
  const char* name;
  const char* tail;
  const char* field;
  // Values with zero bytes need the constructor that takes a count, since the one from a plain C
  // string stops at the first zero.
  std::string want;   // the variable's bytes
  int want_length;    // the length word, -1 when the variable has none
};

// Integers are stored low byte first: W=800 is 0320h, so 20 03, and I3=-256 is FFFF00h, so 00 FF
// FF. The length word of an integer counts its significant bytes: 256 gives 2, and 0 still gives
// 1. A text field without a length word is padded with blanks, while one with it keeps its old
// bytes behind the text. A zero-ended field gets its zero only if there is room: "ab" in Z5
// becomes "ab", 00, AA, AA, but "abcde" fills all five bytes.
TEST(ParseArguments, StoresEachTypeByItsRules) {
  const StoreCase cases[] = {
      // Unsigned integers and their ranges.
      {"U2 max", " U2=65535", "U2", std::string("\xFF\xFF", 2), -1},
      {"U2 leading zeros", " U2=0000000000000000000007", "U2", std::string("\x07\x00", 2), -1},
      {"U1 max", " U1=255", "U1", "\xFF", -1},
      {"U4 max", " U4=4294967295", "U4", "\xFF\xFF\xFF\xFF", -1},
      {"U4 zero", " U4=0", "U4", std::string(4, '\0'), -1},
      {"U8L width of 256", " U8L=256", "U8L", std::string("\x00\x01\0\0\0\0\0\0", 8), 2},
      {"U8L width of 0 is 1", " U8L=0", "U8L", std::string(8, '\0'), 1},
      // 2^64 - 1 in 8 bytes.
      {"U8L full", " U8L=18446744073709551615", "U8L", std::string(8, '\xFF'), 8},
      // Signed integers.
      {"I2 max", " I2=32767", "I2", std::string("\xFF\x7F", 2), -1},
      {"I2 min", " I2=-32767", "I2", std::string("\x01\x80", 2), -1},
      {"I2 minus zero", " I2=-0", "I2", std::string(2, '\0'), -1},
      {"I2 leading zeros", " I2=007", "I2", std::string("\x07\x00", 2), -1},
      {"I2 minus one", " I2=-1", "I2", "\xFF\xFF", -1},
      {"I1 min", " I1=-127", "I1", "\x81", -1},
      {"I4 min", " I4=-2147483647", "I4", std::string("\x01\x00\x00\x80", 4), -1},
      {"I3 negative fills with FF", " I3=-256", "I3", std::string("\x00\xFF\xFF", 3), -1},
      {"I3 positive", " I3=8388607", "I3", "\xFF\xFF\x7F", -1},
      // Booleans, every byte of the variable.
      {"B1 yes", " B1=yes", "B1", "\xFF", -1},
      {"B1 Yes", " B1=Yes", "B1", "\xFF", -1},
      {"B1 TRUE", " B1=TRUE", "B1", "\xFF", -1},
      {"B1 on", " B1=on", "B1", "\xFF", -1},
      {"B1 false", " B1=false", "B1", std::string(1, '\0'), -1},
      {"B1 No", " B1=No", "B1", std::string(1, '\0'), -1},
      {"B1 OfF", " B1=OfF", "B1", std::string(1, '\0'), -1},
      {"B4 yes", " B4=YES", "B4", "\xFF\xFF\xFF\xFF", -1},
      {"B4 off", " B4=off", "B4", std::string(4, '\0'), -1},
      // Character fields.
      {"C5 padded", " C5=ab", "C5", "ab   ", -1},
      {"C5 cut", " C5=abcdefgh", "C5", "abcde", -1},
      {"C5 empty literal", " C5=''", "C5", "     ", -1},
      {"C5L keeps the rest", " C5L=ab", "C5L", "ab\xAA\xAA\xAA", 2},
      {"C5L cut", " C5L=abcdefg", "C5L", "abcde", 5},
      // Zero-ended strings.
      {"Z5 short", " Z5=ab", "Z5", std::string("ab\0\xAA\xAA", 5), -1},
      {"Z5 exact gets no zero", " Z5=abcde", "Z5", "abcde", -1},
      {"Z5 cut", " Z5=abcdefg", "Z5", "abcde", -1},
      {"Z5 empty literal", " Z5=\"\"", "Z5", std::string("\0\xAA\xAA\xAA\xAA", 5), -1},
      {"Z5L length", " Z5L=abc", "Z5L", std::string("abc\0\xAA", 5), 3},
      {"Z5L full", " Z5L=abcdef", "Z5L", "abcde", 5},
      // Literals.
      {"doubled single quotes", " 'it''s'", "Z5", std::string("it's\0", 5), -1},
      {"doubled double quotes", " \"a\"\"b\"", "Z5", std::string("a\"b\0\xAA", 5), -1},
      {"other quote is ordinary", " \"it's\"", "Z5", std::string("it's\0", 5), -1},
      {"blank and equals inside a literal", " \"a b=c\"", "Z5", "a b=c", -1},
      {"named literal", " C5='x, y'", "C5", "x, y ", -1},
      // A named value's first character belongs to it, separator or not.
      {"value starts with a blank", " C5= ab", "C5", " ab  ", -1},
      {"value starts with a comma", " C5=,ab", "C5", ",ab  ", -1},
      {"value keeps later equals", " C5=a=b", "C5", "a=b  ", -1},
      // Names match whatever their case, and every alias reaches the entry.
      {"lower-case name", " z5=ab", "Z5", std::string("ab\0\xAA\xAA", 5), -1},
      {"alias W", " w=800", "W", std::string("\x20\x03", 2), -1},
      {"alias MAXW", " MaxW=800", "W", std::string("\x20\x03", 2), -1},
      // A type that stores nothing keeps its contents.
      {"F keeps its bytes", " F2=12", "F2", kUntouched2, -1},
      // The "=" as the tail's last character: the empty value.
      {"equals at the end: Z", " Z5=", "Z5", std::string("\0\xAA\xAA\xAA\xAA", 5), -1},
      {"equals at the end: C", " C5=", "C5", "     ", -1},
      // Positional values in table order; separators of every kind.
      {"positional second", " name\t,;/7", "U2", std::string("\x07\x00", 2), -1},
      {"positional third", " a,1,on", "B1", "\xFF", -1},
      {"literal then named", " 'AB'U2=9", "U2", std::string("\x09\x00", 2), -1},
      {"positional then named", " ab u2=5", "Z5", std::string("ab\0\xAA\xAA", 5), -1},
  };
  // Each case has its own Parse. With a shared one, the given flag of U2 from the first case would
  // make the second fail as already given.
  for (const StoreCase& c : cases) {
    Parse p(c.tail);
    EXPECT_EQ(p.failure.error, ArgumentError::kNone)
        << c.name << ": have error " << runtime::ArgumentErrorText(p.failure.error);
    EXPECT_EQ(p.Bytes(c.field), c.want)
        << c.name << ": have " << HexBytes(p.Bytes(c.field)) << ", want " << HexBytes(c.want);
    // -1 skips the check, as the two bytes before such a variable are not a length.
    if (c.want_length >= 0) {
      EXPECT_EQ(p.Length(c.field), c.want_length)
          << c.name << ": have length " << p.Length(c.field) << ", want " << c.want_length;
    }
  }
}

TEST(ParseArguments, TwoTokensAfterAClosingQuote) {
  // 'AB'CD: the literal AB goes to Z5, the token CD to U2 (which it fails as non-numeric).
  Parse p(" 'AB'CD");
  EXPECT_EQ(p.failure.error, ArgumentError::kNonNumeric);
  // Values stored before the error stay: there is no rollback when a later token fails. "AB" and
  // its zero are in place, and the last two bytes still hold the fill.
  EXPECT_EQ(p.Bytes("Z5"), std::string("AB\0\xAA\xAA", 5));
}

// want_name is compared only for kNameNotFound and kAlreadyGiven; in the other cases it is an
// empty filler.
struct FailCase {
  const char* name;
  const char* tail;
  ArgumentError want;
  const char* want_name;  // the name as typed, for the two messages that carry one
};

// Several cases fix which error is reported when two could apply. U1=99999999x is non-numeric
// although its digits are out of range too, and U2=x U2=1 stops at the bad value before the
// repeated name is seen. "=5" after a positional value is itself a positional value, for U2, and
// so non-numeric; after a named value, "=3" must be given by name. Signed ranges are symmetric:
// I2=-32768 is refused although two bytes could hold it, and -32767 is the lowest value accepted.
TEST(ParseArguments, FailsWithTheFirstError) {
  const FailCase cases[] = {
      {"positional after named", " U2=5 abc", ArgumentError::kMustBeByName, ""},
      {"quote is ordinary after named", " U2=5 'x'", ArgumentError::kMustBeByName, ""},
      {"equals first is no name in BY_NAME", " U2=5 =3", ArgumentError::kMustBeByName, ""},
      {"unknown name", " NOPE=1", ArgumentError::kNameNotFound, "NOPE"},
      {"abbreviation", " MAX=1", ArgumentError::kNameNotFound, "MAX"},
      {"longer name", " MAXWIDTH=1", ArgumentError::kNameNotFound, "MAXWIDTH"},
      {"name as typed", " maXw1=1", ArgumentError::kNameNotFound, "maXw1"},
      {"name with a quote after named", " U2=1 'U1'=2", ArgumentError::kNameNotFound, "'U1'"},
      {"unterminated positional", " 'abc", ArgumentError::kUnterminated, ""},
      {"unterminated named", " C5=\"abc'", ArgumentError::kUnterminated, ""},
      {"unterminated after doubled", " 'ab''", ArgumentError::kUnterminated, ""},
      {"lone quote", " '", ArgumentError::kUnterminated, ""},
      {"name twice", " U2=1 U2=2", ArgumentError::kAlreadyGiven, "U2"},
      {"alias after name", " W=1 wide=2", ArgumentError::kAlreadyGiven, "wide"},
      {"positional then its name", " ab z5=cd", ArgumentError::kAlreadyGiven, "z5"},
      {"U with a sign", " U2=-1", ArgumentError::kNonNumeric, ""},
      {"I with plus", " I2=+5", ArgumentError::kNonNumeric, ""},
      {"I minus alone", " I2=-", ArgumentError::kNonNumeric, ""},
      {"I minus twice", " I2=--1", ArgumentError::kNonNumeric, ""},
      {"digits then letter", " U4=12x", ArgumentError::kNonNumeric, ""},
      {"letter before out of range digits", " U1=99999999x", ArgumentError::kNonNumeric, ""},
      {"empty literal U", " U2=''", ArgumentError::kNonNumeric, ""},
      {"equals at the end: U", " U2=", ArgumentError::kNonNumeric, ""},
      {"positional equals first", " ab =5", ArgumentError::kNonNumeric, ""},
      {"U2 overflow", " U2=65536", ArgumentError::kOutOfRange, ""},
      {"U1 overflow", " U1=256", ArgumentError::kOutOfRange, ""},
      {"U4 overflow", " U4=4294967296", ArgumentError::kOutOfRange, ""},
      {"I2 overflow", " I2=32768", ArgumentError::kOutOfRange, ""},
      {"I2 most negative", " I2=-32768", ArgumentError::kOutOfRange, ""},
      {"I1 most negative", " I1=-128", ArgumentError::kOutOfRange, ""},
      {"I1 128", " I1=128", ArgumentError::kOutOfRange, ""},
      {"I4 most negative", " I4=-2147483648", ArgumentError::kOutOfRange, ""},
      {"Boolean abbreviation", " B1=Y", ArgumentError::kNotBoolean, ""},
      {"Boolean digit", " B1=1", ArgumentError::kNotBoolean, ""},
      {"Boolean longer", " B1=YESS", ArgumentError::kNotBoolean, ""},
      {"Boolean after blank", " B1= YES", ArgumentError::kNotBoolean, ""},
      {"Boolean empty literal", " B1=''", ArgumentError::kNotBoolean, ""},
      {"equals at the end: B", " B1=", ArgumentError::kNotBoolean, ""},
      {"first error wins", " U2=x U2=1", ArgumentError::kNonNumeric, ""},
  };
  for (const FailCase& c : cases) {
    Parse p(c.tail);
    EXPECT_EQ(p.failure.error, c.want)
        << c.name << ": have " << runtime::ArgumentErrorText(p.failure.error) << ", want "
        << runtime::ArgumentErrorText(c.want);
    // The name is compared as typed, not as declared: "wide=2" after "W=1" must report "wide", in
    // lower case.
    if (c.want == ArgumentError::kNameNotFound || c.want == ArgumentError::kAlreadyGiven) {
      EXPECT_EQ(p.Name(), c.want_name) << c.name << ": have name " << p.Name();
    }
  }
}

TEST(ParseArguments, IntegersOfAnyLengthNeverOverrunTheAccumulator) {
  // The longest tail: "U60=" and 123 nines; 10^123 - 1 needs 51 bytes.
  Parse fits(" U60=" + std::string(122, '9'));
  // The blank, "U60=" and 122 digits make a tail of 127 characters, the most that a DOS command
  // tail holds.
  EXPECT_EQ(fits.failure.error, ArgumentError::kNone);
  // 10^122 - 1 is below 2^406: 51 bytes, the last of them nonzero, then zeros.
  const std::string bytes = fits.Bytes("U60");
  // 10^122 - 1 is above 2^400, so 50 bytes cannot hold it and the byte at index 50 must be
  // nonzero.
  EXPECT_NE(bytes[50], '\0');
  // The variable has 60 bytes, so indexes 51 to 59 are the nine that the parser has to clear; left
  // alone they would still be AAh.
  EXPECT_EQ(bytes.substr(51), std::string(9, '\0'));
  EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0xFF);  // 2^8 divides 10^122: the low byte is FFh
  // 127 digits after a one-letter positional: far too wide for U2, but scanned safely.
  Parse wide(" a " + std::string(124, '9'));
  // " a " and 124 digits again make 127 characters. The "a" goes to Z5, which makes the digits the
  // value of U2.
  EXPECT_EQ(wide.failure.error, ArgumentError::kOutOfRange);
  // A value out of range leaves its variable as it was, with no truncated low bytes stored.
  EXPECT_EQ(wide.Bytes("U2"), kUntouched2);
}

// Separators alone do not make an empty positional value. If they did, the first entry would be
// marked as given, and the comparison of the whole table with kTable would show it.
TEST(ParseArguments, EmptyAndSeparatorTailsStoreNothing) {
  for (const char* tail : {"", " ", " \t,;/ ", "/"}) {
    Parse p(tail);
    EXPECT_EQ(p.failure.error, ArgumentError::kNone) << "tail \"" << tail << "\"";
    EXPECT_EQ(p.table, kTable) << "tail \"" << tail << "\": a given flag was set";
  }
}

TEST(ParseArguments, SurplusPositionalValuesAreIgnored) {
  // Three entries: values for all three, then junk, a bad name and a bad literal.
  constexpr std::array kThree{
      DataArgument("A", 0, TypeCode::kUnsigned, 1),
      DataArgument("B", 1, TypeCode::kUnsigned, 1),
      DataArgument("C", 2, TypeCode::kUnsigned, 1),
  };
  constexpr uint16_t kBytes = runtime::ArgumentTableBytes("P", kThree);
  // Not constexpr, unlike the declarations, because the scan writes the given flags into it.
  auto table = runtime::BuildArgumentTable<kBytes>("P", kThree);
  std::array<uint8_t, 3> vars{};
  std::string tail = " 1 2 3 4 NOPE=1 'open";
  TestPc t;
  runtime::ArgumentMemory memory;
  memory.data = vars.data();
  memory.data_bytes = 3;
  const auto failure = runtime::ScanArguments(
      *t.rt, runtime::ArgumentTable{table.data(), kBytes}, reinterpret_cast<uint8_t*>(tail.data()),
      static_cast<uint16_t>(tail.size()), memory);
  // The scan ends without an error once the last entry has its value. Were the rest still read,
  // NOPE=1 would give kNameNotFound and 'open would give kUnterminated.
  EXPECT_EQ(failure.error, ArgumentError::kNone);
  EXPECT_EQ(vars, (std::array<uint8_t, 3>{1, 2, 3}));
}

TEST(ParseArguments, SetsTheGivenFlagOfEachEntryGiven) {
  Parse p(" ab 5 F2=1");
  // The storage bytes of Z5, U2 and F2 carry bit 7; those of B1 and C5 do not.
  const auto storage_byte = [&](int entry) {
    uint16_t at = 5;  // "TEST" and the count
    for (int e = 0;; ++e) {
      // An entry starts with the number of its names.
      const uint8_t names = p.table[at++];
      for (uint8_t n = 0; n < names; ++n) {
        // A name has no length or terminator; bit 7 marks its last character, so the loop stops
        // just behind that one.
        while ((p.table[at++] & 0x80) == 0) {
        }
      }
      if (e == entry) return p.table[at];
      // Steps over storage (1 byte), offset (2), type (1) and size (2). This fits entries in the
      // data segment or a frame; a real-memory entry has a segment word as well and takes 8 bytes,
      // so this walk would lose its place after one.
      at += 6;
    }
  };
  // 81h is storage form 1, the data segment, with the given bit 80h added. "ab" and "5" are
  // positional and mark entries 0 and 1.
  EXPECT_EQ(storage_byte(0), 0x81);
  EXPECT_EQ(storage_byte(1), 0x81);
  EXPECT_EQ(storage_byte(2), 0x01);
  EXPECT_EQ(storage_byte(3), 0x01);
  // F2 is marked as given although its type stores nothing, so the flag records that the argument
  // was present, not that bytes were written.
  EXPECT_EQ(storage_byte(14), 0x81);
}

TEST(ParseArguments, ReachesFrameAndRealMemoryVariables) {
  // A frame of 16 bytes whose frame pointer is at byte 8: offset -6 is byte 2, +4 is byte 12
  // (with its length word at bytes 10 and 11). Real memory: 1234:0010 and 1234:0020.
  constexpr std::array kForms{
      runtime::FrameArgument("NEG", -6, TypeCode::kUnsigned, 2),
      runtime::FrameArgument("POS", 4, TypeCode::kZeroEnded, 4, true),
      runtime::FarArgument("FAR", 0x1234, 0x0010, TypeCode::kSigned, 2),
      runtime::FarArgument("FARL", 0x1234, 0x0020, TypeCode::kCharacter, 3, true),
      runtime::FrameArgument("OUT", 8, TypeCode::kUnsigned, 2),  // bytes 16-17: past the frame
  };
  constexpr uint16_t kBytes = runtime::ArgumentTableBytes("P", kForms);
  auto table = runtime::BuildArgumentTable<kBytes>("P", kForms);
  // One byte longer than the frame_bytes of 16 passed below, so that index 16 can show a write
  // past the end of the frame.
  std::array<uint8_t, 17> frame{};
  frame.fill(0xAA);
  TestPc t;
  runtime::ArgumentMemory memory;
  memory.frame = frame.data();
  memory.frame_bytes = 16;
  memory.frame_pointer = 8;
  // The five values go to the five entries in order: 258 to NEG, "abcdef" to POS, -2 to FAR, "xy"
  // to FARL and 1 to OUT.
  std::string tail = " 258 abcdef -2 xy 1";
  const auto failure = runtime::ScanArguments(
      *t.rt, runtime::ArgumentTable{table.data(), kBytes}, reinterpret_cast<uint8_t*>(tail.data()),
      static_cast<uint16_t>(tail.size()), memory);
  // The value for OUT is dropped without an error, although its variable lies outside the frame.
  EXPECT_EQ(failure.error, ArgumentError::kNone);
  // 258 is 0102h, so the low byte 02h comes first, at index 8 - 6 = 2.
  EXPECT_EQ(frame[2], 0x02);
  EXPECT_EQ(frame[3], 0x01);
  // The text is cut to the 4 bytes of POS, which leaves no room for a zero, and the length word
  // counts the 4 characters stored. The literal is in two parts because "a" to "d" are hex digits
  // and would otherwise be taken into the \x00 escape.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(frame.data()) + 10, 6),
            std::string("\x04\x00" "abcd", 6));
  EXPECT_EQ(frame[16], 0xAA) << "a variable outside its frame was written";
  EXPECT_EQ(platform::ReadRealWord(*t.pc, 0x1234, 0x0010), 0xFFFE);
  // The length word of FARL at offset 0020h lies two bytes before it, at 001Eh.
  EXPECT_EQ(platform::ReadRealWord(*t.pc, 0x1234, 0x001E), 2);
  EXPECT_EQ(platform::ReadRealByte(*t.pc, 0x1234, 0x0020), 'x');
  EXPECT_EQ(platform::ReadRealByte(*t.pc, 0x1234, 0x0021), 'y');
  EXPECT_EQ(platform::ReadRealByte(*t.pc, 0x1234, 0x0022), 0);  // left as it was
}

TEST(ArgumentTable, BuilderLaysOutTheBytesOfTheFormat) {
  // The worked example of README.md.
  constexpr std::array kExample{
      DataArgument("W|WIDTH", 0x0010, TypeCode::kUnsigned, 2),
      runtime::FarArgument("NAME", 0xB800, 0x0002, TypeCode::kCharacter, 8, true),
  };
  constexpr uint16_t kBytes = runtime::ArgumentTableBytes("PIC", kExample);
  constexpr auto kBuilt = runtime::BuildArgumentTable<kBytes>("PIC", kExample);
  const std::array<uint8_t, 29> want{
      'P', 'I', 'C' | 0x80,          // program name, bit 7 on its last character
      2,                             // entry count
      2, 'W' | 0x80,                 // two names: W ...
      'W', 'I', 'D', 'T', 'H' | 0x80,  // ... and WIDTH
      1, 0x10, 0x00,                 // storage 1 (data segment), offset 0010h
      0x00, 0x02, 0x00,              // type U, size 2
      1, 'N', 'A', 'M', 'E' | 0x80,  // one name
      0, 0x02, 0x00, 0x00, 0xB8,     // storage 0: offset 0002h, segment B800h
      0x11, 0x08,                    // type C with the length word ...
  };
  // The program name and the entry count take 4 bytes and each of the two entries 13. W has 7
  // bytes of names and 6 of storage, NAME has 5 and 8, as its address includes a segment. The test
  // stops here on another size, since the indexes used further down rest on this layout.
  ASSERT_EQ(kBytes, 30);
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(kBuilt[i], want[i]) << "byte " << i << ": have " << int(kBuilt[i]) << ", want "
                                  << int(want[i]);
  }
  EXPECT_EQ(kBuilt[29], 0x00);  // ... size 8: 08h 00h

  // The example's command tail " 640 Bob".
  TestPc t;
  // A writable copy, as the scan sets flags in the table and kBuilt is constant.
  auto table = kBuilt;
  // Just large enough for the 2-byte variable at offset 0010h, which takes the last two bytes.
  std::array<uint8_t, 0x12> data{};
  // Covers the length word at B800:0000 and the 8 bytes of NAME from 0002h, so that bytes the
  // parser leaves alone show up as "#".
  platform::FillReal(*t.pc, 0xB800, 0x0000, '#', 10);
  runtime::ArgumentMemory memory;
  memory.data = data.data();
  memory.data_bytes = data.size();
  std::string tail = " 640 Bob";
  const auto failure = runtime::ScanArguments(
      *t.rt, runtime::ArgumentTable{table.data(), kBytes}, reinterpret_cast<uint8_t*>(tail.data()),
      static_cast<uint16_t>(tail.size()), memory);
  EXPECT_EQ(failure.error, ArgumentError::kNone);
  // 640 is 0280h, stored as 80 02.
  EXPECT_EQ(data[0x10], 0x80);
  EXPECT_EQ(data[0x11], 0x02);
  std::string field(10, '\0');
  for (uint16_t i = 0; i < 10; ++i) field[i] = static_cast<char>(platform::ReadRealByte(*t.pc, 0xB800, i));
  // A field with a length word is not padded: the length 3 and "Bob" are written, and the other
  // five bytes keep their "#".
  EXPECT_EQ(field, std::string("\x03\x00" "Bob#####", 10)) << "have " << Visible(field);
  // Indexes 11 and 22 are the storage bytes of the two entries. With the given bit, form 1 becomes
  // 81h and form 0 becomes 80h.
  EXPECT_EQ(table[11], 0x81);
  EXPECT_EQ(table[22], 0x80);
}

TEST(ShowArgumentHelp, ListsAliasesTypesAndSizes) {
  // The entries sit at the limits of the layout: an alias that is too long, one of exactly 30
  // characters, the sizes 999 and 1000 on either side of three digits, and a type without a letter
  // of its own.
  constexpr std::array kEntries{
      DataArgument("W|WIDE|MAXIMUM_WIDTH_OF_ANY_MODE_ON_SCREEN", 0, TypeCode::kUnsigned, 2),
      DataArgument("NAME", 0, TypeCode::kCharacter, 1000, true),
      DataArgument("N", 0, TypeCode::kSigned, 999),
      DataArgument("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", 0, TypeCode::kCode15, 0),
  };
  constexpr const char* kProgram = "A_PROGRAM_NAME_THAT_IS_LONGER_THAN_FIFTY_CHARACTERS_IN_ALL";
  constexpr uint16_t kBytes = runtime::ArgumentTableBytes(kProgram, kEntries);
  auto table = runtime::BuildArgumentTable<kBytes>(kProgram, kEntries);
  TestPc t;
  // The help ends the program with exit code 1, so it has to run inside RunToExit, and the output
  // is compared afterwards.
  EXPECT_EQ(t.RunToExit([&] {
    runtime::ShowArgumentHelp(*t.rt, runtime::ArgumentTable{table.data(), kBytes});
  }), 1);
  const std::string nine(9, ' ');
  // The program name is cut to 50 characters and an alias to 30, then dots fill up to 32 columns:
  // "N" gets 31 dots and "NAME" 28. Type and size follow only the last alias of an entry. A size
  // of more than three digits prints as ***, and the "-" behind it marks a length word. The escape
  // sequences at the start select white on blue, move the cursor home and clear the screen.
  const std::string want =
      "\x1b[37;44m\x1b[H\x1b[JProgram: A_PROGRAM_NAME_THAT_IS_LONGER_THAN_FIFTY_CHARACTER\n\r" +
      nine + "W\n\r" + nine + "WIDE\n\r" + nine + "MAXIMUM_WIDTH_OF_ANY_MODE_ON_S..U(2)\n\r" +
      nine + "NAME" + std::string(28, '.') + "C(***-)\n\r" +
      nine + "N" + std::string(31, '.') + "I(999)\n\r" +
      nine + "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234..-(0)\n\r";
  EXPECT_EQ(t.Stdout(), want) << "have " << Visible(t.Stdout()) << "\nwant " << Visible(want);
}

}  // namespace
