/*
 * Assembles GIF streams byte by byte, well formed or deliberately bent. GifWriter appends each
 * block to one string, so the order of calls is the order of the blocks in the stream. Image hands
 * its pixels, put in pass order first when interlaced, to EncodeImageData, where EncodePixels
 * picks the LZW codes, CodeStream packs them into bits and the result is cut into sub-blocks.
 * CodeStream counts the decoder's table entries by itself, so raw code lists get their widths
 * without passing through the encoder.
 */
#include "tests/support/gif_writer.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

namespace torv_test {

namespace {

constexpr uint16_t kMaxCodes = 4096;

void PutWord(std::string& out, uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

// The size field n of a table of `entries` colours: 2^(n+1) >= entries, n at most 7.
uint8_t TableSizeField(size_t entries) {
  // Five colours: 2 and 4 are too few, 8 is enough, so n ends at 2. No colours or one give 0.
  uint8_t n = 0;
  while (n < 7 && (size_t{2} << n) < entries) ++n;
  return n;
}

void PutTable(std::string& out, const std::vector<Rgb>& table) {
  // Takes the same size field as the packed byte, so the decoder skips exactly what is written
  // here. Entries past 256 are left out.
  const size_t padded = size_t{2} << TableSizeField(table.size());
  for (size_t i = 0; i < padded; ++i) {
    const Rgb c = i < table.size() ? table[i] : Rgb{};
    out.push_back(static_cast<char>(c.r));
    out.push_back(static_cast<char>(c.g));
    out.push_back(static_cast<char>(c.b));
  }
}

void PutSubBlocks(std::string& out, const std::vector<std::string>& blocks) {
  for (const std::string& block : blocks) {
    // A size byte of 0 would end the chain early, and a size above 255 does not fit the byte.
    if (block.empty() || block.size() > 255) throw std::invalid_argument("sub-block of 1-255");
    out.push_back(static_cast<char>(block.size()));
    out += block;
  }
}

// Codes written least significant bit first, each as wide as the decoder reads it: the width
// and the next code follow the decoder's rules code by code.
class CodeStream {
 public:
  explicit CodeStream(uint8_t code_size)
      : code_size_(code_size), clear_(static_cast<uint16_t>(1u << code_size)),
        end_(static_cast<uint16_t>(clear_ + 1)) {
    Reset();
  }

  uint16_t clear_code() const { return clear_; }
  uint16_t end_code() const { return end_; }
  // The code the decoder will make its next entry at, 4096 when the table is full.
  uint16_t next_code() const { return next_; }

  // With code size 2, next_ starts at 5 and mask_ at 7. The first three codes after a clear go out
  // in 3 bits and raise next_ to 6, 7 and 8; the third finds next_ equal to mask_, so the fourth
  // takes 4 bits.
  void Write(uint16_t code) {
    Bits(code, width_);
    if (code == clear_) {
      Reset();
      return;
    }
    if (code == end_) return;
    // Growth stops at 4095, so the width stays at 12 bits however many codes follow.
    if (next_ == mask_ && next_ < kMaxCodes - 1) {
      ++width_;
      mask_ = static_cast<uint16_t>(2 * mask_ + 1);
    }
    if (next_ < kMaxCodes) ++next_;
  }

  std::string Finish() {
    if (filled_ > 0) bytes_.push_back(static_cast<char>(pending_ & 0xFF));
    filled_ = 0;
    pending_ = 0;
    return bytes_;
  }

 private:
  void Reset() {
    // Starts one below the first free code, because the first code after a clear adds no entry in
    // the decoder and merely moves next_ on.
    next_ = end_;
    width_ = static_cast<uint8_t>(code_size_ + 1);
    mask_ = static_cast<uint16_t>((1u << width_) - 1);
  }

  void Bits(uint32_t value, uint8_t width) {
    // At most 7 bits are left over from before and a code has at most 12, so 32 bits are ample. A
    // 3-bit 4 followed by a 3-bit 1 gives 4 | (1 << 3) = 12.
    pending_ |= (value & ((1u << width) - 1)) << filled_;
    filled_ = static_cast<uint8_t>(filled_ + width);
    while (filled_ >= 8) {
      bytes_.push_back(static_cast<char>(pending_ & 0xFF));
      pending_ >>= 8;
      filled_ = static_cast<uint8_t>(filled_ - 8);
    }
  }

  uint8_t code_size_;
  uint16_t clear_;
  uint16_t end_;
  uint16_t next_ = 0;
  uint8_t width_ = 0;
  uint16_t mask_ = 0;
  std::string bytes_;
  uint32_t pending_ = 0;
  uint8_t filled_ = 0;
};

// Plain LZW over the pixels. An entry the encoder makes when it writes a code is the one the
// decoder makes when it reads the code after it, at the same index.
void EncodePixels(CodeStream& codes, const std::vector<uint8_t>& pixels, const ImageData& data) {
  // Pixels too large for the code size are cut down to its root codes, so none can turn into a
  // clear or end code.
  const uint16_t root_mask = static_cast<uint16_t>(codes.clear_code() - 1);
  std::unordered_map<uint32_t, uint16_t> table;
  uint16_t entries = codes.end_code() + 1;  // the encoder's next entry
  auto reset = [&] {
    table.clear();
    entries = codes.end_code() + 1;
  };
  if (data.clear_first) codes.Write(codes.clear_code());
  if (pixels.empty()) return;
  uint16_t current = pixels[0] & root_mask;
  for (size_t i = 1; i < pixels.size(); ++i) {
    const uint8_t k = static_cast<uint8_t>(pixels[i] & root_mask);
    // The string so far sits in the upper bits and the next pixel in the low 8, so two different
    // pairs cannot share a key.
    const uint32_t key = static_cast<uint32_t>(current) << 8 | k;
    const auto found = table.find(key);
    if (found != table.end()) {
      current = found->second;
      continue;
    }
    // With code size 2, pixels 1 1 1 1 give the codes 1, 6, 1: entry 6 is made for the pair 1 1
    // and used at once, before the decoder has finished making it.
    codes.Write(current);
    if (entries < kMaxCodes) {
      table.emplace(key, entries++);
    } else if (data.full_table == FullTable::kClear) {
      // current is already written and k starts the next string, so no pixel is lost at the clear.
      codes.Write(codes.clear_code());
      reset();
    }
    current = k;
  }
  codes.Write(current);
}

std::vector<uint8_t> ToPassOrder(const std::vector<uint8_t>& pixels, uint16_t width,
                                 uint16_t height) {
  std::vector<uint8_t> out;
  out.reserve(pixels.size());
  for (uint16_t row : InterlacedRowOrder(height)) {
    out.insert(out.end(), pixels.begin() + static_cast<ptrdiff_t>(row) * width,
               pixels.begin() + static_cast<ptrdiff_t>(row + 1) * width);
  }
  return out;
}

}  // namespace

std::vector<Rgb> GreyPalette(uint16_t n) {
  std::vector<Rgb> table;
  for (uint16_t i = 0; i < n; ++i) {
    // n = 4 gives 0, 85, 170 and 255; a single shade is black, which also avoids dividing by zero.
    const auto level = static_cast<uint8_t>(n > 1 ? i * 255 / (n - 1) : 0);
    table.push_back(Rgb{level, level, level});
  }
  return table;
}

std::vector<uint16_t> InterlacedRowOrder(uint16_t height) {
  std::vector<uint16_t> rows;
  constexpr uint16_t kStarts[] = {0, 4, 2, 1};
  constexpr uint16_t kSteps[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    // row is 32 bits wide because a 16-bit one could wrap to 0 near height 65535 and loop for
    // ever. Height 5 gives 0, 4, 2, 1, 3.
    for (uint32_t row = kStarts[pass]; row < height; row += kSteps[pass]) {
      rows.push_back(static_cast<uint16_t>(row));
    }
  }
  return rows;
}

std::string EncodeImageData(const std::vector<uint8_t>& pixels, const ImageData& data) {
  int size = data.minimum_code_size;
  if (size < 0) {
    const uint8_t highest = pixels.empty() ? 0 : *std::max_element(pixels.begin(), pixels.end());
    size = 2;
    while (size < 8 && (1u << size) <= highest) ++size;
  }
  const int encode_size = data.encode_code_size < 0 ? size : data.encode_code_size;
  if (encode_size < 0 || encode_size > 11) throw std::invalid_argument("encode code size 0-11");

  CodeStream codes(static_cast<uint8_t>(encode_size));
  if (!data.raw_codes.empty()) {
    for (uint16_t code : data.raw_codes) codes.Write(code);
  } else {
    EncodePixels(codes, pixels, data);
    if (data.end_code) codes.Write(codes.end_code());
  }
  const std::string stream = codes.Finish();

  std::string out;
  out.push_back(static_cast<char>(size));
  size_t at = 0;
  size_t turn = 0;
  while (at < stream.size()) {
    const auto& sizes = data.sub_block_sizes;
    // Sizes {3, 10} cut a stream of 30 bytes into 3, 10, 10 and 7.
    uint8_t block = sizes.empty() ? 255 : sizes[std::min(turn, sizes.size() - 1)];
    if (block == 0) throw std::invalid_argument("sub-block sizes are 1-255");
    ++turn;
    const size_t n = std::min<size_t>(block, stream.size() - at);
    out.push_back(static_cast<char>(n));
    out.append(stream, at, n);
    at += n;
  }
  PutSubBlocks(out, data.sub_blocks_after_end);
  if (data.terminator) out.push_back('\0');
  return out;
}

GifWriter& GifWriter::Screen(uint16_t width, uint16_t height,
                             const std::vector<Rgb>& global_table, const std::string& signature) {
  bytes_ += signature;
  PutWord(bytes_, width);
  PutWord(bytes_, height);
  uint8_t packed = 0x70;  // colour resolution 8 bits, not read by the viewer
  if (!global_table.empty()) packed |= 0x80 | TableSizeField(global_table.size());
  bytes_.push_back(static_cast<char>(packed));
  bytes_.push_back('\0');  // background colour index
  bytes_.push_back('\0');  // pixel aspect ratio
  if (!global_table.empty()) PutTable(bytes_, global_table);
  return *this;
}

GifWriter& GifWriter::GraphicControl(uint16_t delay_cs) {
  // The zero bytes that follow are pushed one at a time, since appending a literal stops at its
  // first zero.
  bytes_ += "\x21\xF9\x04";
  bytes_.push_back('\0');  // packed: no disposal, no user input, no transparency
  PutWord(bytes_, delay_cs);
  bytes_.push_back('\0');  // transparent colour index
  bytes_.push_back('\0');  // terminator
  return *this;
}

GifWriter& GifWriter::Loop(uint16_t count, const std::string& identifier) {
  std::string loop = "\x01";
  PutWord(loop, count);
  return Extension(0xFF, {identifier, loop});
}

GifWriter& GifWriter::Extension(uint8_t label, const std::vector<std::string>& sub_blocks) {
  bytes_.push_back('\x21');
  bytes_.push_back(static_cast<char>(label));
  PutSubBlocks(bytes_, sub_blocks);
  bytes_.push_back('\0');
  return *this;
}

GifWriter& GifWriter::Comment(const std::vector<std::string>& sub_blocks) {
  return Extension(0xFE, sub_blocks);
}

GifWriter& GifWriter::PlainText(const std::vector<std::string>& sub_blocks) {
  return Extension(0x01, sub_blocks);
}

GifWriter& GifWriter::Image(const GifImage& image) {
  // Checked before a byte is written, so a refused image leaves the stream as it was.
  if (image.pixels.size() != static_cast<size_t>(image.width) * image.height &&
      image.data.raw_codes.empty() && image.raw_data.empty()) {
    throw std::invalid_argument("pixels must be width x height");
  }
  bytes_.push_back('\x2C');
  PutWord(bytes_, image.left);
  PutWord(bytes_, image.top);
  PutWord(bytes_, image.width);
  PutWord(bytes_, image.height);
  uint8_t packed = image.interlaced ? 0x40 : 0x00;
  if (!image.local_table.empty()) packed |= 0x80 | TableSizeField(image.local_table.size());
  bytes_.push_back(static_cast<char>(packed));
  if (!image.local_table.empty()) PutTable(bytes_, image.local_table);
  image_data_position_ = bytes_.size();
  if (!image.raw_data.empty()) {
    bytes_ += image.raw_data;
    return *this;
  }
  bytes_ += EncodeImageData(
      image.interlaced ? ToPassOrder(image.pixels, image.width, image.height) : image.pixels,
      image.data);
  return *this;
}

GifWriter& GifWriter::Trailer() {
  bytes_.push_back('\x3B');
  return *this;
}

GifWriter& GifWriter::Raw(const std::string& bytes) {
  bytes_ += bytes;
  return *this;
}

}  // namespace torv_test
