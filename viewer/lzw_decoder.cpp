#include "viewer/lzw_decoder.h"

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
constexpr uint8_t kBitsPerByte = 8;
// Strings up to this length are expanded in a fixed number of steps.
constexpr uint32_t kShortString = 2;

inline runtime::VmAddress PictureAddress(uint32_t offset) {
  return runtime::MakeVmAddress(kPictureUnit, offset);
}

// The next code at which a code of this mask's width grows one bit: the mask itself, or never
// (a value next never takes) once codes are 12 bits wide.
constexpr uint32_t GrowthPoint(uint32_t mask) {
  return mask < kWidestMask ? mask : kDictionaryEntries + 1;
}
// Bits 24-31 of an entry: its last byte.
constexpr LzwEntry kEntryLastBits = 0xFF000000u;

uint16_t Smaller(uint16_t a, int32_t b) {
  return b < a ? static_cast<uint16_t>(b) : a;
}

// Where the next unread bit of the code stream is: the byte at pos, bit offset 0-7 in it, and the
// unread bits of the current sub-block counted from there.
struct BitPosition {
  uint32_t pos = 0;
  uint32_t offset = 0;
  uint32_t left = 0;
};

// A code read, or none when the image data ended first.
struct CodeRead {
  BitPosition at;
  uint32_t code = 0;
  bool ok = false;
};

// The decoder of one image. Its registers live in locals of Run while it runs, out of reach of
// the calls it makes (VMREF, PutByteRow), so they stay in registers; they are stored in
// DecoderState and FILE_POS when it returns, so a caller sees where decoding stopped.
class Decoder {
 public:
  Decoder(runtime::Runtime& rt, graphics::Graphics& g, ViewerState& v)
      : rt_(rt), g_(g), v_(v), d_(v.decoder), dict_(v.decoder.dictionary.data()),
        data_end_(v.decoder.data_end) {}

  ImageEnd Run(bool interlaced);

 private:
  uint8_t Byte(uint32_t offset) { return *runtime::VMREF(rt_, PictureAddress(offset), 1); }

  // Up to three bytes from pos as a little-endian window; bytes at or beyond the data's end are
  // not read and count as 0 (the code's own bits always lie before it).
  uint32_t Window(uint32_t pos) {
    const uint32_t available = data_end_ - pos;
    if (available >= kWindowBytes) {
      const uint8_t* p = runtime::VMREF(rt_, PictureAddress(pos), kWindowBytes);
      // The first two bytes as one 16-bit value, which the compiler can load in one access.
      const uint32_t low = static_cast<uint16_t>(p[0] | static_cast<uint32_t>(p[1]) << 8);
      return low | static_cast<uint32_t>(p[2]) << 16;
    }
    const uint8_t* p = runtime::VMREF(rt_, PictureAddress(pos), static_cast<uint16_t>(available));
    return available == 2 ? p[0] | static_cast<uint32_t>(p[1]) << 8 : p[0];
  }

  // The size byte at b.pos opens the next sub-block. False when the image data has ended: a size
  // byte of 0, or the file's end. A sub-block that the file's end cuts holds only the bytes the
  // file has.
  bool OpenSubBlock(BitPosition& b) {
    if (b.pos >= data_end_) return false;
    const uint8_t size = Byte(b.pos);
    if (size == 0) return false;
    const uint32_t available = data_end_ - b.pos - 1;
    if (available == 0) return false;
    ++b.pos;
    b.left = kBitsPerByte * (size < available ? size : available);
    return true;
  }

  // A code at a sub-block's end: a new sub-block is opened first when none is left, and a code
  // that runs past the end of its sub-block gathers its bits byte by byte from the sub-blocks
  // that follow, passing over their size bytes, so it is read as the concatenated stream defines
  // it however short the following sub-blocks are. Not ok when the image data ends first; the
  // incomplete code is dropped.
  CodeRead ReadCodeAtEdge(BitPosition b, uint32_t width, uint32_t mask) {
    CodeRead r;
    if (b.left == 0 && !OpenSubBlock(b)) {
      r.at = b;
      return r;
    }
    if (b.left >= width) {
      r.code = (Window(b.pos) >> b.offset) & mask;
      const uint32_t bits = b.offset + width;
      b.pos += bits / kBitsPerByte;
      b.offset = bits % kBitsPerByte;
      b.left -= width;
      r.at = b;
      r.ok = true;
      return r;
    }
    uint32_t value = 0;
    uint32_t have = 0;
    while (have < width) {
      if (b.left == 0 && !OpenSubBlock(b)) {
        r.at = b;
        return r;
      }
      // left > 0 reaches to the end of a byte, so the whole rest of this byte is data.
      const uint32_t available = kBitsPerByte - b.offset;
      const uint32_t wanted = width - have;
      const uint32_t take = available < wanted ? available : wanted;
      value |= ((Byte(b.pos) >> b.offset) & ((1u << take) - 1)) << have;
      have += take;
      b.left -= take;
      b.offset += take;
      if (b.offset == kBitsPerByte) {
        b.offset = 0;
        ++b.pos;
      }
    }
    r.code = value;
    r.at = b;
    r.ok = true;
    return r;
  }

  // Writes the string of the code whose entry is given, last byte first, into out[0, length) and
  // returns its first byte, in bits 24-31 as an entry holds its last byte: the prefix chain gives the bytes from the last on, and after length -
  // 1 steps it has reached the root code, whose byte is the first. A root's prefix is itself, so
  // the chain stays on the root once it gets there: short strings take a fixed number of steps
  // whose positions stop at out[0], with no branch on the length, and longer ones loop.
  uint32_t Expand(LzwEntry entry, uint32_t length, uint8_t* out) const {
    if (length <= kShortString) {
      for (uint32_t k = 0; k < kShortString; ++k) {
        out[length > k ? length - 1 - k : 0] = EntryLast(entry);
        entry = dict_[EntryPrefix(entry)];
      }
      return entry & kEntryLastBits;
    }
    for (uint32_t i = length - 1; i > 0; --i) {
      out[i] = EntryLast(entry);
      entry = dict_[EntryPrefix(entry)];
    }
    out[0] = EntryLast(entry);
    return entry & kEntryLastBits;
  }

  runtime::Runtime& rt_;
  graphics::Graphics& g_;
  ViewerState& v_;
  DecoderState& d_;
  LzwEntry* const dict_;
  const uint32_t data_end_;
};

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

  const uint32_t reset_width = m + 1u;
  const uint32_t reset_mask = (1u << reset_width) - 1;
  BitPosition at;
  at.pos = v_.FILE_POS;
  uint32_t width = reset_width;
  uint32_t mask = reset_mask;
  uint32_t grow_at = GrowthPoint(mask);  // the next code at which the width grows
  uint32_t next = end_code;
  // The entry the next code makes, but for its last byte: the previous code as prefix and its
  // length + 1. The previous string's first byte, once there is one, stays where an entry keeps
  // its last byte (bits 24-31), as does the first byte of each string expanded.
  LzwEntry pending = MakeLzwEntry(d_.previous_code, 1, 0);
  LzwEntry previous_first = 0;
  uint32_t column = 0;
  uint32_t row = 0;
  uint32_t row_step = interlaced ? 8 : 1;
  uint32_t pass_start = interlaced ? 4 : 0;

  const uint32_t pic_width = v_.PIC_WIDTH;
  const uint32_t pic_height = v_.PIC_HEIGHT;
  const uint32_t show_width = v_.SHOW_WIDTH;
  const uint32_t show_height = v_.SHOW_HEIGHT;
  const uint16_t frame_left = v_.FRAME_LEFT;
  const uint16_t frame_top = v_.FRAME_TOP;
  uint8_t* const row_buffer = v_.ROW_BUFFER.data();
  uint8_t* const stack = d_.stack.data();

  // The picture is complete: the row lies beyond the image and no pass follows. It changes only
  // when a row is done.
  bool finished = row >= pic_height && pass_start == 0;
  // The row in ROW_BUFFER is complete: drawn when visible, then the next row of the pass, or the
  // first row of the next pass that starts inside the image.
  auto row_done = [&] {
    if (row < show_height) {
      graphics::PutByteRow(g_, frame_left, static_cast<uint16_t>(frame_top + row), row_buffer,
                           static_cast<uint16_t>(show_width));
    }
    column = 0;
    row += row_step;
    while (row >= pic_height && pass_start != 0) {
      row = pass_start;
      row_step = 2 * pass_start;
      pass_start /= 2;
    }
    finished = row >= pic_height && pass_start == 0;
  };

  ImageEnd result = ImageEnd::kFinished;
  for (;;) {
    // Reading one code: the common case is a whole code inside the current sub-block.
    uint32_t code;
    if (at.left >= width) {
      code = (Window(at.pos) >> at.offset) & mask;
      const uint32_t bits = at.offset + width;
      at.pos += bits / kBitsPerByte;
      at.offset = bits % kBitsPerByte;
      at.left -= width;
    } else {
      const CodeRead r = ReadCodeAtEdge(at, width, mask);
      at = r.at;
      if (!r.ok) break;
      code = r.code;
    }

    if (code == clear_code) {
      next = end_code;
      width = reset_width;
      mask = reset_mask;
      grow_at = GrowthPoint(mask);
      continue;
    }
    if (code == end_code) break;
    if (code > next || finished) {
      result = ImageEnd::kBadData;
      break;
    }

    // The new entry is the previous string and the first byte of this one. A code equal to the
    // next code is that entry, whose last byte is the previous string's own first byte: it is
    // expanded from the entry as made, and the same entry is stored after.
    const bool make_entry = next > end_code && next < kTableFull;
    const LzwEntry entry =
        code == next
            ? pending | previous_first
            : dict_[code];
    const uint32_t length = EntryLength(entry);
    if (length > kOutputStackBytes) {
      result = ImageEnd::kBadData;
      break;
    }
    // The common case: the whole string is visible in the current row, so it is written
    // straight into ROW_BUFFER; otherwise it is built in the stack.
    const bool visible = column + length <= show_width;
    const LzwEntry first = Expand(entry, length, visible ? row_buffer + column : stack);
    if (make_entry) {
      dict_[next] = pending | first;
    }
    if (next == grow_at) {
      ++width;
      mask = 2 * mask + 1;
      grow_at = GrowthPoint(mask);
    }
    if (next < kTableFull) ++next;
    pending = MakeLzwEntry(code, length + 1, 0);
    previous_first = first;
    // A string that ends within the row: its visible part (all of it, some or none) is in
    // ROW_BUFFER after at most one copy.
    if (column + length <= pic_width) {
      if (!visible && column < show_width) {
        std::memcpy(row_buffer + column, stack, show_width - column);
      }
      column += length;
      if (column == pic_width) row_done();
      continue;
    }
    // Otherwise through the stack, emitted in runs that end at row ends; the visible part of each
    // run goes to ROW_BUFFER. Pixels after the last row of the last pass, and every pixel of an
    // image 0 wide, are dropped.
    const uint8_t* bytes = stack;
    uint32_t count = pic_width == 0 ? 0 : length;
    while (count > 0 && !finished) {
      const uint32_t room = pic_width - column;
      const uint32_t run = count < room ? count : room;
      if (column < show_width) {
        const uint32_t visible = show_width - column;
        std::memcpy(row_buffer + column, bytes, run < visible ? run : visible);
      }
      column += run;
      bytes += run;
      count -= run;
      if (column == pic_width) row_done();
    }
  }

  d_.next_code = static_cast<uint16_t>(next);
  d_.code_width = static_cast<uint8_t>(width);
  d_.code_mask = static_cast<uint16_t>(mask);
  d_.previous_code = static_cast<uint16_t>(EntryPrefix(pending));
  d_.bit_offset = static_cast<uint8_t>(at.offset);
  d_.bits_left = static_cast<uint16_t>(at.left);
  d_.column = static_cast<uint16_t>(column);
  d_.row = row;
  d_.row_step = static_cast<uint16_t>(row_step);
  d_.next_pass_start = static_cast<uint8_t>(pass_start);
  // Finish: past the rest of the sub-block and the size byte after it.
  v_.FILE_POS = result == ImageEnd::kFinished ? at.pos + (at.offset + at.left) / kBitsPerByte + 1
                                               : at.pos;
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
