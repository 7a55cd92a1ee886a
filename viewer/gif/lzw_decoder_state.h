// DecoderState: the LZW decoder's dictionary, output stack and per-image registers, and the end
// of the current file's data, which bounds every read of the walker and the decoder. One record
// at the end of ViewerState; nothing in it is allocated.
#pragma once

#include <array>
#include <cstdint>

namespace viewer {

// Codes are at most 12 bits wide: the dictionary has 4,096 entries.
inline constexpr uint16_t kDictionaryEntries = 4096;
// The longest string a valid table can hold is 4,093 bytes (minimum code size 1: root, then
// entries 4-4095 each one byte longer than its prefix); 4,096 is a round bound above it.
inline constexpr uint16_t kOutputStackBytes = 4096;
// The widest code: minimum code sizes above 11 would need codes of 13 bits or more.
inline constexpr uint8_t kMaxCodeWidth = 12;
inline constexpr uint8_t kMaxMinimumCodeSize = kMaxCodeWidth - 1;

// One dictionary entry in 32 bits (so the table is 16 KB): its last byte in bits 0-7, the length
// of the entry's string in bits 8-19, the prefix code in bits 20-31. A string's first byte is its
// root code's, where the walk of its prefixes ends. Lengths fit 12 bits: a root's is 1 and an
// entry's one more than its prefix's, whose code is smaller, so no string exceeds 4,094 bytes.
// The layout makes a step of that walk one shift and one load, and the byte it gives the low
// byte of the entry, stored as it is.
using LzwEntry = uint32_t;
inline constexpr uint32_t kEntryLengthMask = 0xFFF;
inline constexpr uint8_t kEntryLengthShift = 8;
inline constexpr uint8_t kEntryPrefixShift = 20;

constexpr LzwEntry MakeLzwEntry(uint32_t prefix, uint32_t length, uint8_t last) {
  return prefix << kEntryPrefixShift | length << kEntryLengthShift | last;
}
constexpr uint32_t EntryPrefix(LzwEntry entry) { return entry >> kEntryPrefixShift; }
constexpr uint32_t EntryLength(LzwEntry entry) {
  return (entry >> kEntryLengthShift) & kEntryLengthMask;
}
constexpr uint8_t EntryLast(LzwEntry entry) { return static_cast<uint8_t>(entry); }

// The host's decoder writes every string of an image one after the other into a history of
// the image's pixels, whose rows go to the screen from there, and keeps where each code's string
// was last written, so that a string is copied from there instead of walked. The DOS program's
// data segment cannot hold the history: it walks every string (TORV_DOS is its build's mark).
// The history's size. An image uses a part of it (room for four of its rows, at least 64 KiB, or
// the whole); when the end of the next row would pass that part, that row's pixels so far (and
// the last string, when it began before the row) move to its start. A row holds at most 65,535
// pixels, so at least half the part is new pixels between two moves. The output stack's room
// follows it, so that a string of any length fits after the last place a row may start it.
inline constexpr uint32_t kHistoryBytes = uint32_t{256} << 10;
// Short strings are copied in pieces of this size, reaching past their end.
inline constexpr uint32_t kCopyPieceBytes = 16;

struct DecoderState {
  // Indexed by code. Codes at or below the end code stand for their low byte; set-up writes them
  // as one-byte strings so that expansion and new entries need no test for a root code. (The
  // lengths live in the entries, not in a table of their own, whose 8 KB would not fit the DOS
  // program's data segment.) An entry is read only once made in the same image, and the stack
  // only where a string was just built, so neither needs clearing: the program's record leaves
  // their pages untouched until the first image.
  std::array<LzwEntry, kDictionaryEntries> dictionary;
  // A string that does not fit the current row is built here and then emitted row by row.
  std::array<uint8_t, kOutputStackBytes> stack;

  // The end of the current file's data: its size when it was opened, at most 2^25. Nothing at or
  // beyond it is read; a stream that needs such a byte ends there.
  uint32_t data_end = 0;

  // Registers of the image being decoded.
  uint8_t minimum_code_size = 0;  // m, the image data's first byte
  uint16_t clear_code = 0;        // 2^m
  uint16_t end_code = 0;          // 2^m + 1
  uint16_t next_code = 0;         // next entry to be made; end code after a reset, at most 4096
  uint8_t code_width = 0;         // m + 1 after a reset, at most 12
  uint16_t code_mask = 0;         // 2^(code width) - 1
  uint16_t previous_code = 0;     // the last code expanded; a reset leaves it
  uint8_t bit_offset = 0;         // first unread bit of the byte at FILE_POS, 0-7
  uint16_t bits_left = 0;         // unread bits of the current sub-block from the bit offset
  uint16_t column = 0;            // next column of the row being assembled
  uint32_t row = 0;               // image row being assembled; never wraps
  uint16_t row_step = 0;          // 1, or 8, 4, 2 for the interlace passes
  uint8_t next_pass_start = 0;    // 4, 2, 1, or 0 when no pass follows

  // The history and, for each code, 1 + the offset in it where its string was last written, or 0
  // when it is not there any more (only strings of more than two bytes are looked up). Nothing
  // is read from either that was not written in the same image (a code's place is written when
  // its entry is made), so they need no clearing: a record made by default-initialisation
  // leaves their pages untouched until written.
#if !defined(TORV_DOS)
  std::array<uint8_t, kHistoryBytes + kOutputStackBytes + kCopyPieceBytes> history;
  std::array<uint32_t, kDictionaryEntries> written_at;
  // The part of the history images use at least, from the first on: the whole once the places
  // of long strings were lost at the moves of a smaller part.
  uint32_t history_in_use = 0;
#endif
};

}  // namespace viewer
