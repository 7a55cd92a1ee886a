#include "platform/display/png_file.h"

#include <png.h>
#include <setjmp.h>
#include <stdio.h>
#include <string.h>

#include <cerrno>

#include "platform/display/shared_library.h"

namespace platform {

namespace {

// libpng's functions, taken from the library when the first PNG file is written: a run without
// snapshots does not load libpng and zlib (headers of the build's libpng, the same soname).
constexpr char kPngLibrary[] = "libpng16.so.16";

struct PngFunctions {
  decltype(&png_create_write_struct) create_write_struct = nullptr;
  decltype(&png_create_info_struct) create_info_struct = nullptr;
  decltype(&png_destroy_write_struct) destroy_write_struct = nullptr;
  decltype(&png_get_error_ptr) get_error_ptr = nullptr;
  decltype(&png_longjmp) longjmp = nullptr;
  decltype(&png_set_longjmp_fn) set_longjmp_fn = nullptr;
  decltype(&png_init_io) init_io = nullptr;
  decltype(&png_set_filter) set_filter = nullptr;
  decltype(&png_set_compression_level) set_compression_level = nullptr;
  decltype(&png_set_IHDR) set_IHDR = nullptr;
  decltype(&png_set_PLTE) set_PLTE = nullptr;
  decltype(&png_write_info) write_info = nullptr;
  decltype(&png_write_row) write_row = nullptr;
  decltype(&png_write_end) write_end = nullptr;
};

// The functions, loaded once; null with *error set when libpng cannot be had.
const PngFunctions* LoadPng(std::string* error) {
  static PngFunctions png;
  static bool loaded = false;
  static std::string load_error;
  if (!loaded) {
    loaded = true;
    void* library = OpenSharedLibrary(kPngLibrary, &load_error);
    const auto take = [&](const char* name, auto* function) {
      return TakeFunction(library, kPngLibrary, name, function, &load_error);
    };
    const bool ok =
        library != nullptr && take("png_create_write_struct", &png.create_write_struct) &&
        take("png_create_info_struct", &png.create_info_struct) &&
        take("png_destroy_write_struct", &png.destroy_write_struct) &&
        take("png_get_error_ptr", &png.get_error_ptr) && take("png_longjmp", &png.longjmp) &&
        take("png_set_longjmp_fn", &png.set_longjmp_fn) && take("png_init_io", &png.init_io) &&
        take("png_set_filter", &png.set_filter) &&
        take("png_set_compression_level", &png.set_compression_level) &&
        take("png_set_IHDR", &png.set_IHDR) && take("png_set_PLTE", &png.set_PLTE) &&
        take("png_write_info", &png.write_info) && take("png_write_row", &png.write_row) &&
        take("png_write_end", &png.write_end);
    if (!ok) png.create_write_struct = nullptr;
  }
  if (png.create_write_struct == nullptr) {
    *error = load_error;
    return nullptr;
  }
  return &png;
}

// The loaded functions, for libpng's callbacks (set before any PNG is begun).
const PngFunctions* g_png = nullptr;

enum class ColourKind : uint8_t { kIndexed, kRgb };

// zlib's fastest levels (1-3) find the long runs of a screen as well as the slower ones do.
constexpr int kCompressionLevel = 3;

// libpng reports errors by longjmp back into Write; the message is kept for the caller.
void OnPngError(png_structp png, png_const_charp message) {
  auto* error = static_cast<std::string*>(g_png->get_error_ptr(png));
  *error = message;
  g_png->longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// The encoding proper, with libpng's error return; false when libpng reported an error. Nothing
// here is changed between setjmp and a longjmp back to it.
bool Encode(const PngFunctions& lib, png_structp png, png_infop info, FILE* file, uint32_t width,
            uint32_t height, ColourKind kind, const uint8_t* pixels, const png_color* colours,
            int colour_count) {
  // png_jmpbuf, through the loaded library.
  if (setjmp(*lib.set_longjmp_fn(png, longjmp, sizeof(jmp_buf))) != 0) return false;
  lib.init_io(png, file);
  // The screens are at most 256 colours (a GIF's), with runs and repeats rather than gradients:
  // no row filter, and zlib's level 3, write a 640 x 480 screen two to three times faster than
  // libpng's defaults (adaptive filters, level 6) for files about half as large again.
  lib.set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  lib.set_compression_level(png, kCompressionLevel);
  lib.set_IHDR(png, info, width, height, 8,
               kind == ColourKind::kIndexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (kind == ColourKind::kIndexed) lib.set_PLTE(png, info, colours, colour_count);
  lib.write_info(png, info);
  for (uint32_t y = 0; y < height; ++y) {
    lib.write_row(png, pixels + size_t{y} * (kind == ColourKind::kIndexed ? 1 : 3) * width);
  }
  lib.write_end(png, nullptr);
  return true;
}

std::string Write(const std::string& path, uint32_t width, uint32_t height, ColourKind kind,
                  const uint8_t* pixels, const uint8_t* palette_rgb, uint16_t palette_entries) {
  png_color colours[256] = {};
  const int colour_count = palette_entries > 256 ? 256 : palette_entries;
  for (int i = 0; i < colour_count; ++i) {
    colours[i] = png_color{palette_rgb[3 * i], palette_rgb[3 * i + 1], palette_rgb[3 * i + 2]};
  }
  std::string error;
  const PngFunctions* lib = LoadPng(&error);
  if (lib == nullptr) return "cannot write " + path + ": " + error;
  g_png = lib;
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) return "cannot create " + path + ": " + strerror(errno);
  png_structp png =
      lib->create_write_struct(PNG_LIBPNG_VER_STRING, &error, &OnPngError, &OnPngWarning);
  png_infop info = png != nullptr ? lib->create_info_struct(png) : nullptr;
  bool ok = false;
  if (png == nullptr || info == nullptr) {
    error = "out of memory";
  } else {
    ok = Encode(*lib, png, info, file, width, height, kind, pixels, colours, colour_count);
  }
  lib->destroy_write_struct(&png, &info);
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
