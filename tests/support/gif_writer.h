// A small GIF writer with its own LZW encoder, for fixtures that show one thing each: a header,
// colour tables, extensions, images plain or interlaced, and image data bent in exactly the way
// a test asks (code sizes, sub-block sizes, clear and end codes, raw code lists, bad codes).
// Truncation at any byte is Bytes().substr(0, n).
//
// Usage:
//   GifWriter gif;
//   gif.Screen(4, 2, GreyPalette(4));          // "GIF89a", logical screen 4 x 2, global table
//   gif.GraphicControl(50);                    // 0.5 s before the next image
//   gif.Image(GifImage{.width = 4, .height = 2, .pixels = {0, 1, 2, 3, 3, 2, 1, 0}});
//   gif.Trailer();
//   std::string bytes = gif.Bytes();
//
// The encoder sizes every code as the decoder will read it (width m + 1 after a clear, one bit
// more once the next entry reaches the code mask, at most 12), so its output is what a correct
// decoder expects; the options below break that on purpose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torv_test {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

// n shades from black to white.
std::vector<Rgb> GreyPalette(uint16_t n);

// What to do when the table is full (next code 4096).
enum class FullTable : uint8_t {
  kClear,      // write a clear code and start a new table, as encoders usually do
  kKeepGoing,  // no clear code: go on with 12-bit codes against the full table
};

// The image data of one image: LZW codes in data sub-blocks.
struct ImageData {
  // The minimum code size byte written; -1: the smallest that holds every pixel value, at
  // least 2. Any value 0-255 may be written (an invalid one too).
  int minimum_code_size = -1;
  // The code size the codes are made with, 0-11; -1: the same as minimum_code_size. Set it apart
  // from it to write codes that do not fit the byte written (needed for a byte above 11).
  int encode_code_size = -1;
  // A clear code before the first code.
  bool clear_first = true;
  FullTable full_table = FullTable::kClear;
  // When not empty, these codes are written instead of the encoded pixels (no clear code first,
  // no end code after, unless listed), each as wide as the decoder reads it at that point.
  std::vector<uint16_t> raw_codes;
  // The end code after the last code.
  bool end_code = true;
  // Data sub-block sizes in turn, 1-255; the last one repeats. {1}: one byte a sub-block, so
  // that most codes are split across sub-blocks.
  std::vector<uint8_t> sub_block_sizes = {255};
  // Whole data sub-blocks (1-255 bytes each) written after the code stream's sub-blocks, before
  // the terminator.
  std::vector<std::string> sub_blocks_after_end;
  // The zero-size sub-block that ends the image data.
  bool terminator = true;
};

struct GifImage {
  uint16_t left = 0;
  uint16_t top = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  // width x height palette indices, rows top to bottom; the writer puts them in pass order when
  // interlaced.
  std::vector<uint8_t> pixels;
  bool interlaced = false;
  // The local colour table; empty: none (the global one applies). Padded with black to the
  // power of two its size field gives.
  std::vector<Rgb> local_table;
  ImageData data;
  // When not empty, written as the whole image data (minimum code size byte to terminator) in
  // place of the encoded pixels, which may then be left empty.
  std::string raw_data;
};

class GifWriter {
 public:
  // Signature and version ("GIF89a" unless given), the logical screen and its global table
  // (none when empty; padded with black to a power of two, at least 2 entries).
  GifWriter& Screen(uint16_t width, uint16_t height, const std::vector<Rgb>& global_table = {},
                    const std::string& signature = "GIF89a");
  // Graphic control extension: block size 4, packed 0, the delay in hundredths, transparent
  // index 0, terminator.
  GifWriter& GraphicControl(uint16_t delay_cs);
  // Application extension with the loop sub-block (size 3, identifier 1, the 16-bit count);
  // identifier: the 11 bytes of the first sub-block.
  GifWriter& Loop(uint16_t count, const std::string& identifier = "TORVLOOP1.0");
  // Any extension: the introducer, the label, the sub-blocks given (1-255 bytes each) and the
  // terminator.
  GifWriter& Extension(uint8_t label, const std::vector<std::string>& sub_blocks);
  // Comment (0xFE) and plain text (0x01) extensions with the sub-blocks given.
  GifWriter& Comment(const std::vector<std::string>& sub_blocks);
  GifWriter& PlainText(const std::vector<std::string>& sub_blocks);
  // Image descriptor, local table, image data.
  GifWriter& Image(const GifImage& image);
  GifWriter& Trailer();
  // Bytes as they are, anywhere in the stream.
  GifWriter& Raw(const std::string& bytes);

  const std::string& Bytes() const { return bytes_; }
  size_t Size() const { return bytes_.size(); }
  // Where the last image's data (its minimum code size byte) begins.
  size_t LastImageDataPosition() const { return image_data_position_; }

 private:
  std::string bytes_;
  size_t image_data_position_ = 0;
};

// The image data alone (minimum code size byte, sub-blocks, terminator) for pixels in the order
// given.
std::string EncodeImageData(const std::vector<uint8_t>& pixels, const ImageData& data);

// The rows of an interlaced image of the given height in the order they are stored: 0, 8, 16 ...;
// 4, 12 ...; 2, 6 ...; 1, 3 ....
std::vector<uint16_t> InterlacedRowOrder(uint16_t height);

}  // namespace torv_test
