/*
 * Applies a byte stream with ANSI escape sequences to the caller's grid of character and attribute
 * bytes. TeletypeWrite steps a three-state parser: plain bytes go to Put, which writes cells,
 * wraps and scrolls, while the bytes after ESC [ collect parameters until a final byte hands them
 * to FinishSequence. Parser state, colours and the saved cursor live in TeletypeState, so a
 * sequence may be split between calls. The helpers index cells without checks and rely on the
 * cursor lying inside the grid.
 */
#include "platform/display/text_teletype.h"

#include <algorithm>

namespace platform {

namespace {

// ANSI colour numbers (red 1, green 2, blue 4) as VGA attribute colours (blue 1, green 2, red 4).
constexpr uint8_t kAnsiToVga[8] = {0, 4, 2, 6, 1, 5, 3, 7};

uint8_t* Cell(TextCells s, int row, int column) {
  return s.cells + (static_cast<size_t>(row) * s.columns + column) * 2;
}

// to_column is excluded, and an empty range writes nothing. The attribute matters even for spaces,
// as it sets the background seen.
void Blank(TextCells s, int row, int from_column, int to_column, uint8_t attribute) {
  for (int c = from_column; c < to_column; ++c) {
    uint8_t* cell = Cell(s, row, c);
    cell[0] = ' ';
    cell[1] = attribute;
  }
}

void ScrollUp(TextCells s, uint8_t attribute) {
  const size_t row_bytes = static_cast<size_t>(s.columns) * 2;
  // The ranges overlap, which a forward copy allows because the destination starts first. With a
  // single row nothing is copied and the row is just blanked.
  std::copy(s.cells + row_bytes, s.cells + row_bytes * s.rows, s.cells);
  Blank(s, s.rows - 1, 0, s.columns, attribute);
}

// The column stays as it is; returning to column 0 is up to the caller or a '\r'.
void LineFeed(TextCells s, TextCursor& cursor, uint8_t attribute) {
  if (cursor.row + 1 < s.rows) {
    ++cursor.row;
  } else {
    ScrollUp(s, attribute);
  }
}

// A parameter given as 0 counts as absent, so "ESC[0A" moves up one row like "ESC[A".
uint16_t Param(const TeletypeState& tty, int index, uint16_t fallback) {
  return index < tty.param_count && tty.params[index] != 0 ? tty.params[index] : fallback;
}

void SelectGraphicRendition(TeletypeState& tty) {
  // "ESC[m" has no parameters but must act as a single 0, so the loop runs at least once.
  const int count = std::max(tty.param_count, 1);
  // The state keeps the colours unreversed; reverse is applied as cells are written.
  uint8_t a = tty.attribute;
  for (int i = 0; i < count; ++i) {
    const uint16_t p = i < tty.param_count ? tty.params[i] : 0;
    if (p == 0) {
      a = 0x07;
      tty.reverse = false;
    } else if (p == 1) {
      a |= 0x08;
    } else if (p == 22) {
      a &= static_cast<uint8_t>(~0x08);
    } else if (p == 5) {
      a |= 0x80;
    } else if (p == 25) {
      a &= 0x7F;
    } else if (p == 7) {
      tty.reverse = true;
    } else if (p == 27) {
      tty.reverse = false;
    } else if (p >= 30 && p <= 37) {
      // The mask keeps the brightness bit, so "ESC[1;31m" from 0x07 goes through 0x0F to 0x0C,
      // bright red.
      a = static_cast<uint8_t>((a & 0xF8) | kAnsiToVga[p - 30]);
    } else if (p == 39) {
      a = static_cast<uint8_t>((a & 0xF8) | 7);
    } else if (p >= 40 && p <= 47) {
      // Bit 7 and the foreground survive; three bits of background are replaced.
      a = static_cast<uint8_t>((a & 0x8F) | kAnsiToVga[p - 40] << 4);
    } else if (p == 49) {
      a &= 0x8F;
    } else if (p >= 90 && p <= 97) {
      a = static_cast<uint8_t>((a & 0xF0) | 0x08 | kAnsiToVga[p - 90]);
    } else if (p >= 100 && p <= 107) {
      a = static_cast<uint8_t>(0x80 | (a & 0x0F) | kAnsiToVga[p - 100] << 4);
    }
  }
  tty.attribute = a;
}

uint8_t WriteAttribute(const TeletypeState& tty) {
  const uint8_t a = tty.attribute;
  if (!tty.reverse) return a;
  // The two high-intensity bits stay in place while the three-bit colours trade places: 0x1E
  // becomes 0x69.
  return static_cast<uint8_t>((a & 0x88) | (a & 0x07) << 4 | (a & 0x70) >> 4);
}

void FinishSequence(TeletypeState& tty, TextCells s, TextCursor& cursor, uint8_t final_byte) {
  // Sequences such as "ESC[?25l" are consumed without effect.
  if (tty.private_marker) return;
  const uint8_t fill = WriteAttribute(tty);
  switch (final_byte) {
    case 'H':
    case 'f':
      // Param gives at least 1 here, so the result is never negative; row 99 on a 25-row screen
      // becomes row 24, counted from 0.
      cursor.row = std::min<int>(Param(tty, 0, 1), s.rows) - 1;
      cursor.column = std::min<int>(Param(tty, 1, 1), s.columns) - 1;
      return;
    case 'A': cursor.row = std::max(0, cursor.row - Param(tty, 0, 1)); return;
    case 'B': cursor.row = std::min(s.rows - 1, cursor.row + Param(tty, 0, 1)); return;
    case 'C': cursor.column = std::min(s.columns - 1, cursor.column + Param(tty, 0, 1)); return;
    case 'D': cursor.column = std::max(0, cursor.column - Param(tty, 0, 1)); return;
    case 's': tty.saved = cursor; return;
    case 'u': cursor = tty.saved; return;
    case 'm': SelectGraphicRendition(tty); return;
    case 'J': {
      const uint16_t how = tty.param_count > 0 ? tty.params[0] : 0;
      if (how == 0) {
        Blank(s, cursor.row, cursor.column, s.columns, fill);
        for (int r = cursor.row + 1; r < s.rows; ++r) Blank(s, r, 0, s.columns, fill);
      } else if (how == 1) {
        for (int r = 0; r < cursor.row; ++r) Blank(s, r, 0, s.columns, fill);
        // The range excludes its end, so the + 1 includes the cursor's own cell.
        Blank(s, cursor.row, 0, cursor.column + 1, fill);
      } else if (how == 2) {
        for (int r = 0; r < s.rows; ++r) Blank(s, r, 0, s.columns, fill);
        cursor = TextCursor{};
      }
      return;
    }
    case 'K': {
      const uint16_t how = tty.param_count > 0 ? tty.params[0] : 0;
      if (how == 0) Blank(s, cursor.row, cursor.column, s.columns, fill);
      if (how == 1) Blank(s, cursor.row, 0, cursor.column + 1, fill);
      if (how == 2) Blank(s, cursor.row, 0, s.columns, fill);
      return;
    }
    default:
      return;
  }
}

void Put(TeletypeState& tty, TextCells s, TextCursor& cursor, uint8_t byte) {
  switch (byte) {
    case '\r': cursor.column = 0; return;
    case '\n': LineFeed(s, cursor, WriteAttribute(tty)); return;
    case '\b':
      if (cursor.column > 0) --cursor.column;
      return;
    case '\t': {
      // The next multiple of 8, always ahead: column 5 goes to 8 and column 8 to 16. On 80
      // columns, column 75 gives 80, which wraps.
      const int next = (cursor.column / 8 + 1) * 8;
      Blank(s, cursor.row, cursor.column, std::min(next, s.columns), WriteAttribute(tty));
      cursor.column = next;
      if (cursor.column >= s.columns) {  // past the last stop: the line goes on below
        cursor.column = 0;
        LineFeed(s, cursor, WriteAttribute(tty));
      }
      return;
    }
    case 0x07: return;
    default: break;
  }
  // Other control bytes are not special and are stored as characters.
  uint8_t* cell = Cell(s, cursor.row, cursor.column);
  cell[0] = byte;
  cell[1] = WriteAttribute(tty);
  // The wrap comes at once, not with the next character, so filling the bottom right cell scrolls
  // the screen.
  if (++cursor.column >= s.columns) {
    cursor.column = 0;
    LineFeed(s, cursor, WriteAttribute(tty));
  }
}

}  // namespace

void TeletypeWrite(TeletypeState& tty, TextCells s, TextCursor& cursor, const uint8_t* bytes,
                   size_t count) {
  if (s.cells == nullptr || s.columns <= 0 || s.rows <= 0) return;
  cursor.row = std::clamp(cursor.row, 0, s.rows - 1);
  cursor.column = std::clamp(cursor.column, 0, s.columns - 1);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t byte = bytes[i];
    switch (tty.parse) {
      case TeletypeParse::kGround:
        if (byte == 0x1B) {
          tty.parse = TeletypeParse::kEscape;
        } else {
          Put(tty, s, cursor, byte);
        }
        break;
      case TeletypeParse::kEscape:
        if (byte == '[') {
          tty.parse = TeletypeParse::kCsi;
          // Cleared at the start of each sequence, so parameters of an earlier one cannot leak in.
          tty.params = {};
          tty.param_count = 0;
          tty.private_marker = false;
        } else if (byte < 0x20 || byte > 0x2F) {
          // ESC, any intermediate bytes (as in ESC ( B) and a final byte: dropped.
          tty.parse = TeletypeParse::kGround;
        }
        break;
      case TeletypeParse::kCsi:
        if (byte >= '0' && byte <= '9') {
          // The first digit or semicolon opens the first parameter; a count of 0 thus means that
          // none were written.
          if (tty.param_count == 0) tty.param_count = 1;
          uint16_t& p = tty.params[tty.param_count - 1];
          // The sum is computed as int and capped at 9999, so long digit strings cannot overflow
          // the 16-bit field.
          p = static_cast<uint16_t>(std::min(9999, p * 10 + (byte - '0')));
        } else if (byte == ';') {
          if (tty.param_count == 0) tty.param_count = 1;
          // The count stops at kTeletypeParams, which bounds the index used for digits.
          if (tty.param_count < kTeletypeParams) ++tty.param_count;
        } else if (byte >= 0x40 && byte <= 0x7E) {
          tty.parse = TeletypeParse::kGround;
          FinishSequence(tty, s, cursor, byte);
        } else if (byte >= 0x20 && byte <= 0x3F) {
          tty.private_marker = true;
        } else {
          tty.parse = TeletypeParse::kGround;  // a control byte breaks the sequence off
          Put(tty, s, cursor, byte);
        }
        break;
    }
  }
}

}  // namespace platform
