#include "tests/support/show_fixtures.h"

#include <algorithm>
#include <stdexcept>

#include "graphics/font_renderer.h"
#include "graphics/fonts/fonts.h"
#include "graphics/graphics.h"
#include "graphics/scanline_writer.h"
#include "graphics/vesa_modes.h"
#include "platform/bios_timer.h"
#include "tests/support/harness.h"
#include "viewer/splash.h"

namespace torv_test {

namespace {

std::string Word(uint16_t value) {
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

// The packed field's size bits n for a table of 2^(n+1) entries holding count colours.
uint8_t TableBits(size_t count) {
  uint8_t n = 0;
  while ((size_t{2} << n) < count) ++n;
  return n;
}

std::string Table(const std::vector<Rgb>& colours) {
  std::string bytes;
  const size_t entries = size_t{2} << TableBits(colours.size());
  for (size_t i = 0; i < entries; ++i) {
    const Rgb c = i < colours.size() ? colours[i] : Rgb{};
    bytes += {static_cast<char>(c[0]), static_cast<char>(c[1]), static_cast<char>(c[2])};
  }
  return bytes;
}

// Image data of minimum code size 2 that never compresses: a clear code (4) before every pair of
// pixels keeps the codes 3 bits wide (the second code after a clear makes entry 6 only, and the
// width grows at entry 7), and the end code (5) closes it. Codes are packed least significant
// bit first and cut into sub-blocks of at most 255 bytes, then the terminator.
std::string LiteralImageData(const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> codes;
  for (size_t i = 0; i < pixels.size(); ++i) {
    if (i % 2 == 0) codes.push_back(4);
    if (pixels[i] > 3) throw std::invalid_argument("pixel index above 3");
    codes.push_back(pixels[i]);
  }
  codes.push_back(5);
  std::string packed;
  uint32_t bits = 0;
  int held = 0;
  for (uint8_t code : codes) {
    bits |= uint32_t{code} << held;
    held += 3;
    while (held >= 8) {
      packed += static_cast<char>(bits & 0xFF);
      bits >>= 8;
      held -= 8;
    }
  }
  if (held > 0) packed += static_cast<char>(bits & 0xFF);
  std::string data(1, '\x02');  // minimum code size 2
  for (size_t at = 0; at < packed.size(); at += 255) {
    const size_t n = std::min<size_t>(255, packed.size() - at);
    data += static_cast<char>(n);  // sub-block size
    data += packed.substr(at, n);
  }
  data += '\0';  // terminator
  return data;
}

}  // namespace

std::string GifHeader(uint16_t width, uint16_t height, const std::vector<Rgb>& global) {
  std::string bytes = "GIF89a";  // signature and version
  bytes += Word(width);           // logical screen width
  bytes += Word(height);          // logical screen height
  // Packed: bit 7 global table, bits 4-6 colour resolution (8 bits), bits 0-2 table size.
  bytes += static_cast<char>(global.empty() ? 0x70 : 0xF0 | TableBits(global.size()));
  bytes += '\0';  // background colour index
  bytes += '\0';  // pixel aspect ratio
  if (!global.empty()) bytes += Table(global);
  return bytes;
}

std::string GraphicControl(uint16_t delay_cs) {
  std::string bytes = "\x21\xF9";  // extension, graphic control label
  bytes += '\x04';                 // sub-block of 4 bytes
  bytes += '\0';                   // packed: no disposal, no transparency
  bytes += Word(delay_cs);         // delay in hundredths of a second
  bytes += '\0';                   // transparent colour index
  bytes += '\0';                   // terminator
  return bytes;
}

std::string LoopExtension(uint16_t count) {
  std::string bytes = "\x21\xFF";  // extension, application label
  bytes += '\x0B';                 // sub-block of 11 bytes: the application's name and code
  bytes += "LOOPLOOP1.0";
  bytes += '\x03';                 // sub-block of 3 bytes
  bytes += '\x01';                 // 1: a loop count follows
  bytes += Word(count);            // plays; 0 for the default
  bytes += '\0';                   // terminator
  return bytes;
}

std::string ImageBlock(const GifImage& image) {
  std::string bytes = "\x2C";  // image descriptor
  bytes += Word(image.left);
  bytes += Word(image.top);
  bytes += Word(image.width);
  bytes += Word(image.height);
  // Packed: bit 7 local table, bits 0-2 its size; never interlaced here.
  bytes += static_cast<char>(image.local.empty() ? 0x00 : 0x80 | TableBits(image.local.size()));
  if (!image.local.empty()) bytes += Table(image.local);
  bytes += LiteralImageData(image.pixels);
  return bytes;
}

std::string SimpleGif(uint16_t width, uint16_t height, const std::vector<Rgb>& global,
                      const std::vector<GifImage>& images, int delay_cs) {
  std::string bytes = GifHeader(width, height, global);
  for (const GifImage& image : images) {
    if (delay_cs >= 0) bytes += GraphicControl(static_cast<uint16_t>(delay_cs));
    bytes += ImageBlock(image);
  }
  return bytes + kTrailer;
}

uint16_t Centre(uint16_t mode_size, uint16_t size) {
  return size >= mode_size ? 0 : static_cast<uint16_t>((mode_size - size) / 2);
}

void DrawImage(ExpectedScreen& screen, uint16_t x_offset, uint16_t y_offset, const GifImage& image,
               const std::vector<Rgb>& colours) {
  screen.Load(0, colours);
  screen.Put(x_offset + image.left, y_offset + image.top, image.width, image.height, image.pixels);
}

void DrawSplash(ExpectedScreen& screen, uint16_t mode_number,
                const platform::AdapterDescription& adapter) {
  const int cx = screen.width / 2;
  const int cy = screen.height / 2;
  screen.Fill(cx - 144, cy - 40, 288, 80, 1);  // frame
  screen.Fill(cx - 143, cy - 39, 286, 78, 0);  // interior
  screen.Load(0, {{0, 0, 0}, {128, 128, 255}, {255, 128, 128}, {128, 255, 128}});

  // The lines as the renderer draws them, on a screen of index 255 so that every pixel it
  // writes shows.
  TempDir shots;
  TestPcOptions options;
  options.snapshot_directory = shots.path();
  options.adapter = adapter;
  TestPc t(options);
  graphics::Graphics g(*t.rt);
  graphics::SetVideoMode(g, mode_number);
  for (uint16_t y = 0; y < screen.height; ++y) graphics::FillPixelRow(g, 0, y, 255, screen.width);
  graphics::SetFont(g, graphics::kLargeFont);
  uint16_t x = 0;
  graphics::DrawText(g, viewer::kSplashLine1.text(), &x, static_cast<uint16_t>(cy - 38), 3, 0,
                     2048);
  x = 0;
  graphics::DrawText(g, viewer::kSplashLine2.text(), &x, static_cast<uint16_t>(cy - 19), 3, 0,
                     2048);
  x = 0;
  graphics::DrawText(g, viewer::kSplashLine3.text(), &x, static_cast<uint16_t>(cy), 1, 0, 2048);
  x = 0;
  graphics::DrawText(g, viewer::kSplashLine4.text(), &x, static_cast<uint16_t>(cy + 19), 2, 0,
                     2048);
  platform::ReadTickCount(*t.pc);  // a wait: the snapshot is written
  const std::vector<std::string> files = SnapshotFiles(shots.path());
  if (files.size() != 1) throw std::runtime_error("no snapshot of the splash's text");
  const Snapshot text = ReadSnapshot(files[0]);
  if (!text.error.empty()) throw std::runtime_error(text.error);
  for (uint32_t i = 0; i < text.indices.size() && i < screen.indices.size(); ++i) {
    if (text.indices[i] != 255) screen.indices[i] = text.indices[i];
  }
}

GifImage FourColourTile(uint16_t left, uint16_t top) {
  return GifImage{left, top, 2, 2, {0, 1, 2, 3}, {}};
}

std::vector<Rgb> Colours(uint8_t seed) {
  return {Rgb{static_cast<uint8_t>(seed), 0x10, 0x20}, Rgb{0xFC, static_cast<uint8_t>(seed), 0x40},
          Rgb{0x44, 0x88, static_cast<uint8_t>(seed)}, Rgb{0x80, 0xC0, 0xFC}};
}

}  // namespace torv_test
