#include "viewer/gif/lzw_decoder.h"

#include <cstring>

#include "graphics/scanline_writer.h"
#include "runtime/files/vmref.h"
#include "runtime/runtime.h"
#include "runtime/types.h"
#include "viewer/viewer.h"

namespace viewer {

namespace {

// next code stops here: the table is full and stays full until a clear code.
constexpr uint16_t kTableFull = kDictionaryEntries;
// Width growth stops at the 12-bit mask.
constexpr uint16_t kWidestMask = kDictionaryEntries - 1;
// The window of the common read: three bytes hold any code of up to 12 bits at bit offset 0-7.
constexpr uint16_t kWindowBytes = 3;
// The common read takes the code stream a 64-bit word at a time into a bit buffer.
constexpr uint16_t kWordBytes = 8;
constexpr uint32_t kBufferBits = 64;
constexpr uint8_t kBitsPerByte = 8;
// Strings up to this length are expanded in a fixed number of steps.
constexpr uint32_t kShortString = 2;

// Bits 0-7 of an entry: its last byte.
constexpr LzwEntry kEntryLastBits = 0xFFu;

uint16_t Smaller(uint16_t a, int32_t b) {
  return b < a ? static_cast<uint16_t>(b) : a;
}

// Where the next unread bit of the code stream is, counted in bits from the file's start (files
// hold at most 2^25 bytes, so bit positions fit 28 bits), and where the current sub-block's data
// ends, in the same count: its unread bits are block_end - bit. A sub-block ends on a byte
// boundary, so bit is a whole byte's position whenever none is left.
struct BitPosition {
  uint32_t bit = 0;
  uint32_t block_end = 0;
};

// A code read, or none when the image data ended first.
struct CodeRead {
  BitPosition at;
  uint32_t code = 0;
  bool ok = false;
};

// Where the picture's rows stand: the row being assembled and the interlace passes still to come.
// They change once a row, out of the per-code path.
struct RowOrder {
  uint32_t row = 0;
  uint32_t step = 0;        // 1, or 8, 4, 2 for the interlace passes
  uint32_t pass_start = 0;  // 4, 2, 1, or 0 when no pass follows
  // The picture is complete: the row lies beyond the image and no pass follows.
  bool finished = false;
};

// What the next code is: one that stands for a string (a root, an entry, or the next code),
// the end of the image data (the end code, or the data's end first), or bad data (a code
// beyond the next code).
enum CodeStep : uint8_t { kString, kEnd, kBad };

struct CodeStream;

// The decoder of one image. Its registers live in locals of Run while it runs, out of reach of
// the calls it makes (VMREF, PutByteRow), so they stay in registers; they are stored in
// DecoderState and FILE_POS when it returns, so a caller sees where decoding stopped. The paths
// taken once a sub-block or a row are kept out of line, so that the per-code loop has the
// registers to itself.
class Decoder {
 public:
  Decoder(runtime::Runtime& rt, graphics::Graphics& g, ViewerState& v)
      : rt_(rt), g_(g), v_(v), d_(v.decoder), dict_(v.decoder.dictionary.data()),
        data_end_(v.decoder.data_end), pic_width_(v.PIC_WIDTH), pic_height_(v.PIC_HEIGHT),
        show_width_(v.SHOW_WIDTH), show_height_(v.SHOW_HEIGHT),
        row_buffer_(v.ROW_BUFFER.data()) {}

  ImageEnd Run(bool interlaced);

 private:
  friend struct CodeStream;

  uint8_t Byte(uint32_t offset) { return *runtime::VMREF(rt_, PictureAddress(offset), 1); }

  // Up to three bytes from pos as a little-endian window; bytes at or beyond the data's end are
  // not read and count as 0 (the code's own bits always lie before it).
  uint32_t Window(uint32_t pos) {
    const uint32_t available = data_end_ - pos;
    if (available >= kWindowBytes) return FullWindow(pos);
    const uint8_t* p = runtime::VMREF(rt_, PictureAddress(pos), static_cast<uint16_t>(available));
    return available == 2 ? p[0] | static_cast<uint32_t>(p[1]) << 8 : p[0];
  }
  // Three bytes from pos, all before the data's end.
  uint32_t FullWindow(uint32_t pos) {
    const uint8_t* p = runtime::VMREF(rt_, PictureAddress(pos), kWindowBytes);
    // The first two bytes as one 16-bit value, which the compiler can load in one access.
    const uint32_t low = static_cast<uint16_t>(p[0] | static_cast<uint32_t>(p[1]) << 8);
    return low | static_cast<uint32_t>(p[2]) << 16;
  }

  // Eight bytes from pos as a little-endian word, all inside the current sub-block (so before
  // the data's end).
  uint64_t Word(uint32_t pos) {
    const uint8_t* p = runtime::VMREF(rt_, PictureAddress(pos), kWordBytes);
    uint64_t word = 0;
    for (uint32_t i = 0; i < kWordBytes; ++i) word |= static_cast<uint64_t>(p[i]) << (8 * i);
    return word;
  }

  // The size byte at b.bit opens the next sub-block. False when the image data has ended: a size
  // byte of 0, or the file's end. A sub-block that the file's end cuts holds only the bytes the
  // file has.
  bool OpenSubBlock(BitPosition& b) {
    const uint32_t pos = b.bit / kBitsPerByte;
    if (pos >= data_end_) return false;
    const uint8_t size = Byte(pos);
    if (size == 0) return false;
    const uint32_t available = data_end_ - pos - 1;
    if (available == 0) return false;
    b.bit = kBitsPerByte * (pos + 1);
    b.block_end = b.bit + kBitsPerByte * (size < available ? size : available);
    return true;
  }

  // A code the common path does not read: a new sub-block is opened first when none is left, a
  // code near the data's end is read through a shorter window, and a code that runs past the end
  // of its sub-block gathers its bits byte by byte from the sub-blocks that follow, passing over
  // their size bytes, so it is read as the concatenated stream defines it however short the
  // following sub-blocks are. Not ok when the image data ends first; the incomplete code is
  // dropped.
  [[gnu::noinline]] CodeRead ReadCodeAtEdge(BitPosition b, uint32_t width, uint32_t mask) {
    CodeRead r;
    if (b.bit == b.block_end && !OpenSubBlock(b)) {
      r.at = b;
      return r;
    }
    if (b.block_end - b.bit >= width) {
      r.code = (Window(b.bit / kBitsPerByte) >> (b.bit % kBitsPerByte)) & mask;
      b.bit += width;
      r.at = b;
      r.ok = true;
      return r;
    }
    uint32_t value = 0;
    uint32_t have = 0;
    while (have < width) {
      if (b.bit == b.block_end && !OpenSubBlock(b)) {
        r.at = b;
        return r;
      }
      // Unread bits of a sub-block reach to the end of a byte, so the whole rest of this byte is
      // data.
      const uint32_t offset = b.bit % kBitsPerByte;
      const uint32_t available = kBitsPerByte - offset;
      const uint32_t wanted = width - have;
      const uint32_t take = available < wanted ? available : wanted;
      value |= ((Byte(b.bit / kBitsPerByte) >> offset) & ((1u << take) - 1)) << have;
      have += take;
      b.bit += take;
    }
    r.code = value;
    r.at = b;
    r.ok = true;
    return r;
  }

  // Writes the string of the code whose entry is given, last byte first, into out[0, length) and
  // returns its first byte, in bits 0-7 as an entry holds its last byte: the prefix chain gives
  // the bytes from the last on, and after length - 1 steps it has reached the root code, whose
  // byte is the first. A string of one byte is a root, whose prefix is itself, so strings of one
  // and two bytes take the same two stores and one step, with no branch on the length; longer
  // ones loop.
  static uint32_t Expand(const LzwEntry* dict, LzwEntry entry, uint32_t length, uint8_t* out) {
    if (length <= kShortString) {
      out[length - 1] = EntryLast(entry);
      const LzwEntry up = dict[EntryPrefix(entry)];
      out[0] = EntryLast(up);
      return up & kEntryLastBits;
    }
    // Two bytes a step from the end, with no test of the length's parity: an even length's last
    // step writes out[0] and moves on from the root to the root itself, whose byte the last
    // store writes there again.
    for (int32_t i = static_cast<int32_t>(length) - 1; i > 0; i -= 2) {
      out[i] = EntryLast(entry);
      entry = dict[EntryPrefix(entry)];
      out[i - 1] = EntryLast(entry);
      entry = dict[EntryPrefix(entry)];
    }
    out[0] = EntryLast(entry);
    return entry & kEntryLastBits;
  }

  // The columns of the row being assembled that reach the screen: SHOW_WIDTH on a row above
  // SHOW_HEIGHT, none below it.
  uint32_t VisibleColumns(const RowOrder& rows) const {
    return rows.row < show_height_ ? show_width_ : 0;
  }

  // The row in ROW_BUFFER is complete: drawn when visible, then the next row of the pass, or the
  // first row of the next pass that starts inside the image, and whether the picture is then
  // complete.
  void RowDone(RowOrder& rows) { RowDone(rows, row_buffer_); }
  void RowDone(RowOrder& rows, const uint8_t* pixels) {
    if (rows.row < show_height_) {
      graphics::PutByteRow(g_, v_.FRAME_LEFT, static_cast<uint16_t>(v_.FRAME_TOP + rows.row),
                           pixels, static_cast<uint16_t>(show_width_));
    }
    rows.row += rows.step;
    while (rows.row >= pic_height_ && rows.pass_start != 0) {
      rows.row = rows.pass_start;
      rows.step = 2 * rows.pass_start;
      rows.pass_start /= 2;
    }
    rows.finished = rows.row >= pic_height_ && rows.pass_start == 0;
  }

  // A string the common path does not place: one that reaches the end of the visible columns or
  // of the row. Its bytes are in ROW_BUFFER when they all fit the visible columns, else in the
  // stack; they are emitted in runs that end at row ends, the visible part of each run going to
  // ROW_BUFFER. Pixels after the last row of the last pass, and every pixel of an image 0 wide,
  // are dropped. Returns the new column.
  [[gnu::noinline]] uint32_t PlaceString(RowOrder& rows, uint32_t column, uint32_t length) {
    uint32_t visible = VisibleColumns(rows);
    if (column + length <= pic_width_) {
      if (column + length > visible && column < visible) {
        std::memcpy(row_buffer_ + column, d_.stack.data(), visible - column);
      }
      column += length;
      if (column == pic_width_) {
        RowDone(rows);
        column = 0;
      }
      return column;
    }
    const uint8_t* bytes = d_.stack.data();
    uint32_t count = pic_width_ == 0 ? 0 : length;
    while (count > 0 && !rows.finished) {
      const uint32_t room = pic_width_ - column;
      const uint32_t run = count < room ? count : room;
      if (column < visible) {
        const uint32_t shown = visible - column;
        std::memcpy(row_buffer_ + column, bytes, run < shown ? run : shown);
      }
      column += run;
      bytes += run;
      count -= run;
      if (column == pic_width_) {
        RowDone(rows);
        column = 0;
        visible = VisibleColumns(rows);
      }
    }
    return column;
  }

#if !defined(TORV_DOS)
  // The rows the last string completed: the history's pixels now reach end, at or past row_end
  // (where the current row ends in it). Each is drawn from where it starts and row_end moves on
  // a row, until end lies inside a row again or the picture is complete (the rest of the string
  // is then dropped, and row_end put a row past end, so that the column is 0).
  [[gnu::noinline]] void HistoryRowsDone(RowOrder& rows, uint32_t end, uint32_t& row_end) {
    const uint8_t* history = d_.history.data();
    while (end >= row_end && !rows.finished) {
      RowDone(rows, history + row_end - pic_width_);
      row_end += pic_width_;
    }
    if (rows.finished) row_end = end + pic_width_;
  }

  // The part of the history in use is full: the bytes from keep_from on (the current row, and
  // the last string when it began before it) move to its start, the places of the entries made
  // (the codes after the end code and below next) are moved with them, and those of strings
  // before keep_from are forgotten. Returns how far everything moved.
  [[gnu::noinline]] uint32_t MoveHistory(uint32_t keep_from, uint32_t end, uint32_t next) {
    uint8_t* history = d_.history.data();
    std::memmove(history, history + keep_from, end - keep_from);
    // Roots have no places (their strings are walked), and the places of codes not made yet are
    // written when they are made.
    uint32_t* const places = d_.written_at.data();
    for (uint32_t c = d_.end_code + 1u; c < next; ++c) {
      places[c] = places[c] > keep_from ? places[c] - keep_from : 0;
    }
    return keep_from;
  }

  // Decodes while the picture has rows on the screen, with the history: as the loop of Run
  // without it, but every string written at the end of the history (copied from where it, or
  // for the next code the string before it, was written when that is known, else walked) and
  // rows drawn from there. Stops as that loop does, with the same values in its references.
  void DecodeShownRows(CodeStream& in, LzwEntry& pending, RowOrder& rows, uint32_t& column,
                       uint32_t& code, CodeStep& step, bool& finished);
#endif

  runtime::Runtime& rt_;
  graphics::Graphics& g_;
  ViewerState& v_;
  DecoderState& d_;
  LzwEntry* const dict_;
  const uint32_t data_end_;
  const uint32_t pic_width_;
  const uint32_t pic_height_;
  const uint32_t show_width_;
  const uint32_t show_height_;
  uint8_t* const row_buffer_;
};

// The code stream of an image and the code width's registers: reads codes, and follows the
// growth of the table and its resets.
struct CodeStream {
  CodeStream(Decoder& decoder, uint32_t reset_width, uint32_t end_code)
      : decoder(decoder), reset_width(reset_width), end_code(end_code) {
    Reset();
  }

  // The next code, or false when the image data ended first. The common case takes the code
  // from the buffer, refilled with a word of the current sub-block when it holds too few bits:
  // the bytes loaded past the whole ones taken are the very bytes the next refill takes, at the
  // same bit positions, so or-ing them in again changes nothing. Near the sub-block's end the
  // buffer takes its last bytes one by one; a code that runs past it goes to the decoder's edge
  // path.
  bool Read(uint32_t& code) {
    if (count < width) [[unlikely]] {
      const uint32_t block_end_byte = block_end / kBitsPerByte;
      if (next_byte + kWordBytes <= block_end_byte) [[likely]] {
        bits |= decoder.Word(next_byte) << count;
        const uint32_t taken = (kBufferBits - 1 - count) / kBitsPerByte;
        next_byte += taken;
        count += kBitsPerByte * taken;
      } else {
        bits &= (uint64_t{1} << count) - 1;
        while (next_byte < block_end_byte && count + kBitsPerByte <= kBufferBits) {
          bits |= static_cast<uint64_t>(decoder.Byte(next_byte)) << count;
          ++next_byte;
          count += kBitsPerByte;
        }
        if (count < width) {
          const CodeRead r = decoder.ReadCodeAtEdge(At(), width, mask);
          Seek(r.at);
          code = r.code;
          return r.ok;
        }
      }
    }
    code = static_cast<uint32_t>(bits) & mask;
    bits >>= width;
    count -= width;
    return true;
  }

  // The registers of a copy that read on from this stream.
  void TakeRegisters(const CodeStream& copy) {
    bits = copy.bits;
    count = copy.count;
    next_byte = copy.next_byte;
    block_end = copy.block_end;
    width = copy.width;
    mask = copy.mask;
    next = copy.next;
  }

  // Where the next unread bit is.
  BitPosition At() const { return BitPosition{kBitsPerByte * next_byte - count, block_end}; }

  // Reading starts at b: the unread rest of its byte goes into the buffer.
  void Seek(const BitPosition& b) {
    block_end = b.block_end;
    next_byte = b.bit / kBitsPerByte;
    const uint32_t offset = b.bit % kBitsPerByte;
    bits = 0;
    count = 0;
    if (offset != 0) {
      bits = decoder.Byte(next_byte) >> offset;
      count = kBitsPerByte - offset;
      ++next_byte;
    }
  }

  // What the next code is: one that stands for a string (a root, an entry, or the next code),
  // the end of the image data (the end code, or the data's end first), or bad data (a code
  // beyond the next code). Clear codes before it are followed.
  CodeStep Next(uint32_t& code) {
    for (;;) {
      if (!Read(code)) return kEnd;
      // The clear and end codes in one test: they are the two codes from the clear code on.
      if (code - (end_code - 1) <= 1) [[unlikely]] {
        if (code == end_code) return kEnd;
        Reset();
        continue;
      }
      return code > next ? kBad : kString;
    }
  }

  // A clear code: the first width, and the next code at the end code.
  void Reset() {
    width = reset_width;
    mask = (1u << reset_width) - 1;
    next = end_code;
  }

  // After a code: its entry stored as the next code, the width grown when the next code reaches
  // the mask, up to 12 bits, and the next code moved on until the table is full. No entry is made
  // by the first code after a reset (next is the end code then, whose slot no code expands) or
  // once the table is full (the store goes to the end code's slot instead), so the store needs
  // no test.
  void MakeEntry(LzwEntry* dict, LzwEntry entry) {
    dict[next < kTableFull ? next : end_code] = entry;
    if (next == mask && mask < kWidestMask) {
      ++width;
      mask = 2 * mask + 1;
    }
    if (next < kTableFull) ++next;
  }

  Decoder& decoder;
  const uint32_t reset_width;
  const uint32_t end_code;
  // The buffer: its low count bits are the stream's next unread bits, which go on at the byte
  // next_byte; block_end is where the current sub-block's data ends, in bits from the file's
  // start (as in BitPosition).
  uint64_t bits = 0;
  uint32_t count = 0;
  uint32_t next_byte = 0;
  uint32_t block_end = 0;
  uint32_t width = 0;
  uint32_t mask = 0;
  uint32_t next = 0;     // the entry the next code makes
};

#if !defined(TORV_DOS)
// The part of the history an image starts with: room for four rows and their strings' reach, at
// least 64 KiB, at most the whole history. A still whose strings are short touches no more of it
// (the history's pages are new to a process that shows one picture); once long strings lose
// their places at the moves, the whole history is used, for that image and every one after.
inline uint32_t FirstHistoryLimit(uint32_t pic_width) {
  const uint32_t rows = 4 * (pic_width + kOutputStackBytes);
  const uint32_t least = uint32_t{64} << 10;
  return rows < least ? least : rows < kHistoryBytes ? rows : kHistoryBytes;
}

// Copies length bytes (1 to 4,096) of the history from from to to (from before to, the two
// runs possibly adjacent): a short string as one piece of 16 bytes, read whole before it is
// written. The bytes it writes past the string's end lie where the strings that follow are
// written before anything reads there, and the history has the piece's room after its end.
inline void CopyString(uint8_t* to, const uint8_t* from, uint32_t length) {
  if (length <= kCopyPieceBytes) {
    uint8_t piece[kCopyPieceBytes];
    std::memcpy(piece, from, kCopyPieceBytes);
    std::memcpy(to, piece, kCopyPieceBytes);
  } else {
    std::memmove(to, from, length);
  }
}

void Decoder::DecodeShownRows(CodeStream& in_ref, LzwEntry& pending_ref, RowOrder& rows,
                              uint32_t& column_ref, uint32_t& code_ref, CodeStep& step_ref,
                              bool& finished_ref) {
  constexpr LzwEntry kEntryFrontBits = ~kEntryLastBits;
  LzwEntry* const dict = dict_;
  uint8_t* const history = d_.history.data();
  uint32_t* const written_at = d_.written_at.data();
  const uint32_t pic_width = pic_width_;
  // The stream's registers in a copy of its own, which no call reaches, so that they stay in
  // registers; the caller's record gets them back at the end.
  CodeStream in = in_ref;
  const uint32_t end_code = in.end_code;
  LzwEntry pending = pending_ref;
  const uint32_t column = column_ref;
  uint32_t code = 0;
  CodeStep step = kString;
  // The end of the history's pixels, where the current row ends in it (the column is
  // end - (row_end - width)), and where the last string was written (the first code after a
  // reset is never the next code, so every code that is finds the string before it there).
  uint32_t end = column;
  uint32_t row_end = pic_width;
  uint32_t previous_at = 0;
  // The part of the history in use, and the bytes of strings walked since the last move because
  // their places had gone.
  uint32_t history_limit = FirstHistoryLimit(pic_width);
  if (history_limit < d_.history_in_use) history_limit = d_.history_in_use;
  uint32_t walked = 0;
  for (;;) {
    step = in.Next(code);
    if (step != kString) [[unlikely]] break;
    const uint32_t next = in.next;
    const LzwEntry entry = code == next ? pending : dict[code];
    const uint32_t length = EntryLength(entry);
    if (length - 1 >= kOutputStackBytes) [[unlikely]] {
      step = kBad;
      break;
    }
    uint8_t* const out = history + end;
    LzwEntry first;
    if (code == next) {
      // The previous string and its own first byte; the previous string ends where this one
      // begins.
      CopyString(out, history + previous_at, length - 1);
      out[length - 1] = EntryLast(entry);
      first = entry & kEntryLastBits;
    } else if (length > kShortString && written_at[code] != 0) {
      CopyString(out, history + written_at[code] - 1, length);
      first = out[0];
    } else {
      if (length > kShortString) walked += length;
      first = Expand(dict, entry, length, out);
    }
    // This string is now here, and the entry made (the previous string and this one's first
    // byte) where the previous string begins. The entry's slot is the one MakeEntry stores in.
    if (length > kShortString) written_at[code] = end + 1;
    written_at[next < kDictionaryEntries ? next : end_code] = previous_at + 1;
    in.MakeEntry(dict, (pending & kEntryFrontBits) | first);
    pending = MakeLzwEntry(code, length + 1, 0) | first;
    previous_at = end;
    end += length;
    if (end < row_end) [[likely]] continue;
    HistoryRowsDone(rows, end, row_end);
    if (rows.finished) break;
    // Every string of the row to come starts before its end and holds at most 4,096 bytes: the
    // history has room for them when that end lies within its size.
    if (row_end > history_limit) [[unlikely]] {
      const uint32_t row_start = row_end - pic_width;
      const uint32_t moved =
          MoveHistory(row_start < previous_at ? row_start : previous_at, end, in.next);
      end -= moved;
      row_end -= moved;
      previous_at -= moved;
      // Long strings whose places the moves lose are walked, at some thirty times the cost of a
      // copy: when that is more than one byte in 256 of the pixels, the whole history is used
      // from now on.
      if (walked > moved / 256) history_limit = d_.history_in_use = kHistoryBytes;
      walked = 0;
    }
    // Below the screen's last row in the last pass no pixel is shown any more.
    if (rows.pass_start == 0 && rows.row >= show_height_) break;
  }
  in_ref.TakeRegisters(in);
  pending_ref = pending;
  column_ref = end - (row_end - pic_width);
  code_ref = code;
  step_ref = step;
  finished_ref = rows.finished;
}
#endif

ImageEnd Decoder::Run(bool interlaced) {
  // Set-up.
  if (v_.FILE_POS >= data_end_) return ImageEnd::kBadData;
  const uint8_t m = Byte(v_.FILE_POS);
  ++v_.FILE_POS;
  if (m > kMaxMinimumCodeSize) return ImageEnd::kBadData;
  const uint32_t clear_code = 1u << m;
  const uint32_t end_code = clear_code + 1;
  d_.minimum_code_size = m;
  d_.clear_code = static_cast<uint16_t>(clear_code);
  d_.end_code = static_cast<uint16_t>(end_code);
  for (uint32_t c = 0; c <= end_code; ++c) {
    dict_[c] = MakeLzwEntry(c, 1, static_cast<uint8_t>(c));
  }

  CodeStream in(*this, m + 1u, end_code);
  in.Seek(BitPosition{kBitsPerByte * v_.FILE_POS, kBitsPerByte * v_.FILE_POS});
  // The entry the next code makes: the previous code as prefix, its length + 1, and in bits
  // 0-7, where an entry keeps its last byte, the previous string's first byte, which is the
  // last byte of the entry when the next code is that entry itself; the first byte of the string
  // a code stands for replaces it in the entry stored.
  LzwEntry pending = MakeLzwEntry(d_.previous_code, 1, 0);
  constexpr LzwEntry kEntryFrontBits = ~kEntryLastBits;

  RowOrder rows;
  rows.step = interlaced ? 8 : 1;
  rows.pass_start = interlaced ? 4 : 0;
  rows.finished = pic_height_ == 0 && !interlaced;
  // The tables and bounds in locals: the byte stores of the loop could otherwise change them.
  LzwEntry* const dict = dict_;
  uint8_t* const stack = d_.stack.data();
  uint8_t* const row_buffer = row_buffer_;
  const uint32_t pic_width = pic_width_;
  // Where the last string expanded was written: the first code after a reset is never the next
  // code, so every code that is finds the string before it here.
  const uint8_t* previous_out = stack;
  uint32_t column = 0;
  // The visible columns of the current row, and the column at which a string needs more than the
  // common path: the end of the visible columns while the column is inside them, else the row's
  // end.
  uint32_t visible = VisibleColumns(rows);
  uint32_t limit = column < visible ? visible : pic_width;

  ImageEnd result = ImageEnd::kFinished;
  uint32_t code = 0;
  CodeStep step = kString;
  // Decoding while the picture has rows on the screen to fill: none when no column of it is
  // visible (an image 0 wide, or one that starts right of the mode) or no row (0 high, or below
  // the mode).
  bool finished = rows.finished;
  const bool anything_shown = show_width_ != 0 && show_height_ != 0;
  bool shown_rows_left = !finished && anything_shown;
#if !defined(TORV_DOS)
  if (shown_rows_left) DecodeShownRows(in, pending, rows, column, code, step, finished);
  shown_rows_left = false;
#endif
  while (shown_rows_left) {
    step = in.Next(code);
    if (step != kString) [[unlikely]] break;
    const uint32_t next = in.next;
    // The new entry is the previous string and the first byte of this one. A code equal to the
    // next code is that entry, whose last byte is the previous string's own first byte: it is
    // expanded from the entry as made, and the same entry is stored after.
    const LzwEntry stored = dict[code];  // every code up to the next code lies in the table
    const LzwEntry entry = code == next ? pending : stored;
    // Every entry made holds 1 to 4,094 bytes; the test keeps even a broken entry's writes
    // inside the stack and ROW_BUFFER.
    const uint32_t length = EntryLength(entry);
    if (length - 1 >= kOutputStackBytes) [[unlikely]] {
      step = kBad;
      break;
    }
    // The common case: the whole string is visible in the current row, so it is written
    // straight into ROW_BUFFER; otherwise it is built in the stack.
    const uint32_t end_column = column + length;
    uint8_t* const out = end_column <= visible ? row_buffer + column : stack;
    LzwEntry first;
    if (code == next && length > kShortString) {
      // The previous string and its own first byte: the previous string's bytes are still where
      // they were written (in ROW_BUFFER or the stack; nothing is written between two codes), so
      // they are copied rather than walked. The two places may overlap when a row began.
      std::memmove(out, previous_out, length - 1);
      out[length - 1] = EntryLast(entry);
      first = entry & kEntryLastBits;
    } else {
      first = Expand(dict, entry, length, out);
    }
    previous_out = out;
    in.MakeEntry(dict, (pending & kEntryFrontBits) | first);
    pending = MakeLzwEntry(code, length + 1, 0) | first;
    if (end_column < limit) [[likely]] {
      column = end_column;
      continue;
    }
    column = PlaceString(rows, column, length);
    finished = rows.finished;
    visible = VisibleColumns(rows);
    limit = column < visible ? visible : pic_width;
    // Below the screen's last row in the last pass no pixel is shown any more.
    shown_rows_left = !finished && (rows.pass_start != 0 || rows.row < show_height_);
  }
  // The rest of the picture lies below the screen, or none of it on it: each string's length
  // still moves the column and the rows, and each code still makes its entry, but no byte is
  // expanded. An entry's last byte then is that of the previous string's first pixel or of none:
  // it belongs to a string that only these rows use, as the table is new for every image. An
  // image 0 wide never moves its rows: its codes only make entries up to the end of its data.
  while (!finished && step == kString) {
    step = in.Next(code);
    if (step != kString) [[unlikely]] break;
    const uint32_t next = in.next;
    const LzwEntry entry = code == next ? pending : dict[code];
    const uint32_t length = EntryLength(entry);
    in.MakeEntry(dict, pending);
    pending = MakeLzwEntry(code, length + 1, 0);
    column += length;
    while (column >= pic_width) [[unlikely]] {
      if (pic_width == 0) {
        column = 0;
        break;
      }
      column -= pic_width;
      RowDone(rows);
      if (rows.finished) {
        column = 0;
        finished = true;
        break;
      }
    }
  }
  // Once the picture is complete only the clear and end codes may follow.
  if (step == kString) step = in.Next(code);
  if (step == kString || step == kBad) result = ImageEnd::kBadData;

  const BitPosition at = in.At();
  const uint32_t next = in.next;
  const uint32_t width = in.width;
  const uint32_t mask = in.mask;
  d_.next_code = static_cast<uint16_t>(next);
  d_.code_width = static_cast<uint8_t>(width);
  d_.code_mask = static_cast<uint16_t>(mask);
  d_.previous_code = static_cast<uint16_t>(EntryPrefix(pending));
  d_.bit_offset = static_cast<uint8_t>(at.bit % kBitsPerByte);
  d_.bits_left = static_cast<uint16_t>(at.block_end - at.bit);
  d_.column = static_cast<uint16_t>(column);
  d_.row = rows.row;
  d_.row_step = static_cast<uint16_t>(rows.step);
  d_.next_pass_start = static_cast<uint8_t>(rows.pass_start);
  // Finish: past the rest of the sub-block and the size byte after it.
  v_.FILE_POS = result == ImageEnd::kFinished ? at.block_end / kBitsPerByte + 1
                                               : at.bit / kBitsPerByte;
  return result;
}

}  // namespace

void CentrePicture(ViewerState& v) {
  v.SHOW_WIDTH = v.PIC_WIDTH < v.MODE_WIDTH ? v.PIC_WIDTH : v.MODE_WIDTH;
  v.SHOW_HEIGHT = v.PIC_HEIGHT < v.MODE_HEIGHT ? v.PIC_HEIGHT : v.MODE_HEIGHT;
  v.X_OFFSET = static_cast<uint16_t>((v.MODE_WIDTH - v.SHOW_WIDTH) / 2);
  v.Y_OFFSET = static_cast<uint16_t>((v.MODE_HEIGHT - v.SHOW_HEIGHT) / 2);
}

void PlaceImage(ViewerState& v, uint16_t left, uint16_t top) {
  v.FRAME_LEFT = static_cast<uint16_t>(left + v.X_OFFSET);
  v.FRAME_TOP = static_cast<uint16_t>(top + v.Y_OFFSET);
  const int32_t room_right = static_cast<int32_t>(v.MODE_WIDTH) - v.FRAME_LEFT;
  const int32_t room_below = static_cast<int32_t>(v.MODE_HEIGHT) - v.FRAME_TOP;
  v.SHOW_WIDTH = room_right < 0 ? 0 : Smaller(v.PIC_WIDTH, room_right);
  v.SHOW_HEIGHT = room_below < 0 ? 0 : Smaller(v.PIC_HEIGHT, room_below);
  // A mode wider than ROW_BUFFER (an entry 1 that is never filtered, or a mode the adapter put
  // in place of the chosen one) shows the image's first columns only.
  if (v.SHOW_WIDTH > kRowBufferBytes) v.SHOW_WIDTH = kRowBufferBytes;
}

ImageEnd DecodeImage(runtime::Runtime& rt, graphics::Graphics& g, ViewerState& v,
                     bool interlaced) {
  Decoder decoder(rt, g, v);
  return decoder.Run(interlaced);
}

}  // namespace viewer
