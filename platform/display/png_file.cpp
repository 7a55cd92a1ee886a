#include "platform/display/png_file.h"

#include <png.h>
#include <stdio.h>
#include <string.h>

#include <cerrno>

namespace platform {

namespace {

enum class ColourKind : uint8_t { kIndexed, kRgb };

// zlib's fastest levels (1-3) find the long runs of a screen as well as the slower ones do.
constexpr int kCompressionLevel = 3;

// libpng reports errors by longjmp back into Write; the message is kept for the caller.
void OnPngError(png_structp png, png_const_charp message) {
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  *error = message;
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// The encoding proper, with libpng's error return; false when libpng reported an error. Nothing
// here is changed between setjmp and a longjmp back to it.
bool Encode(png_structp png, png_infop info, FILE* file, uint32_t width, uint32_t height,
            ColourKind kind, const uint8_t* pixels, const png_color* colours,
            int colour_count) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_init_io(png, file);
  // The screens are at most 256 colours (a GIF's), with runs and repeats rather than gradients:
  // no row filter, and zlib's level 3, write a 640 x 480 screen two to three times faster than
  // libpng's defaults (adaptive filters, level 6) for files about half as large again.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, kCompressionLevel);
  png_set_IHDR(png, info, width, height, 8,
               kind == ColourKind::kIndexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (kind == ColourKind::kIndexed) png_set_PLTE(png, info, colours, colour_count);
  png_write_info(png, info);
  for (uint32_t y = 0; y < height; ++y) {
    png_write_row(png, pixels + size_t{y} * (kind == ColourKind::kIndexed ? 1 : 3) * width);
  }
  png_write_end(png, nullptr);
  return true;
}

std::string Write(const std::string& path, uint32_t width, uint32_t height, ColourKind kind,
                  const uint8_t* pixels, const uint8_t* palette_rgb, uint16_t palette_entries) {
  png_color colours[256] = {};
  const int colour_count = palette_entries > 256 ? 256 : palette_entries;
  for (int i = 0; i < colour_count; ++i) {
    colours[i] = png_color{palette_rgb[3 * i], palette_rgb[3 * i + 1], palette_rgb[3 * i + 2]};
  }
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) return "cannot create " + path + ": " + strerror(errno);
  std::string error;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, &OnPngError, &OnPngWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  if (png == nullptr || info == nullptr) {
    error = "out of memory";
  } else {
    ok = Encode(png, info, file, width, height, kind, pixels, colours, colour_count);
  }
  png_destroy_write_struct(&png, &info);
  if (fclose(file) != 0 && ok) {
    error = strerror(errno);
    ok = false;
  }
  if (ok) return std::string();
  remove(path.c_str());
  return "cannot write " + path + ": " + error;
}

}  // namespace

std::string WriteIndexedPng(const std::string& path, uint32_t width, uint32_t height,
                            const uint8_t* indices, const uint8_t* palette_rgb,
                            uint16_t palette_entries) {
  return Write(path, width, height, ColourKind::kIndexed, indices, palette_rgb, palette_entries);
}

std::string WriteRgbPng(const std::string& path, uint32_t width, uint32_t height,
                        const uint8_t* rgb) {
  return Write(path, width, height, ColourKind::kRgb, rgb, nullptr, 0);
}

}  // namespace platform
