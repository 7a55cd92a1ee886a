// Writes the seed corpus of the GIF target (fuzz/corpus/gif/) with the suite's own GIF writer:
// one file for each kind of stream the walker and the decoder meet. Built with the fuzz targets;
// run build-fuzz/gif_seeds DIR.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/gif_writer.h"

namespace {

using torv_test::GifWriter;
using torv_test::GreyPalette;
using torv_test::GifImage;

// Values stay below colours. Adding the row number keeps rows from being alike: at 16 wide with 16
// colours, 16 * 7 is a multiple of 16, so each row would repeat the one above; with it, pixel 16,
// the start of row 1, is 113 % 16 = 1 where pixel 0 is 0.
std::vector<uint8_t> Pixels(uint16_t w, uint16_t h, uint16_t colours) {
  std::vector<uint8_t> out(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>((i * 7 + i / w) % colours);
  return out;
}

GifImage Image(uint16_t w, uint16_t h, uint16_t colours) {
  GifImage image;
  image.width = w;
  image.height = h;
  image.pixels = Pixels(w, h, colours);
  return image;
}

// Replaces a seed of the same name; the directory must already exist.
void Put(const std::string& dir, const std::string& name, const std::string& bytes) {
  std::FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gif_seeds DIR\n");
    return 1;
  }
  const std::string dir = argv[1];
  Put(dir, "still_16x16", GifWriter().Screen(16, 16, GreyPalette(16)).Image(Image(16, 16, 16)).Trailer().Bytes());
  Put(dir, "one_pixel", GifWriter().Screen(1, 1, GreyPalette(2)).Image(Image(1, 1, 2)).Trailer().Bytes());
  GifImage interlaced = Image(12, 9, 4);
  interlaced.interlaced = true;
  interlaced.local_table = GreyPalette(4);
  Put(dir, "interlaced_local", GifWriter().Screen(12, 9).Image(interlaced).Trailer().Bytes());
  GifWriter anim;
  anim.Screen(8, 8, GreyPalette(4)).Loop(3);
  for (int i = 0; i < 3; ++i) {
    // The frames get delays 0, 5 and 10 and lie at (0,0), (2,1) and (4,2), so the last ends at
    // column 8 and row 6, still inside the 8x8 screen.
    anim.GraphicControl(static_cast<uint16_t>(5 * i));
    GifImage frame = Image(4, 4, 4);
    frame.left = static_cast<uint16_t>(2 * i);
    frame.top = static_cast<uint16_t>(i);
    anim.Image(frame);
  }
  Put(dir, "animation_loop", anim.Trailer().Bytes());
  for (int size = 2; size <= 8; ++size) {
    // Half the values the code size allows: size 2 uses 2 colours, size 8 uses 128. Pixels must
    // stay below 1 << size, where the clear and end codes begin.
    GifImage image = Image(10, 6, static_cast<uint16_t>(1 << (size - 1)));
    image.data.minimum_code_size = size;
    image.data.sub_block_sizes = {static_cast<uint8_t>(size == 3 ? 1 : 255)};
    Put(dir, "code_size_" + std::to_string(size),
        GifWriter().Screen(10, 6, GreyPalette(256)).Image(image).Trailer().Bytes());
  }
  GifImage full = Image(80, 80, 256);
  full.data.full_table = torv_test::FullTable::kKeepGoing;
  Put(dir, "full_table", GifWriter().Screen(80, 80, GreyPalette(256)).Image(full).Trailer().Bytes());
  GifImage no_end = Image(6, 6, 4);
  // With no end code, the count of 36 pixels has to show that the image is complete.
  no_end.data.end_code = false;
  no_end.data.sub_blocks_after_end = {"junk"};
  Put(dir, "no_end_code", GifWriter().Screen(6, 6, GreyPalette(4)).Comment({"hello"}).PlainText({"text"}).Image(no_end).Trailer().Bytes());
  Put(dir, "no_palette", GifWriter().Screen(4, 4).Image(Image(4, 4, 2)).Trailer().Bytes());
  Put(dir, "not_a_gif", "PNG and not a GIF");
  Put(dir, "off_screen", [] {
    GifImage image = Image(4, 4, 2);
    image.left = 900;
    image.top = 700;
    return GifWriter().Screen(640, 480, GreyPalette(2)).Image(image).Trailer().Bytes();
  }());
  Put(dir, "wide_clipped", GifWriter().Screen(2000, 4, GreyPalette(2)).Image(Image(2000, 4, 2)).Trailer().Bytes());
  const std::string truncated = GifWriter().Screen(16, 16, GreyPalette(16)).Image(Image(16, 16, 16)).Trailer().Bytes();
  // The trailer and the block terminator are 2 of the 20 bytes cut, so the other 18 come off the
  // compressed data.
  Put(dir, "truncated_in_data", truncated.substr(0, truncated.size() - 20));
  // The signature takes 6 bytes and the screen descriptor 7, which leaves 7 of the table's 48: two
  // colours and one byte of a third.
  Put(dir, "truncated_in_table", truncated.substr(0, 20));
  return 0;
}
