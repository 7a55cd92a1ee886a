// font_sheet: renders every glyph of both fonts into one PNG for people to judge them.
//
//   font_sheet docs/fonts.png [large|small [SCALE]]
//
// (one font alone, at another scale, for a closer look).
// For each font: a title and a sample line in the font itself, then a grid of its 97 glyphs in
// code order (32-126, then 16 and 251), each cell labelled with its code. Within a cell the
// glyph's advance (its width by the line height) is shaded, and a tick on the left marks the
// baseline, so spacing and alignment show. Glyphs are read from the font format, as the renderer
// reads them; the picture is scaled up three times unless told otherwise.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/fonts/font_format.h"
#include "graphics/fonts/fonts.h"

namespace {

using graphics::fonts::FindGlyph;
using graphics::fonts::Glyph;
using graphics::fonts::GlyphPixel;
using graphics::fonts::LineHeight;

int scale = 3;
constexpr int kColumns = 16;
constexpr int kCellWidth = 27;  // widest glyph (16), and room for a three-digit label
constexpr int kMargin = 8;

enum Colour : uint8_t { kPaper, kInk, kAdvance, kLabel, kBaseline, kColours };
constexpr uint8_t kPalette[kColours][3] = {
    {255, 255, 255}, {0, 0, 0}, {222, 226, 240}, {120, 120, 120}, {220, 60, 60}};

struct Canvas {
  int width, height;
  std::vector<uint8_t> pixels;
  Canvas(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, kPaper) {}
  void Set(int x, int y, uint8_t colour) {
    if (x >= 0 && y >= 0 && x < width && y < height) pixels[static_cast<size_t>(y) * width + x] = colour;
  }
  void Fill(int x, int y, int w, int h, uint8_t colour) {
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) Set(x + i, y + j, colour);
  }
};

// Draws code's glyph with its top scan line at y; returns its width (0 without a glyph).
int DrawGlyph(Canvas& canvas, const uint8_t* font, uint8_t code, int x, int y, uint8_t colour) {
  const Glyph glyph = FindGlyph(font, code);
  for (uint16_t row = 0; row < glyph.rows; ++row)
    for (uint16_t column = 0; column < glyph.width; ++column)
      if (GlyphPixel(glyph, column, row)) canvas.Set(x + column, y + glyph.top + row, colour);
  return glyph.width;
}

int DrawString(Canvas& canvas, const uint8_t* font, const std::string& text, int x, int y,
               uint8_t colour) {
  for (unsigned char c : text) x += DrawGlyph(canvas, font, c, x, y, colour);
  return x;
}

std::vector<uint8_t> Codes() {
  std::vector<uint8_t> codes;
  for (int code = 32; code <= 126; ++code) codes.push_back(static_cast<uint8_t>(code));
  codes.push_back(16);
  codes.push_back(251);
  return codes;
}

struct Section {
  const char* title;
  const uint8_t* font;
  int baseline;  // the first scan line below the capitals
};

int SectionHeight(const Section& s, const uint8_t* label_font, int rows) {
  const int line = LineHeight(s.font);
  return 4 * line + 4 + rows * (line + LineHeight(label_font) + 4) + kMargin;
}

bool WritePng(const Canvas& canvas, const char* path) {
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, canvas.width * scale, canvas.height * scale, 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[kColours];
  for (int i = 0; i < kColours; ++i) palette[i] = {kPalette[i][0], kPalette[i][1], kPalette[i][2]};
  png_set_PLTE(png, info, palette, kColours);
  png_write_info(png, info);
  std::vector<uint8_t> row(static_cast<size_t>(canvas.width) * scale);
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x)
      for (int k = 0; k < scale; ++k)
        row[static_cast<size_t>(x) * scale + k] = canvas.pixels[static_cast<size_t>(y) * canvas.width + x];
    for (int k = 0; k < scale; ++k) png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string only = argc >= 3 ? argv[2] : "";
  if (argc < 2 || argc > 4 || (argc >= 3 && only != "large" && only != "small")) {
    std::fprintf(stderr, "usage: font_sheet OUTPUT.png [large|small [SCALE]]\n");
    return 2;
  }
  if (argc == 4) scale = std::atoi(argv[3]);
  if (scale < 1 || scale > 8) {
    std::fprintf(stderr, "font_sheet: SCALE is 1 to 8\n");
    return 2;
  }
  const std::vector<uint8_t> codes = Codes();
  const int rows = static_cast<int>((codes.size() + kColumns - 1) / kColumns);
  const uint8_t* label_font = graphics::kSmallFont;
  std::vector<Section> sections;
  if (only != "small") sections.push_back({"Larger font: line height 20", graphics::kLargeFont, 15});
  if (only != "large") sections.push_back({"Smaller font: line height 18", graphics::kSmallFont, 13});
  const std::string samples[] = {
      "The quick brown fox jumps over the lazy dog.",
      "JACKDAWS LOVE MY BIG SPHINX OF QUARTZ!",
      "0123456789 (Q&A?) 50% $7 #1 [x] {y} <z> a=b+c",
  };

  int height = kMargin;
  for (const Section& s : sections) height += SectionHeight(s, label_font, rows);
  Canvas canvas(2 * kMargin + kColumns * kCellWidth, height);

  int y = kMargin;
  for (const Section& s : sections) {
    const int line = LineHeight(s.font);
    DrawString(canvas, s.font, s.title, kMargin, y, kInk);
    y += line;
    for (const std::string& sample : samples) {
      DrawString(canvas, s.font, sample, kMargin, y, kInk);
      y += line;
    }
    y += 4;
    for (size_t i = 0; i < codes.size(); ++i) {
      const int cx = kMargin + static_cast<int>(i % kColumns) * kCellWidth + 3;
      const int cy = y + static_cast<int>(i / kColumns) * (line + LineHeight(label_font) + 4);
      const Glyph glyph = FindGlyph(s.font, codes[i]);
      canvas.Fill(cx, cy, glyph.width, line, kAdvance);
      canvas.Fill(cx - 2, cy + s.baseline, 1, 1, kBaseline);
      DrawGlyph(canvas, s.font, codes[i], cx, cy, kInk);
      DrawString(canvas, label_font, std::to_string(codes[i]), cx, cy + line, kLabel);
    }
    y += rows * (line + LineHeight(label_font) + 4) + kMargin;
  }
  if (!WritePng(canvas, argv[1])) {
    std::fprintf(stderr, "font_sheet: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
