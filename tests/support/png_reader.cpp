/*
 * Decodes an 8-bit PNG row by row, keeping palette indices or colour triplets as stored. ReadPng
 * owns the file and the libpng structures and releases them once Decode returns, whether or not it
 * succeeded. The caller's error string travels as libpng's error pointer, so OnError can fill it
 * before control jumps back into Decode.
 */
#include "tests/support/png_reader.h"

#include <png.h>
#include <stdio.h>

namespace torv_test {

namespace {

void OnError(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// libpng's part, with nothing changed between setjmp and a longjmp back to it.
bool Decode(png_structp png, png_infop info, FILE* file, PngImage* image) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_init_io(png, file);
  png_read_info(png, info);
  image->width = png_get_image_width(png, info);
  image->height = png_get_image_height(png, info);
  const int type = png_get_color_type(png, info);
  if (png_get_bit_depth(png, info) != 8 ||
      (type != PNG_COLOR_TYPE_PALETTE && type != PNG_COLOR_TYPE_RGB)) {
    // Ends in OnError like libpng's own failures, so nothing below runs for other formats.
    png_error(png, "not an 8-bit indexed or RGB picture");
  }
  image->indexed = type == PNG_COLOR_TYPE_PALETTE;
  if (image->indexed) {
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    for (int i = 0; i < count; ++i) {
      // Entry i starts at byte 3 * i: index 2 has its red, green and blue at 6, 7 and 8.
      image->palette.insert(image->palette.end(), {colours[i].red, colours[i].green, colours[i].blue});
    }
  }
  // One byte a pixel when indexed, three when RGB: an RGB row 10 pixels wide takes 30 bytes, so
  // row 2 starts at 60.
  const size_t row_bytes = png_get_rowbytes(png, info);
  image->pixels.resize(row_bytes * image->height);
  for (uint32_t y = 0; y < image->height; ++y) png_read_row(png, &image->pixels[y * row_bytes], nullptr);
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

bool ReadPng(const std::string& path, PngImage* image, std::string* error) {
  *image = PngImage{};
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *error = "cannot open " + path;
    return false;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, error, &OnError, &OnWarning);
  png_infop info = png_create_info_struct(png);
  const bool ok = Decode(png, info, file, image);
  png_destroy_read_struct(&png, &info, nullptr);
  fclose(file);
  return ok;
}

}  // namespace torv_test
