// The console's teletype while the window is the console: the bytes the program writes to a
// console handle, put into a text screen of character and attribute cells as a DOS console with
// its ANSI driver puts them. Controls: carriage return (column 1), line feed (next row, same column), backspace,
// tab (next multiple of 8), bell (nothing); past the last column a line continues on the next row,
// past the last row the screen scrolls up. Sequences: ESC[row;colH and ESC[row;colf (from 1,
// clamped to the screen), ESC[nA/B/C/D, ESC[s and ESC[u, ESC[J (0 to the end, 1 to the cursor,
// 2 the whole screen and the cursor home), ESC[K (0, 1, 2 of the line) and ESC[...m: 0 grey on
// black, 1 bright, 22 normal, 5 blink, 7 reverse, 30-37 and 40-47 the eight ANSI colours, 39 and
// 49 the defaults, 90-97 and 100-107 their bright forms. Erasing and scrolling fill with the
// current attribute. Other sequences are read and dropped.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

// A text screen as the adapter keeps it: columns x rows cells of two bytes, the character and
// its attribute (bits 0-3 foreground, 4-6 background, 7 blink or bright background).
struct TextCells {
  uint8_t* cells = nullptr;
  int columns = 80;
  int rows = 25;
};

struct TextCursor {
  int row = 0;     // from 0
  int column = 0;  // from 0
};

enum class TeletypeParse : uint8_t { kGround, kEscape, kCsi };

inline constexpr int kTeletypeParams = 8;

struct TeletypeState {
  TeletypeParse parse = TeletypeParse::kGround;
  std::array<uint16_t, kTeletypeParams> params{};
  int param_count = 0;
  bool private_marker = false;
  uint8_t attribute = 0x07;
  bool reverse = false;
  TextCursor saved;
};

// Writes count bytes at the cursor, moving it.
void TeletypeWrite(TeletypeState& tty, TextCells screen, TextCursor& cursor, const uint8_t* bytes,
                   size_t count);

}  // namespace platform
