/*
 * Builds small GIF files and the screens a show of them should leave. DrawImage and DrawSplash
 * change an ExpectedScreen in place, in the order the show would draw. The splash's text comes
 * from the real renderer, run on a second emulated PC and read back from its snapshot.
 */
#include "tests/support/show_fixtures.h"

#include <algorithm>
#include <stdexcept>

#include "graphics/font_renderer.h"
#include "graphics/fonts/fonts.h"
#include "graphics/graphics.h"
#include "graphics/scanline_writer.h"
#include "graphics/vesa_modes.h"
#include "platform/pc/bios_timer.h"
#include "tests/support/harness.h"
#include "viewer/splash.h"

namespace torv_test {

std::string SimpleGif(uint16_t width, uint16_t height, const std::vector<Rgb>& global,
                      const std::vector<GifImage>& images, int delay_cs) {
  GifWriter gif;
  gif.Screen(width, height, global);
  for (const GifImage& image : images) {
    // A graphic control applies to the image after it, so it is written first. A delay of 0 still
    // writes one.
    if (delay_cs >= 0) gif.GraphicControl(static_cast<uint16_t>(delay_cs));
    gif.Image(image);
  }
  return gif.Trailer().Bytes();
}

uint16_t Centre(uint16_t mode_size, uint16_t size) {
  // 320 in 640 gives 160, and an odd difference rounds down: 5 in 10 gives 2. A larger screen
  // starts at 0, since the unsigned difference would wrap.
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
  // One pixel smaller on each side, which leaves a frame one pixel wide.
  screen.Fill(cx - 143, cy - 39, 286, 78, 0);  // interior
  // Screens hold indices, so pixels already drawn with 0 to 3 change colour as well.
  screen.Load(0, {{0, 0, 0}, {128, 128, 255}, {255, 128, 128}, {128, 255, 128}});

  // The lines as the renderer draws them, on a screen of index 255 so that every pixel it
  // writes shows.
  TempDir shots;
  TestPcOptions options;
  options.snapshot_directory = shots.path();
  options.adapter = adapter;
  // The snapshot path is absolute, so it still holds after TestPc changes the working directory.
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
  PngImage text;
  std::string error;
  if (!ReadPng(files[0], &text, &error)) throw std::runtime_error(error);
  // Pixels still at 255 were not touched by the renderer and keep what screen had. Positions match
  // one to one only when mode_number has the width of screen.
  for (size_t i = 0; i < text.pixels.size() && i < screen.indices.size(); ++i) {
    if (text.pixels[i] != 255) screen.indices[i] = text.pixels[i];
  }
}

GifImage FourColourTile(uint16_t left, uint16_t top) {
  GifImage tile;
  tile.left = left;
  tile.top = top;
  tile.width = 2;
  tile.height = 2;
  tile.pixels = {0, 1, 2, 3};
  return tile;
}

std::vector<Rgb> Colours(uint8_t seed) {
  // The DAC drops the low two bits, so seeds are spaced by 4: 1 gives 4, 2 gives 8. Seeds 0 to 63
  // differ; 64 wraps to 0.
  const auto s = static_cast<uint8_t>(seed * 4);
  return {Rgb{s, 0x10, 0x20}, Rgb{0xFC, s, 0x40}, Rgb{0x44, 0x88, s}, Rgb{0x80, 0xC0, 0xFC}};
}

}  // namespace torv_test
