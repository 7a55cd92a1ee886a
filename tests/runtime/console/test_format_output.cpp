// WRITE's format language, internal writes, PUT, PUTLN and XPUT on devices and files, and
// ItemText, against the emulated PC; IOFAIL's reports of these statements from a real process.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pc/dos_files.h"
#include "platform/pc/real_memory.h"
#include "runtime/console/format_output.h"
#include "runtime/files/units.h"
#include "runtime/files/vmref.h"
#include "tests/support/harness.h"

namespace {

using runtime::CountedText;
using runtime::IoCode;
using runtime::ItemDescriptor;
using runtime::ItemList;
using runtime::TypeCode;
using torv_test::TestPc;
using torv_test::Visible;

// Type codes as plain bytes, because descriptors hold the type in a uint8_t and the cases OR flag
// bits into it, such as kLw or, in the ItemText cases, 0x80.
constexpr uint8_t kU = static_cast<uint8_t>(TypeCode::kUnsigned);
constexpr uint8_t kC = static_cast<uint8_t>(TypeCode::kCharacter);
constexpr uint8_t kI = static_cast<uint8_t>(TypeCode::kSigned);
constexpr uint8_t kS = static_cast<uint8_t>(TypeCode::kS);
constexpr uint8_t kZ = static_cast<uint8_t>(TypeCode::kZeroEnded);
// Flag bit combined with a type code: each element then has a two-byte length in front of it, and
// the descriptor's address still points at the element itself.
constexpr uint8_t kLw = runtime::kTypeLengthWord;

// One output item: its storage (every element, each length word in the two bytes before its
// element) and its descriptor fields.
struct Value {
  uint8_t type = kI;
  uint16_t size = 2;
  uint16_t count = 1;
  // Raw bytes exactly as they lie in memory. With kLw set they begin with the first length word,
  // so the descriptor's address is two bytes into them.
  std::string storage;
};

// Low byte first, as the PC stores numbers: -42 in two bytes is 0xFFD6 and becomes D6 FF.
std::string LittleEndian(uint64_t value, uint16_t size) {
  std::string bytes;
  for (uint16_t i = 0; i < size; ++i) {
    // Only eight bytes can come from the shift, since shifting a 64-bit value by 64 or more is
    // undefined. Bytes beyond them repeat bit 63, which extends a negative number's sign; a wide
    // unsigned item with high bits set is therefore given through Raw.
    bytes += static_cast<char>(i < 8 ? (value >> (8 * i)) & 0xFF : (value >> 63 ? 0xFF : 0));
  }
  return bytes;
}

// The cast keeps the two's complement bits, so Int(-1) and Uns(65535) have the same storage and
// differ only in type code. The integer cases rely on that to show that the type decides the sign.
Value Int(int64_t value, uint16_t size = 2) {
  return Value{kI, size, 1, LittleEndian(static_cast<uint64_t>(value), size)};
}
Value Uns(uint64_t value, uint16_t size = 2) {
  return Value{kU, size, 1, LittleEndian(value, size)};
}
// The item's size is the length of bytes, so a value with zero bytes inside needs a std::string
// built with an explicit count; a bare literal would end at its first zero.
Value Raw(uint8_t type, const std::string& bytes) {
  return Value{type, static_cast<uint16_t>(bytes.size()), 1, bytes};
}
// Elements of one item, each with its length word: lengths[i] in front of texts[i].
Value CountedElements(uint8_t type, uint16_t size,
                      const std::vector<std::pair<uint16_t, std::string>>& elements) {
  // The length word is stored as given, not checked against the text, so a case can claim 900
  // characters for a three-byte element. An element {2, "AB"} of size 4 becomes 02 00 'A' 'B' '?'
  // '?'.
  Value v{static_cast<uint8_t>(type | kLw), size, static_cast<uint16_t>(elements.size()), ""};
  for (const auto& [length, text] : elements) {
    v.storage += LittleEndian(length, 2);
    v.storage += text;
    // Padding to the full size keeps the elements at a fixed distance of size + 2 bytes. The '?'
    // shows up in the output if a length word is ignored. A text must not be longer than size, or
    // the unsigned subtraction wraps.
    v.storage.resize(v.storage.size() + (size - text.size()), '?');
  }
  return v;
}
Value Int16s(const std::vector<int16_t>& values) {
  // An empty list gives count 0, the item without elements that WRITE has to pass over.
  Value v{kI, 2, static_cast<uint16_t>(values.size()), ""};
  for (int16_t value : values) v.storage += LittleEndian(static_cast<uint16_t>(value), 2);
  return v;
}

// The descriptors of values, pointing into copies kept alive by the object.
struct Items {
  // The storage vector gets its full length before any address is taken. If it grew later, its
  // strings could move, and short ones keep their characters inside the string object, so earlier
  // descriptors would point at freed memory. For the same reason an Items object must stay in
  // place and outlive the statement that uses it.
  explicit Items(const std::vector<Value>& values) : storage(values.size()) {
    for (size_t i = 0; i < values.size(); ++i) {
      storage[i] = values[i].storage;
      ItemDescriptor item;
      // With length words the address skips the first one: the length is found at address - 2, and
      // the next element begins size + 2 bytes further on.
      item.address =
          reinterpret_cast<uint8_t*>(storage[i].data()) + ((values[i].type & kLw) != 0 ? 2 : 0);
      item.type = values[i].type;
      item.size = values[i].size;
      item.count = values[i].count;
      descriptors.push_back(item);
    }
  }
  ItemList List() const {
    // Taken only after all descriptors have been added, so their vector may grow freely in the
    // constructor. The list borrows the array and is valid as long as this object is.
    return ItemList{static_cast<uint16_t>(descriptors.size()), descriptors.data()};
  }
  std::vector<std::string> storage;
  std::vector<ItemDescriptor> descriptors;
};

// Borrows the characters and copies nothing. Passing a literal straight into a call works because
// the temporary string lives until that call's full expression ends; a stored result would need a
// string that lives longer.
CountedText Text(const std::string& text) {
  return CountedText{reinterpret_cast<const uint8_t*>(text.data()),
                     static_cast<uint16_t>(text.size())};
}

struct UnitNumber {
  explicit UnitNumber(uint16_t unit) : value(unit) {
    // The descriptor points at the value member of this same object, so the object has to stay
    // where it was built; a copy's descriptor would still refer to the first one.
    item.address = reinterpret_cast<uint8_t*>(&value);
    item.type = kU;
    item.size = 2;
  }
  uint16_t value;
  ItemDescriptor item;
};

// Standard output of a TestPc is a file, so unit 0's output goes through the page cache; this
// writes it back (as the normal end would) and reads it.
std::string ConsoleOutput(TestPc& t) {
  // Without this step the bytes would still be in the page cache and Stdout() could miss them.
  runtime::FlushDirtyPages(*t.rt);
  return t.Stdout();
}

struct WriteResult {
  IoCode code = IoCode::kOk;
  std::string out;
};

// WRITE to unit 0 (standard output) with the caller's own labels.
WriteResult WriteToConsole(const std::string& format, const std::vector<Value>& values) {
  // A new machine for each call, so that neither the write position nor an open unit carries over
  // from one case to the next.
  TestPc t;
  Items items(values);
  UnitNumber unit(0);
  WriteResult result;
  // OwnLabels makes the statement hand its code back, so a failing format can be compared like any
  // other result; the probe cases at the end cover a program that is ended instead. The 0 asks for
  // no position, so output goes on where it stands.
  result.code =
      runtime::WRITE(*t.rt, unit.item, Text(format), items.List(), 0, runtime::OwnLabels());
  result.out = ConsoleOutput(t);
  return result;
}

struct FormatCase {
  const char* name;
  std::string format;
  std::vector<Value> values;
  std::string want;
};

// For formats that must succeed. The checks are EXPECTs, so one wrong case doesn't hide those
// after it, and Visible makes line ends and control characters readable in the message.
void CheckOutput(const std::vector<FormatCase>& cases) {
  for (const FormatCase& c : cases) {
    const WriteResult have = WriteToConsole(c.format, c.values);
    EXPECT_EQ(have.code, IoCode::kOk) << c.name;
    EXPECT_EQ(have.out, c.want) << c.name << ": have \"" << Visible(have.out) << "\", want \""
                                << Visible(c.want) << "\"";
  }
}

// Literals and item descriptors run in order until a descriptor finds no item left or the format
// ends with the items used up. The record end is then written unless a backslash or bar is the
// last thing in the format. So "I'tail'" without items gives just a line end, and 'Size: 'I'x'I
// with one item still prints the x before it stops.
TEST(Write, RecordsAndItemConsumption) {
  // When the format ends with items left, a record end is written and the format goes on from the
  // last outer group, count included, or from its start if it has no group. With I1,3(I1) and the
  // items 1 to 8, the first pass takes 1, 2, 3 and 4, then 3(I1) alone takes 5, 6 and 7, then 8. A
  // backslash before the end doesn't suppress the line end of a reversion, only the last one.
  CheckOutput({
      {"literal alone",
       "'There are no Video modes available to TORV.'",
       {},
       "There are no Video modes available to TORV.\r\n"},
      {"no line end after the last item",
       "AIAIA\\",
       {Raw(kC, "ab"), Int(1), Raw(kC, "cd"), Int(-2), Raw(kC, "e")},
       "ab1cd-2e"},
      {"bar acts as backslash", "'a'|", {}, "a"},
      {"both items", "'Size: 'I'x'I", {Int(640), Int(480)}, "Size: 640x480\r\n"},
      {"stops at the descriptor without an item", "'Size: 'I'x'I", {Int(640)}, "Size: 640x\r\n"},
      {"no item at all", "I'tail'", {}, "\r\n"},
      {"repeat count", "3I4", {Int(1), Int(2), Int(3)}, "   1   2   3\r\n"},
      {"group with literal", "2(I3,'-')", {Int(1), Int(2)}, "  1-  2-\r\n"},
      {"reversion to the group",
       "2(I3)",
       {Int(1), Int(2), Int(3), Int(4), Int(5)},
       "  1  2\r\n  3  4\r\n  5\r\n"},
      {"reversion skips what precedes the group",
       "'H'2(I2)",
       {Int(1), Int(2), Int(3), Int(4), Int(5)},
       "H 1 2\r\n 3 4\r\n 5\r\n"},
      {"reversion takes the count with the group",
       "I1,3(I1)",
       {Int(1), Int(2), Int(3), Int(4), Int(5), Int(6), Int(7), Int(8)},
       "1234\r\n567\r\n8\r\n"},
      {"reversion to the last outer group",
       "(I1)'a'(I1)'b'",
       {Int(1), Int(2), Int(3), Int(4)},
       "1a2b\r\n3b\r\n4b\r\n"},
      {"reversion to the start", "I2,','", {Int(1), Int(2)}, " 1,\r\n 2,\r\n"},
      {"backslash before the end still reverts", "I1\\", {Int(1), Int(2)}, "1\r\n2"},
      {"record end", "'a'/'b'", {}, "a\r\nb\r\n"},
      {"record end then backslash", "'a'/\\", {}, "a\r\n"},
      {"doubled single quotes", "'it''s'", {}, "it's\r\n"},
      {"doubled double quotes", "\"say \"\"hi\"\"\"", {}, "say \"hi\"\r\n"},
      {"other quote inside", "\"it's\",'a\"b'", {}, "it'sa\"b\r\n"},
      {"repeated literal", "3'ab'", {}, "ababab\r\n"},
      {"digits after a literal count the next element", "'x'2I2", {Int(1), Int(2)}, "x 1 2\r\n"},
      {"separators", " , I2 ,, I2 ", {Int(1), Int(2)}, " 1 2\r\n"},
      {"lower-case descriptors", "i3,a,z", {Int(5), Raw(kC, "q"), Uns(255)}, "  5qFF\r\n"},
      {"ten nested groups", "((((((((((I))))))))))", {Int(7)}, "7\r\n"},
      {"elements of one item", "3I2", {Int16s({1, 2, 3})}, " 1 2 3\r\n"},
      {"elements across reversion", "I2", {Int16s({1, 2, 3})}, " 1\r\n 2\r\n 3\r\n"},
      {"an item of no elements is passed over", "I2,I2", {Int16s({}), Int(8), Int(9)}, " 8 9\r\n"},
      {"the README's example",
       "'Size: 'I'x'I4,2(' #'Z2.2)",
       {Int(640), Int(480), Int16s({10, 255})},
       "Size: 640x 480 #0A #FF\r\n"},
      {"length-word elements",
       "A,'|',A",
       {CountedElements(kC, 4, {{2, "AB"}, {3, "CDE"}})},
       "AB|CDE\r\n"},
  });
}

// In Iw.d, w is the field width and d the least number of digits. Digits are filled up with zeros
// to d, the sign is added, and the result is right-aligned in w; if it doesn't fit, the field is
// filled with asterisks. I3.3 with -5 needs the four characters -005 and so gives ***. Zero prints
// one digit even for d = 0: the I3.0 field in the zero case is two blanks and a 0.
TEST(Write, Integers) {
  // Sixteen bytes of ones are 2^128 - 1 when read as unsigned, which no built-in integer type of
  // the helpers could hold.
  std::string max128(16, '\xFF');
  std::string small255(255, '\0');
  small255[0] = '\x39';  // 12345 = 0x3039 in the lowest word of a 255-byte item
  small255[1] = '\x30';
  // Item sizes needn't be those of a machine integer: the three bytes 00 00 80 are 0x800000, which
  // as a signed number is -8388608. A width of 624 is the widest accepted here, and 625 appears
  // among the errors.
  CheckOutput({
      {"I5 positive", "I5", {Int(42)}, "   42\r\n"},
      {"I5 negative", "I5", {Int(-42)}, "  -42\r\n"},
      {"I5.3 positive", "I5.3", {Int(7)}, "  007\r\n"},
      {"I5.3 negative", "I5.3", {Int(-7)}, " -007\r\n"},
      {"too many digits", "I2", {Int(123)}, "**\r\n"},
      {"no room for the sign", "I3.3", {Int(-5)}, "***\r\n"},
      {"sign just fits", "I3", {Int(-42)}, "-42\r\n"},
      {"sign fills the field", "I2", {Int(-1)}, "-1\r\n"},
      {"sign overflows", "I2", {Int(-10)}, "**\r\n"},
      {"no width", "I", {Int(-123)}, "-123\r\n"},
      {"zero", "I,I3.0,I2.2", {Int(0), Int(0), Int(0)}, "0  000\r\n"},
      {"digits wider than d", "I6.2", {Int(-12345)}, "-12345\r\n"},
      {"unsigned 65535", "I", {Uns(65535)}, "65535\r\n"},
      {"signed with the same bits", "I", {Int(-1)}, "-1\r\n"},
      {"C is unsigned", "I", {Raw(kC, "\xC8")}, "200\r\n"},
      {"one signed byte", "I", {Raw(kI, "\xC8")}, "-56\r\n"},
      {"odd size", "I", {Raw(kI, std::string("\x00\x00\x80", 3))}, "-8388608\r\n"},
      {"most negative 32-bit", "I", {Int(INT32_MIN, 4)}, "-2147483648\r\n"},
      {"64-bit unsigned", "I", {Uns(UINT64_MAX, 8)}, "18446744073709551615\r\n"},
      {"128-bit unsigned", "I", {Raw(kU, max128)}, "340282366920938463463374607431768211455\r\n"},
      {"255-byte item", "I", {Raw(kU, small255)}, "12345\r\n"},
      {"field of 624", "I624", {Int(1)}, std::string(623, ' ') + "1\r\n"},
  });
}

// A numeric item prints as one unsigned number without leading zeros, while a character item gives
// two digits for each byte in storage order and keeps its zeros. A narrow field keeps the last w
// digits instead of showing asterisks, so Z2 with 0x0123 gives 23. For a zero-ended item Z doesn't
// stop at the zero byte, but a length word does limit the bytes shown.
TEST(Write, Hexadecimal) {
  // 400 bytes make 800 digits, more than the 624 characters a field may have. Without a width
  // there is no field to limit them, so all have to come out, though Z700 is a format error.
  std::string long_c(400, '\xAB');
  CheckOutput({
      {"no leading zeros", "Z", {Uns(0x0123)}, "123\r\n"},
      {"zero", "Z", {Uns(0)}, "0\r\n"},
      {"last w digits", "Z2", {Uns(0x0123)}, "23\r\n"},
      {"d zeros", "Z4.4", {Uns(0x1F)}, "001F\r\n"},
      {"blanks", "Z6", {Uns(0x1F)}, "    1F\r\n"},
      {"blanks and zeros", "Z6.3", {Uns(0x1F)}, "   01F\r\n"},
      {"signed item as unsigned", "Z", {Int(-1)}, "FFFF\r\n"},
      {"four bytes", "Z", {Uns(0x00ABCDEF, 4)}, "ABCDEF\r\n"},
      {"character item in storage order", "Z", {Raw(kC, "AB")}, "4142\r\n"},
      {"character item keeps zeros", "Z", {Raw(kS, std::string("\x00\x01", 2))}, "0001\r\n"},
      {"character item last digits", "Z3", {Raw(kC, "AB")}, "142\r\n"},
      {"Z item: every byte of its size", "Z", {Raw(kZ, std::string("A\0B", 3))}, "410042\r\n"},
      {"character item by its length word", "Z", {CountedElements(kC, 2, {{1, "AB"}})}, "41\r\n"},
      {"more digits than one field",
       "Z",
       {Raw(kC, long_c)},
       [] {
         std::string want;
         for (int i = 0; i < 400; ++i) want += "AB";
         return want + "\r\n";
       }()},
  });
}

// Aw keeps the first w characters and puts blanks in front of a shorter text, so A3 on HELLO gives
// HEL and A8 gives three blanks and HELLO. Without a width the item decides the length: its length
// word but at most its size, the zero byte for a zero-ended text, otherwise the whole size.
// Uns(0x4241) prints AB because its low byte 0x41 is stored first.
TEST(Write, Text) {
  // The explicit count keeps the three zero bytes, which makes this an eight-byte item with a
  // five-character text.
  const std::string hello("HELLO\0\0\0", 8);
  CheckOutput({
      {"first w characters", "A3", {Raw(kZ, hello)}, "HEL\r\n"},
      {"blanks in front", "A8", {Raw(kZ, hello)}, "   HELLO\r\n"},
      {"no width: up to the zero", "A", {Raw(kZ, hello)}, "HELLO\r\n"},
      {"Z without a zero: the size", "A", {Raw(kZ, "ABCD")}, "ABCD\r\n"},
      {"C: the whole size", "A", {Raw(kC, "AB  ")}, "AB  \r\n"},
      {"length word", "A", {CountedElements(kC, 5, {{2, "ABCDE"}})}, "AB\r\n"},
      {"length word never beyond the size",
       "A",
       {CountedElements(kC, 3, {{900, "ABC"}})},
       "ABC\r\n"},
      {"numeric item gives its bytes", "A", {Uns(0x4241)}, "AB\r\n"},
      {"wider than the copy area", "A700", {Raw(kZ, hello)}, std::string(695, ' ') + "HELLO\r\n"},
  });
}

// A format is checked as it runs, not beforehand: output made before the faulty part stays, and a
// record end follows it before the code is returned. That is why I3.4 is no error once the items
// have run out. The empty format is the exception, with its own code and no output at all.
TEST(Write, FormatErrors) {
  struct Case {
    const char* name;
    std::string format;
    std::vector<Value> values;
    IoCode want_code;
    std::string want;
  };
  // One item of value 1, so a 1 in the expected text shows that a descriptor ran before the error
  // was met.
  std::vector<Value> one{Int(1)};
  // In I('x') with two items, the first pass prints 1x and reversion goes back to ('x'), which
  // takes no item. Reaching the end again without using one is reported as an error, since the
  // format would otherwise repeat forever. Counts of 0, and a number such as 65536 that doesn't
  // fit 16 bits, are refused too.
  const Case cases[] = {
      {"eleven nested groups", "(((((((((((I)))))))))))", one, IoCode::kFormatSpecifier, "\r\n"},
      {"group left open", "(I", one, IoCode::kMissingParenthesis, "1\r\n"},
      {"width 0", "I0", one, IoCode::kFormatSpecifier, "\r\n"},
      {"d without a width", "I.3", one, IoCode::kFormatSpecifier, "\r\n"},
      {"d after A", "A5.2", one, IoCode::kFormatSpecifier, "\r\n"},
      {"dot without digits", "I5.", one, IoCode::kFormatSpecifier, "\r\n"},
      {"empty format", "", one, IoCode::kListDirected, ""},
      {"items but no item descriptor", "'x'", one, IoCode::kFormatSpecifier, "x\r\n"},
      {"d greater than w, found when it runs", "'a'I3.4", one, IoCode::kFormatSpecifier, "a\r\n"},
      {"d greater than w with no item left", "'a'I3.4", {}, IoCode::kOk, "a\r\n"},
      {"closing parenthesis alone", "'a')", {}, IoCode::kFormatSpecifier, "a\r\n"},
      {"count before record end", "2/", {}, IoCode::kFormatSpecifier, "\r\n"},
      {"unknown letter", "I2Q", one, IoCode::kFormatSpecifier, " 1\r\n"},
      {"format ends after a count", "I2,3", one, IoCode::kFormatSpecifier, " 1\r\n"},
      {"literal not closed", "'abc", {}, IoCode::kFormatSpecifier, "\r\n"},
      {"count before a parenthesis that closes", "(2)", {}, IoCode::kFormatSpecifier, "\r\n"},
      {"repeat count 0", "0I", one, IoCode::kFormatSpecifier, "\r\n"},
      {"group count 0", "0(I)", one, IoCode::kFormatSpecifier, "\r\n"},
      {"literal count 0", "0'a'", {}, IoCode::kFormatSpecifier, "\r\n"},
      {"number beyond 16 bits", "A65536", one, IoCode::kFormatSpecifier, "\r\n"},
      {"field wider than the work buffer", "I625", one, IoCode::kFormatSpecifier, "\r\n"},
      {"Z field wider than the work buffer", "Z700", one, IoCode::kFormatSpecifier, "\r\n"},
      {"I item over 255 bytes",
       "'n'I",
       {Raw(kU, std::string(256, '\0'))},
       IoCode::kFormatSpecifier,
       "n\r\n"},
      {"reversion to a part without items",
       "I('x')",
       {Int(1), Int(2)},
       IoCode::kFormatSpecifier,
       "1x\r\nx\r\n"},
  };
  for (const Case& c : cases) {
    const WriteResult have = WriteToConsole(c.format, c.values);
    EXPECT_EQ(have.code, c.want_code) << c.name << ": have " << static_cast<int>(have.code)
                                      << ", want " << static_cast<int>(c.want_code);
    EXPECT_EQ(have.out, c.want) << c.name << ": have \"" << Visible(have.out) << "\", want \""
                                << Visible(c.want) << "\"";
  }
}

// A character item in place of the unit number makes the item itself the target, and each of its
// elements is one record. Finishing a record fills C and S elements with blanks, puts one zero
// byte after a zero-ended text if there is room, and for counted elements sets only the length
// word.
TEST(Write, InternalWrites) {
  struct Case {
    const char* name;
    uint8_t type;
    uint16_t size;
    uint16_t count;
    std::string format;
    std::vector<Value> values;
    IoCode want_code;
    std::string want;  // the target's bytes afterwards, length words included
  };
  // Counted targets start with length words of zero, so a nonzero one afterwards was stored by
  // WRITE.
  const std::string lw0("\x00\x00", 2);
  // Dots in the expected bytes are places WRITE must leave alone. For 'A'/'BCDE' into two counted
  // elements of size 3, the first gets length 1, A and two untouched dots; the second loses the E,
  // and its length word says 3, the characters kept, not 4. A record beyond the last fails, but
  // the records before it stay finished.
  const Case cases[] = {
      {"blank fill", kC, 10, 1, "'AB'", {}, IoCode::kOk, "AB        "},
      {"too many records", kC, 10, 1, "'AB'/'CD'", {}, IoCode::kTooManyRecords, "AB        "},
      {"two records", kC, 4, 2, "'AB'/'CD'", {}, IoCode::kOk, "AB  CD  "},
      {"record end on the last record only", kC, 4, 2, "'AB'", {}, IoCode::kOk, "AB  ...."},
      {"text beyond the room is dropped", kC, 4, 1, "'ABCDEF'", {}, IoCode::kOk, "ABCD"},
      {"S is blank-filled", kS, 4, 1, "'A'", {}, IoCode::kOk, "A   "},
      {"Z gets a zero byte", kZ, 6, 1, "'AB'", {}, IoCode::kOk, std::string("AB\0...", 6)},
      {"Z full: no zero byte", kZ, 2, 1, "'AB'", {}, IoCode::kOk, "AB"},
      {"length word, no fill",
       static_cast<uint8_t>(kC | kLw),
       5,
       1,
       "'AB'",
       {},
       IoCode::kOk,
       std::string("\x02\x00"
                   "AB...",
                   7)},
      {"length words of two records",
       static_cast<uint8_t>(kC | kLw),
       3,
       2,
       "'A'/'BCDE'",
       {},
       IoCode::kOk,
       std::string("\x01\x00"
                   "A..\x03\x00"
                   "BCD",
                   10)},
      {"backslash still finishes the record", kC, 5, 1, "I2\\", {Int(42)}, IoCode::kOk, "42   "},
      {"numbers by reversion", kC, 3, 2, "I3", {Int(1), Int(2)}, IoCode::kOk, "  1  2"},
      {"format error finishes the record",
       kC,
       5,
       1,
       "'ab'Q",
       {},
       IoCode::kFormatSpecifier,
       "ab   "},
      {"no records at all", kC, 4, 0, "'A'", {}, IoCode::kTooManyRecords, "...."},
  };
  for (const Case& c : cases) {
    TestPc t;
    Items items(c.values);
    // Distance from one record to the next, with the length word counted when there is one.
    const size_t stride = c.size + ((c.type & kLw) != 0 ? 2 : 0);
    // A target of count 0 still gets the room of one element, so its address is valid and a byte
    // written there by mistake would replace a dot.
    std::string target(stride * (c.count == 0 ? 1 : c.count), '.');
    if ((c.type & kLw) != 0) {
      for (size_t r = 0; r < target.size(); r += stride) target.replace(r, 2, lw0);
    }
    ItemDescriptor unit;
    // As for output items, the address is that of the first element's text, behind its length
    // word.
    unit.address = reinterpret_cast<uint8_t*>(target.data()) + ((c.type & kLw) != 0 ? 2 : 0);
    unit.type = c.type;
    unit.size = c.size;
    unit.count = c.count;
    int16_t status = 0;
    const IoCode code =
        runtime::WRITE(*t.rt, unit, Text(c.format), items.List(), 0, runtime::OwnLabels(&status));
    EXPECT_EQ(code, c.want_code) << c.name << ": have " << static_cast<int>(code) << ", want "
                                 << static_cast<int>(c.want_code);
    // The same code must reach the caller both ways, as the return value and through the status
    // variable, and on success as well.
    EXPECT_EQ(status, static_cast<int16_t>(c.want_code)) << c.name;
    EXPECT_EQ(target, c.want) << c.name << ": have \"" << Visible(target) << "\", want \""
                              << Visible(c.want) << "\"";
    // An internal write must leave standard output empty, even when it fails.
    EXPECT_EQ(ConsoleOutput(t), "") << c.name;
  }
}

// ---- Files ----------------------------------------------------------------------------------

const uint8_t* U8(const std::string& text) {
  // The pointer lasts as long as the string. With a literal as argument that is the end of the
  // calling expression, which covers the PUT it is passed to.
  return reinterpret_cast<const uint8_t*>(text.data());
}

// The file's contents once its unit is closed (pages written back, length set); name is the
// host name (a file the run-time created has a lower-case host name).
std::string CloseAndRead(TestPc& t, uint16_t unit, const char* name) {
  // An EXPECT, since gtest's ASSERT macros return without a value and can't be used in a function
  // that returns a string.
  EXPECT_EQ(runtime::CLOSE(*t.rt, unit, 0, runtime::OwnLabels()), IoCode::kOk);
  return t.dir.Read(name);
}

// PUT, PUTLN and XPUT share one write position, so their pieces join up. The record length of 4
// has no effect because no record is named: nothing is padded or aligned.
TEST(Put, SequentialOutputToAFile) {
  TestPc t;
  ASSERT_EQ(runtime::OPEN(*t.rt, 1, "OUT.TXT", 2, 4, 2, runtime::OwnLabels()), IoCode::kOk);
  EXPECT_EQ(runtime::PUT(*t.rt, 1, U8("ab"), 2), IoCode::kOk);
  EXPECT_EQ(runtime::PUTLN(*t.rt, 1, U8("cd"), 2), IoCode::kOk);
  EXPECT_EQ(runtime::XPUT(*t.rt, 1, U8("e"), 1), IoCode::kOk);
  // A null pointer is allowed with count 0; PUTLN then writes just the line end.
  EXPECT_EQ(runtime::PUTLN(*t.rt, 1, nullptr, 0), IoCode::kOk);
  EXPECT_EQ(CloseAndRead(t, 1, "out.txt"), "abcd\r\ne\r\n");
}

TEST(Put, OutputAcrossPagesAndBeyondOneAccess) {
  TestPc t;
  ASSERT_EQ(runtime::OPEN(*t.rt, 1, "BIG.BIN", 2, 0, 2, runtime::OwnLabels()), IoCode::kOk);
  // Pages are 512 bytes, so the next output starts three bytes before a page ends and has to be
  // split at once.
  std::string first(509, 'x');
  std::string second;
  // The 3000 bytes cross six page boundaries, from 512 to 3072. The pattern repeats every 26
  // bytes, which doesn't divide 512, so a page stored in a neighbour's place would show.
  for (int i = 0; i < 3000; ++i) second += static_cast<char>('A' + i % 26);
  EXPECT_EQ(runtime::PUT(*t.rt, 1, U8(first), static_cast<uint16_t>(first.size())), IoCode::kOk);
  EXPECT_EQ(runtime::PUTLN(*t.rt, 1, U8(second), static_cast<uint16_t>(second.size())),
            IoCode::kOk);
  const std::string have = CloseAndRead(t, 1, "big.bin");
  // Compared as a bool so that a failure prints the length and not two strings of about 3500
  // bytes.
  EXPECT_EQ(have == first + second + "\r\n", true) << "have " << have.size() << " bytes";
}

// Record n starts at (n - 1) * record length, so record 2 of length 2 overwrites bytes 2 and 3 and
// leaves the rest of the file. Output without a record goes on from the last position; plain
// sequential output, and the first output after a GET, also drop what follows in an existing file.
TEST(Put, RecordPositionsGetFlagAndTheRecordedSizeCut) {
  struct Step {
    enum Kind { kPut, kPutln, kGetTo } kind;
    std::string bytes;
    uint32_t record_or_position;  // PUT: record (0 = go on); kGetTo: the position a GET left
  };
  struct Case {
    const char* name;
    std::string initial;
    uint16_t record_length;
    std::vector<Step> steps;
    std::string want;
  };
  // In the second case the last record 1 leaves the block at byte 4, so CC replaces the first half
  // of BBBB and the other BB survives. With a GET at 3, Z goes to byte 3, the old tail is cut, and
  // Y follows at byte 4, giving 012ZY.
  const Case cases[] = {
      {"records out of order",
       "",
       4,
       {{Step::kPut, "BBBB", 2}, {Step::kPut, "AAAA", 1}},
       "AAAABBBB"},
      {"after a record, go on from the block's position without cutting",
       "",
       4,
       {{Step::kPut, "AAAA", 1},
        {Step::kPut, "BBBB", 2},
        {Step::kPut, "AAAA", 1},
        {Step::kPut, "CC", 0}},
       "AAAACCBB"},
      {"sequential output cuts an existing file", "0123456789", 0, {{Step::kPut, "ab", 0}}, "ab"},
      {"output after a GET starts there and cuts there",
       "0123456789",
       0,
       {{Step::kGetTo, "", 3}, {Step::kPut, "Z", 0}, {Step::kPut, "Y", 0}},
       "012ZY"},
      {"PUTLN after a GET",
       "0123456789",
       0,
       {{Step::kGetTo, "", 6}, {Step::kPutln, "!", 0}},
       "012345!\r\n"},
      {"a record keeps the rest of the file",
       "0123456789",
       2,
       {{Step::kPut, "ab", 2}},
       "01ab456789"},
  };
  for (const Case& c : cases) {
    TestPc t;
    t.dir.Write("REC.DAT", c.initial);
    ASSERT_EQ(runtime::OPEN(*t.rt, 2, "REC.DAT", 2, c.record_length, 0, runtime::OwnLabels()),
              IoCode::kOk)
        << c.name;
    // Looked up after OPEN, which ties the unit to its access block; the position and the flag
    // belong to that block, not to the unit.
    const uint8_t block = t.rt->units.units[2].access_block;
    for (const Step& s : c.steps) {
      if (s.kind == Step::kGetTo) {
        // What a GET leaves behind: the block's position moved and its flag set.
        t.rt->units.blocks[block].position = s.record_or_position;
        t.rt->units.blocks[block].flags |= runtime::block_flag::kMovedByGet;
        // Skips the flag check at the end of the loop, since the flag has to stay set until the
        // next output uses it.
        continue;
      }
      // Both statements have the same signature, so one pointer serves for either. Default
      // arguments don't apply to a call through a pointer, which is why record and labels are
      // spelled out.
      const auto statement = s.kind == Step::kPut ? &runtime::PUT : &runtime::PUTLN;
      EXPECT_EQ(statement(*t.rt, 2, U8(s.bytes), static_cast<uint16_t>(s.bytes.size()),
                          s.record_or_position, runtime::OwnLabels()),
                IoCode::kOk)
          << c.name;
      // The output must use up the flag; if it stayed set, the following output would again start
      // from the block's position and cut the file there.
      EXPECT_EQ(t.rt->units.blocks[block].flags & runtime::block_flag::kMovedByGet, 0) << c.name;
    }
    // The name keeps its capitals because the test created this file itself, before OPEN.
    const std::string have = CloseAndRead(t, 2, "REC.DAT");
    EXPECT_EQ(have, c.want) << c.name << ": have \"" << Visible(have) << "\", want \""
                            << Visible(c.want) << "\"";
  }
}

// Each failure must be found before anything changes. Record 8388609 of length 4 starts at 8388608
// * 4 = 2^25, the first offset beyond the limit. With two bytes to write, a start at the limit
// minus 1 ends one byte too far, while the limit minus 2 just fits, as its last byte is still
// below 2^25.
TEST(Put, Failures) {
  struct Case {
    const char* name;
    uint16_t unit;
    uint32_t record;
    uint16_t record_length;
    uint32_t write_position;
    IoCode want;
  };
  const Case cases[] = {
      {"unit 128", 128, 0, 0, 0, IoCode::kBadFileNumber},
      {"unit not open", 5, 0, 0, 0, IoCode::kFileNotOpen},
      {"record length not set", 1, 1, 0, 0, IoCode::kRecordLengthNotSet},
      {"record at 2^25", 1, 8388609, 4, 0, IoCode::kPositionBeyondLimit},
      {"start at 2^25", 1, 0, 0, runtime::kVmLimit, IoCode::kPositionBeyondLimit},
      {"start + count beyond 2^25", 1, 0, 0, runtime::kVmLimit - 1, IoCode::kPositionBeyondLimit},
      {"last byte below 2^25", 1, 0, 0, runtime::kVmLimit - 2, IoCode::kOk},
  };
  for (const Case& c : cases) {
    TestPc t;
    ASSERT_EQ(runtime::OPEN(*t.rt, 1, "F.DAT", 2, c.record_length, 2, runtime::OwnLabels()),
              IoCode::kOk);
    const uint8_t handle = t.rt->units.units[1].handle;
    // Setting the position directly reaches the limit without first writing 32 MB.
    t.rt->units.handles[handle].write_position = c.write_position;
    const uint32_t size_before = t.rt->units.handles[handle].recorded_size;
    // Starts at 99 so that success has to be stored too, not just left as it was.
    int16_t status = 99;
    const IoCode have =
        runtime::PUT(*t.rt, c.unit, U8("xy"), 2, c.record, runtime::OwnLabels(&status));
    EXPECT_EQ(have, c.want) << c.name << ": have " << static_cast<int>(have) << ", want "
                            << static_cast<int>(c.want);
    EXPECT_EQ(status, static_cast<int16_t>(c.want)) << c.name;
    if (c.want != IoCode::kOk) {
      // A refused PUT must not have raised the recorded size, or the file's length would be wrong
      // once it is closed.
      EXPECT_EQ(t.rt->units.handles[handle].recorded_size, size_before) << c.name;
    }
    runtime::CLOSE(*t.rt, 1, 1, runtime::OwnLabels());
  }
}

TEST(Put, ConsoleDefaultOnARedirectedFileGoesOnAtTheWritePosition) {
  TestPc t;
  EXPECT_EQ(runtime::PUT(*t.rt, 0, U8("ab"), 2), IoCode::kOk);
  // A position left by a GET on the default block is not the console's start.
  t.rt->units.blocks[0].flags |= runtime::block_flag::kMovedByGet;
  // On an opened file this position with the flag set would make the next output start over at
  // byte 0, as in the REC.DAT cases. Unit 0 has to ignore it and put cd after ab.
  t.rt->units.blocks[0].position = 0;
  EXPECT_EQ(runtime::PUTLN(*t.rt, 0, U8("cd"), 2), IoCode::kOk);
  EXPECT_EQ(runtime::XPUT(*t.rt, 0, U8("\x1b[H"), 3), IoCode::kOk);
  EXPECT_EQ(ConsoleOutput(t), "abcd\r\n\x1b[H");
  EXPECT_EQ(t.rt->units.blocks[0].position, 0u);
  // Handle 1 is DOS standard output. Its position counts all three statements: 2 bytes for ab, 4
  // for cd with its line end and 3 for the escape sequence.
  EXPECT_EQ(t.rt->units.handles[1].write_position, 9u);
}

TEST(Put, XputSwitchesADeviceToRawMode) {
  TestPc t;
  ASSERT_EQ(runtime::OPEN(*t.rt, 5, "NUL", 1, 0, 0, runtime::OwnLabels()), IoCode::kOk);
  const uint8_t handle = t.rt->units.units[5].handle;
  uint16_t info = 0;
  ASSERT_EQ(platform::GetDeviceInfo(*t.pc, handle, &info), platform::DosError::kNone);
  // The device must not be raw at the start, or the check after XPUT would prove nothing.
  EXPECT_EQ(info & platform::device_info::kRaw, 0);
  EXPECT_EQ(runtime::PUTLN(*t.rt, 5, U8("ab"), 2), IoCode::kOk);
  EXPECT_EQ(runtime::XPUT(*t.rt, 5, U8("ab"), 2), IoCode::kOk);
  ASSERT_EQ(platform::GetDeviceInfo(*t.pc, handle, &info), platform::DosError::kNone);
  EXPECT_NE(info & platform::device_info::kRaw, 0);
  // Output to a device has no place in a file, so the position stays 0 although PUTLN and XPUT
  // both wrote.
  EXPECT_EQ(t.rt->units.handles[handle].write_position, 0u);
}

// The position 2 counts in records of length 10, so output starts at byte 10. The text n=78 and
// its line end take six bytes, and the last four dots stay because a write with a position doesn't
// cut the file.
TEST(Write, ToAFileWithAPosition) {
  TestPc t;
  t.dir.Write("W.TXT", "....................");
  ASSERT_EQ(runtime::OPEN(*t.rt, 3, "W.TXT", 2, 10, 0, runtime::OwnLabels()), IoCode::kOk);
  Items items({Int(7), Int(8)});
  UnitNumber unit(3);
  EXPECT_EQ(
      runtime::WRITE(*t.rt, unit.item, Text("'n='I1,I1"), items.List(), 2, runtime::OwnLabels()),
      IoCode::kOk);
  EXPECT_EQ(CloseAndRead(t, 3, "W.TXT"), "..........n=78\r\n....");
}

TEST(Write, UnitNumberFromAOneByteVariable) {
  TestPc t;
  uint8_t unit_byte[2] = {0, 0x7F};  // the byte after the variable must not count
  ItemDescriptor unit;
  unit.address = unit_byte;
  unit.type = kU;
  // The size must be respected when the unit number is fetched: read as two bytes, this variable
  // would give 0x7F00 = 32512 instead of unit 0.
  unit.size = 1;
  EXPECT_EQ(runtime::WRITE(*t.rt, unit, Text("'ok'"), ItemList{}, 0, runtime::OwnLabels()),
            IoCode::kOk);
  EXPECT_EQ(ConsoleOutput(t), "ok\r\n");
}

// Unit 9 was not opened, so WRITE fails before it looks at the format. A format error ends the
// record; here there is no unit to write a record end to, and nothing comes out.
TEST(Write, UnitFailureEndsWithoutARecordEnd) {
  TestPc t;
  UnitNumber unit(9);
  int16_t status = 0;
  EXPECT_EQ(
      runtime::WRITE(*t.rt, unit.item, Text("'abc'"), ItemList{}, 0, runtime::OwnLabels(&status)),
      IoCode::kFileNotOpen);
  // The plain number pins down the value a program sees in its status variable; the probe exits
  // with the same 2 for this error.
  EXPECT_EQ(status, 2);
  EXPECT_EQ(t.Stdout(), "");
}

// ---- Paged items ------------------------------------------------------------------------------

// A file whose bytes at chosen offsets hold the items, opened as unit 4.
struct PagedFile {
  // Only the constructor matters: it writes the file and leaves unit 4 open in t, and the paged
  // addresses used later name that unit. It has to run before any statement that reads such an
  // item.
  explicit PagedFile(TestPc& t) {
    std::string bytes(1200, '-');
    // Replaces as many bytes as it inserts, so the offsets of the other texts don't shift.
    auto put = [&](uint32_t offset, const std::string& b) { bytes.replace(offset, b.size(), b); };
    // HELL fills bytes 508 to 511, the end of the first page, and the O with its zero byte opens
    // the second.
    put(508, std::string("HELLO\0", 6));  // a Z text across the first page boundary
    // Counted elements of size 3 at 702 and 707, each after its length word.
    put(700, std::string("\x02\x00"
                         "AB?"
                         "\x03\x00"
                         "CDE",
                         10));
    // The low byte is the last of the second page and the high byte the first of the third, so a
    // number read from one page alone would be wrong.
    put(1023, std::string("\x34\x12", 2));  // 0x1234 across the second page boundary
    t.dir.Write("ITEMS.BIN", bytes);
    EXPECT_EQ(runtime::OPEN(*t.rt, 4, "ITEMS.BIN", 0, 0, 0, runtime::OwnLabels()), IoCode::kOk);
  }
};

ItemDescriptor PagedItem(uint32_t offset, uint8_t type, uint16_t size, uint16_t count = 1) {
  ItemDescriptor item;
  // The address names a unit and an offset in its file in place of a pointer, so the bytes must be
  // fetched through the page cache.
  item.vm_address = runtime::MakeVmAddress(4, offset);
  item.address_kind = 0xC0;
  item.type = type;
  item.size = size;
  item.count = count;
  return item;
}

TEST(Write, PagedItems) {
  struct Case {
    const char* name;
    std::string format;
    ItemDescriptor item;
    std::string want;
  };
  const Case cases[] = {
      {"Z text across a page boundary", "A", PagedItem(508, kZ, 8), "HELLO\r\n"},
      {"integer across a page boundary", "Z,'=',I", PagedItem(1023, kU, 2), "1234=\r\n"},
      {"counted elements", "A,'|',A", PagedItem(702, static_cast<uint8_t>(kC | kLw), 3, 2),
       "AB|CDE\r\n"},
  };
  for (const Case& c : cases) {
    TestPc t;
    PagedFile file(t);
    UnitNumber unit(0);
    ItemDescriptor item = c.item;
    const IoCode code = runtime::WRITE(*t.rt, unit.item, Text(c.format), ItemList{1, &item}, 0,
                                       runtime::OwnLabels());
    EXPECT_EQ(code, IoCode::kOk) << c.name;
    const std::string have = ConsoleOutput(t);
    EXPECT_EQ(have, c.want) << c.name << ": have \"" << Visible(have) << "\"";
  }
}

// The bytes at B810:0000 in real memory for the ItemText cases; the first two, 0x04B0 = 1200,
// serve as a length word.
constexpr uint16_t kRealTextBytes = 4000;
// A shorter text is the beginning of a longer one, so RealText(1500) is what the first 1500 of the
// 4000 bytes in memory must look like. Below two characters there is no room for the length word,
// and it is left out.
std::string RealText(uint16_t count) {
  std::string text(count, '\0');
  for (uint16_t i = 0; i < count; ++i) text[i] = static_cast<char>('a' + i % 26);
  if (count >= 2) {
    text[0] = '\xB0';
    text[1] = '\x04';
  }
  return text;
}

// ItemText gives one item's characters as a pointer and a length, by the same rules as A without a
// width, whether the text lies in the program, in a paged file or in real memory.
TEST(ItemText, LocatesTheText) {
  // Where the text lies: in the program's data, in ITEMS.BIN through a VmAddress of unit 4, or in
  // real memory through a VmAddress of the memory form.
  enum Where { kHost, kPaged, kReal };
  struct Case {
    const char* name;
    Where where;
    uint32_t offset;  // kPaged: file offset; kReal: linear address; kHost: index into host
    uint8_t type;
    uint16_t size;
    std::string want;
  };
  // Starts with a length word of 3, which counts only in the cases with kLw; the others begin at
  // offset 2 and don't see it. The explicit count of 11 keeps the zero byte and the gh after it,
  // which a zero-ended text must leave out.
  const std::string host(
      "\x03\x00"
      "abcdef\0gh",
      11);
  // The counted text in real memory has its length word at 0xB8100 and its characters from
  // 0xB8102. Its 1200 is below the size of 3000, so exactly 1200 characters are wanted, taken from
  // the third byte of the pattern on.
  const Case cases[] = {
      {"C: the size", kHost, 2, kC, 4, "abcd"},
      {"Z: up to the zero", kHost, 2, kZ, 9, "abcdef"},
      {"Z without a zero: the size", kHost, 2, kZ, 3, "abc"},
      {"length word", kHost, 2, static_cast<uint8_t>(kC | kLw), 6, "abc"},
      {"length word capped at the size", kHost, 2, static_cast<uint8_t>(kC | kLw), 2, "ab"},
      {"paged Z across a page", kPaged, 508, static_cast<uint8_t>(kZ | 0x80), 8, "HELLO"},
      {"paged counted text", kPaged, 702, static_cast<uint8_t>(kC | kLw | 0x80), 3, "AB"},
      {"paged C", kPaged, 1023, static_cast<uint8_t>(kC | 0x80), 2, "\x34\x12"},
      // Memory needs no pages: a text there is whole up to the largest count of one access.
      {"real-memory C beyond two pages", kReal, 0xB8100, static_cast<uint8_t>(kC | 0x80), 1500,
       RealText(1500)},
      {"real-memory counted text", kReal, 0xB8102, static_cast<uint8_t>(kC | kLw | 0x80), 3000,
       RealText(3000).substr(2, 1200)},
  };
  for (const Case& c : cases) {
    TestPc t;
    PagedFile file(t);
    const std::string real = RealText(kRealTextBytes);
    // Segment 0xB810 with offset 0 is linear address 0xB810 * 16 = 0xB8100, the one the
    // real-memory cases use.
    platform::CopyToReal(*t.pc, 0xB810, 0, real.data(), kRealTextBytes);
    std::string storage = host;
    ItemDescriptor item;
    item.type = c.type;
    item.size = c.size;
    if (c.where == kPaged) {
      item.vm_address = runtime::MakeVmAddress(4, c.offset);
    } else if (c.where == kReal) {
      // In the memory form the linear address is itself the VmAddress, with no unit to add.
      item.vm_address = c.offset;
    } else {
      item.address = reinterpret_cast<uint8_t*>(storage.data()) + c.offset;
    }
    const CountedText text = runtime::ItemText(*t.rt, item);
    // The result isn't zero-ended, so the string is built from pointer and length together; in
    // this way zero bytes inside a text would be compared too.
    const std::string have(reinterpret_cast<const char*>(text.chars), text.length);
    EXPECT_EQ(have, c.want) << c.name << ": have \"" << Visible(have) << "\", want \""
                            << Visible(c.want) << "\"";
  }
}

// ---- Reports from a real process ------------------------------------------------------------

// The probe's standard output is a file: what a statement writes there waits in the page cache,
// and reaches the file at the normal end and also when IOFAIL ends the program, so a format
// error's output and the record end before its report are there.

TEST(FormatProbe, MessagesAndExitCodes) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int want_exit;
    std::string want_out;
    std::string want_err;
  };
  // The statement's name is right-aligned in six columns in front of the colon, which explains the
  // different numbers of leading blanks: three before PUT, one before WRITE. In the I4 case there
  // is no item to print, so the target comes back filled with blanks.
  const Case cases[] = {
      {"report", {"write", "'Size: 'I'x'I", "640", "480"}, 0, "Size: 640x480\r\n", ""},
      {"format error", {"write", "I3,Q", "5"}, 14, "  5\r\n", " WRITE: ERROR IN FORMAT SPECIFIER\r\n"},
      {"missing parenthesis",
       {"write", "(I", "5"},
       12,
       "5\r\n",
       " WRITE: FORMAT MISSING CLOSING PARENTHESIS\r\n"},
      {"empty format", {"write", ""}, 13, "", " WRITE: LIST-DIRECTED I/O NOT SUPPORTED\r\n"},
      {"unit not open", {"write-unit", "7", "'x'"}, 2, "", " WRITE: FILE NOT OPEN\r\n"},
      {"too many records",
       {"write-internal", "'AB'/'CD'"},
       15,
       "",
       " WRITE: TOO MANY RECORDS IN INTERNAL WRITE\r\n"},
      {"internal write", {"write-internal", "I4"}, 0, "          \r\n", ""},
      {"put", {"put", "0", "abc"}, 0, "abc", ""},
      {"putln", {"putln", "0", "abc"}, 0, "abc\r\n", ""},
      {"xput", {"xput", "0", "abc"}, 0, "abc", ""},
      {"put to a unit not open", {"put", "3", "abc"}, 2, "", "   PUT: FILE NOT OPEN\r\n"},
      {"putln to unit 200", {"putln", "200", "abc"}, 1, "", " PUTLN: BAD FILE NUMBER\r\n"},
      {"xput to a unit not open", {"xput", "6", "abc"}, 2, "", "  XPUT: FILE NOT OPEN\r\n"},
  };
  for (const Case& c : cases) {
    // Each case runs the probe as a process of its own, because a failing statement ends the whole
    // program and would otherwise take the test with it.
    const torv_test::RunResult r = torv_test::RunProbe(c.args);
    EXPECT_EQ(r.exit_code, c.want_exit) << c.name;
    EXPECT_EQ(r.out, c.want_out) << c.name << ": have \"" << Visible(r.out) << "\"";
    EXPECT_EQ(r.err, c.want_err) << c.name << ": have \"" << Visible(r.err) << "\"";
  }
}

}  // namespace
