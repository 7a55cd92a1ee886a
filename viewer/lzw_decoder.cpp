#include "viewer/lzw_decoder.h"

#include <cstring>

#include "graphics/scanline_writer.h"
#include "runtime/files/vmref.h"
#include "runtime/runtime.h"
#include "runtime/types.h"
#include "viewer/viewer.h"

namespace viewer {

namespace {

constexpr uint8_t kPictureUnit = 1;
// next code stops here: the table is full and stays full until a clear code.
constexpr uint16_t kTableFull = kDictionaryEntries;
// Width growth stops at the 12-bit mask.
constexpr uint16_t kWidestMask = kDictionaryEntries - 1;
// The window of the common read: three bytes hold any code of up to 12 bits at bit offset 0-7.
constexpr uint16_t kWindowBytes = 3;
constexpr uint8_t kBitsPerByte = 8;

inline runtime::VmAddress PictureAddress(uint32_t offset) {
  return runtime::MakeVmAddress(kPictureUnit, offset);
}

uint16_t Smaller(uint16_t a, int32_t b) {
  return b < a ? static_cast<uint16_t>(b) : a;
}

// The decoder of one image. Registers live in DecoderState between the calls it makes, so a test
// sees where decoding stopped.
class Decoder {
 public:
  Decoder(runtime::Runtime& rt, graphics::Graphics& g, ViewerState& v)
      : rt_(rt), g_(g), v_(v), d_(v.decoder), dict_(v.decoder.dictionary.data()) {}

  ImageEnd Run(bool interlaced);

 private:
  uint8_t Byte(uint32_t offset) { return *runtime::VMREF(rt_, PictureAddress(offset), 1); }

  // Up to three bytes from FILE_POS as a little-endian window; bytes at or beyond the data's end
  // are not read and count as 0 (the code's own bits always lie before it).
  uint32_t Window() {
    const uint32_t pos = v_.FILE_POS;
    const uint32_t available = d_.data_end - pos;
    if (available >= kWindowBytes) {
      const uint8_t* p = runtime::VMREF(rt_, PictureAddress(pos), kWindowBytes);
      return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
    }
    const uint8_t* p = runtime::VMREF(rt_, PictureAddress(pos), static_cast<uint16_t>(available));
    return available == 2 ? p[0] | static_cast<uint32_t>(p[1]) << 8 : p[0];
  }

  void Reset() {
    d_.next_code = d_.end_code;
    d_.code_width = static_cast<uint8_t>(d_.minimum_code_size + 1);
    d_.code_mask = static_cast<uint16_t>((1u << d_.code_width) - 1);
  }

  // The size byte at FILE_POS opens the next sub-block. False when the image data has ended: a
  // size byte of 0, or the file's end. A sub-block that the file's end cuts holds only the bytes
  // the file has.
  bool OpenSubBlock() {
    const uint32_t pos = v_.FILE_POS;
    if (pos >= d_.data_end) return false;
    const uint8_t size = Byte(pos);
    if (size == 0) return false;
    const uint32_t available = d_.data_end - pos - 1;
    if (available == 0) return false;
    v_.FILE_POS = pos + 1;
    d_.bits_left = static_cast<uint16_t>(kBitsPerByte * (size < available ? size : available));
    return true;
  }

  // A code that runs past the end of its sub-block: its bits are gathered byte by byte from the
  // sub-blocks that follow, passing over their size bytes, so it is read as the concatenated
  // stream defines it however short the following sub-blocks are. False when the image data ends
  // first; the incomplete code is dropped.
  bool ReadSplitCode(uint16_t* code) {
    uint32_t value = 0;
    uint8_t have = 0;
    const uint8_t width = d_.code_width;
    while (have < width) {
      if (d_.bits_left == 0 && !OpenSubBlock()) return false;
      // bits_left > 0 reaches to the end of a byte, so the whole rest of this byte is data.
      const uint8_t available = static_cast<uint8_t>(kBitsPerByte - d_.bit_offset);
      const uint8_t wanted = static_cast<uint8_t>(width - have);
      const uint8_t take = available < wanted ? available : wanted;
      const uint32_t bits = (Byte(v_.FILE_POS) >> d_.bit_offset) & ((1u << take) - 1);
      value |= bits << have;
      have = static_cast<uint8_t>(have + take);
      d_.bits_left = static_cast<uint16_t>(d_.bits_left - take);
      d_.bit_offset = static_cast<uint8_t>(d_.bit_offset + take);
      if (d_.bit_offset == kBitsPerByte) {
        d_.bit_offset = 0;
        ++v_.FILE_POS;
      }
    }
    *code = static_cast<uint16_t>(value);
    return true;
  }

  // The next code; false when the image data has ended.
  bool ReadCode(uint16_t* code) {
    if (d_.bits_left == 0 && !OpenSubBlock()) return false;
    const uint8_t width = d_.code_width;
    if (d_.bits_left < width) return ReadSplitCode(code);
    *code = static_cast<uint16_t>((Window() >> d_.bit_offset) & d_.code_mask);
    const uint32_t bits = d_.bit_offset + width;
    v_.FILE_POS += bits / kBitsPerByte;
    d_.bit_offset = static_cast<uint8_t>(bits % kBitsPerByte);
    d_.bits_left = static_cast<uint16_t>(d_.bits_left - width);
    return true;
  }

  // The picture is complete: the row lies beyond the image and no pass follows.
  bool Complete() const { return d_.row >= v_.PIC_HEIGHT && d_.next_pass_start == 0; }

  // The row in ROW_BUFFER is complete: drawn when visible, then the next row of the pass, or the
  // first row of the next pass that starts inside the image.
  void RowDone() {
    if (d_.row < v_.SHOW_HEIGHT) {
      graphics::PutByteRow(g_, v_.FRAME_LEFT, static_cast<uint16_t>(v_.FRAME_TOP + d_.row),
                           v_.ROW_BUFFER.data(), v_.SHOW_WIDTH);
    }
    d_.column = 0;
    d_.row += d_.row_step;
    while (d_.row >= v_.PIC_HEIGHT && d_.next_pass_start != 0) {
      d_.row = d_.next_pass_start;
      d_.row_step = static_cast<uint16_t>(2 * d_.next_pass_start);
      d_.next_pass_start = static_cast<uint8_t>(d_.next_pass_start / 2);
    }
  }

  // Emits count pixel bytes in runs that end at row ends; the visible part of each run goes to
  // ROW_BUFFER. Pixels after the last row of the last pass, and every pixel of an image 0 wide,
  // are dropped.
  void Emit(const uint8_t* bytes, uint16_t count) {
    const uint16_t width = v_.PIC_WIDTH;
    if (width == 0) return;
    while (count > 0 && !Complete()) {
      const uint16_t room = static_cast<uint16_t>(width - d_.column);
      const uint16_t run = count < room ? count : room;
      if (d_.column < v_.SHOW_WIDTH) {
        const uint16_t visible = static_cast<uint16_t>(v_.SHOW_WIDTH - d_.column);
        std::memcpy(v_.ROW_BUFFER.data() + d_.column, bytes, run < visible ? run : visible);
      }
      d_.column = static_cast<uint16_t>(d_.column + run);
      bytes += run;
      count = static_cast<uint16_t>(count - run);
      if (d_.column == width) RowDone();
    }
  }

  // Writes the string of code, last byte first, backwards from the output stack's end, and
  // returns its first byte's place. An entry's prefix is always a smaller code (the previous
  // code, made before it), so the chain falls to a root code within the table's 4,096 entries;
  // the stack's start still bounds the walk whatever the table holds.
  uint8_t* Expand(uint16_t code) const {
    uint8_t* const start = d_.stack.data();
    uint8_t* out = start + kOutputStackBytes;
    uint16_t c = code;
    while (c > d_.end_code && out > start + 1) {
      *--out = dict_[c].last;
      c = dict_[c].prefix;
    }
    if (c > d_.end_code) return nullptr;
    *--out = dict_[c].last;
    return out;
  }

  // The image data's end at a size byte: FILE_POS past the rest of the sub-block and the size
  // byte after it.
  ImageEnd Finish() {
    v_.FILE_POS += (d_.bit_offset + d_.bits_left) / kBitsPerByte + 1;
    return ImageEnd::kFinished;
  }

  runtime::Runtime& rt_;
  graphics::Graphics& g_;
  ViewerState& v_;
  DecoderState& d_;
  LzwEntry* const dict_;
};

ImageEnd Decoder::Run(bool interlaced) {
  // Set-up.
  if (v_.FILE_POS >= d_.data_end) return ImageEnd::kBadData;
  const uint8_t m = Byte(v_.FILE_POS);
  ++v_.FILE_POS;
  if (m > kMaxMinimumCodeSize) return ImageEnd::kBadData;
  d_.minimum_code_size = m;
  d_.clear_code = static_cast<uint16_t>(1u << m);
  d_.end_code = static_cast<uint16_t>(d_.clear_code + 1);
  for (uint16_t c = 0; c <= d_.end_code; ++c) {
    dict_[c] = LzwEntry{c, static_cast<uint8_t>(c), static_cast<uint8_t>(c)};
  }
  d_.bit_offset = 0;
  d_.bits_left = 0;
  d_.column = 0;
  d_.row = 0;
  d_.row_step = interlaced ? 8 : 1;
  d_.next_pass_start = interlaced ? 4 : 0;
  Reset();

  const uint16_t clear_code = d_.clear_code;
  const uint16_t end_code = d_.end_code;
  uint16_t code = 0;
  for (;;) {
    if (!ReadCode(&code)) return Finish();
    if (code == clear_code) {
      Reset();
      continue;
    }
    if (code == end_code) return Finish();
    const uint16_t next = d_.next_code;
    if (code > next || Complete()) return ImageEnd::kBadData;

    // The new entry is made before the code is expanded, so a code equal to the next code (the
    // previous string and its own first byte) reads the first byte just written.
    if (next > end_code && next < kTableFull) {
      const uint16_t prev = d_.previous_code;
      LzwEntry& entry = dict_[next];
      entry.prefix = prev;
      entry.first = dict_[prev].first;
      entry.last = dict_[code].first;
    }
    if (next == d_.code_mask && next < kWidestMask) {
      ++d_.code_width;
      d_.code_mask = static_cast<uint16_t>(2 * d_.code_mask + 1);
    }
    if (next < kTableFull) d_.next_code = static_cast<uint16_t>(next + 1);

    const uint8_t* string = Expand(code);
    if (string == nullptr) return ImageEnd::kBadData;
    const auto length =
        static_cast<uint16_t>(d_.stack.data() + kOutputStackBytes - string);
    const uint32_t end_column = static_cast<uint32_t>(d_.column) + length;
    if (end_column <= v_.SHOW_WIDTH) {
      // The common case: the whole string is visible in the current row.
      std::memcpy(v_.ROW_BUFFER.data() + d_.column, string, length);
      d_.column = static_cast<uint16_t>(end_column);
      if (d_.column == v_.PIC_WIDTH) RowDone();
    } else {
      Emit(string, length);
    }
    d_.previous_code = code;
  }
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
