// Test support for the show: small GIF files built field by field, the screens a show should leave
// in its snapshots, and the splash's text drawn by the renderer to lay over an expected screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/video_adapter.h"
#include "tests/support/snapshot_reader.h"

namespace torv_test {

// A GIF image: its place in the logical screen, its size, its palette indices row by row (at most
// 4 colours, 0-3), and its own colour table when local is not empty.
struct GifImage {
  uint16_t left = 0;
  uint16_t top = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  std::vector<uint8_t> pixels;
  std::vector<Rgb> local;
};

// The bytes of a GIF file's parts.
std::string GifHeader(uint16_t width, uint16_t height, const std::vector<Rgb>& global);
std::string GraphicControl(uint16_t delay_cs);
std::string LoopExtension(uint16_t count);
std::string ImageBlock(const GifImage& image);
inline constexpr char kTrailer[] = "\x3B";

// A still or an animation in one call: header, then for each image an optional graphic control
// (delay_cs >= 0) and the image, then the trailer.
std::string SimpleGif(uint16_t width, uint16_t height, const std::vector<Rgb>& global,
                      const std::vector<GifImage>& images, int delay_cs = -1);

// The screen of a mode of width x height after a mode set (all index 0), with image drawn at
// (x_offset + left, y_offset + top), cut at the mode's edges, and its colours loaded from 0.
void DrawImage(ExpectedScreen& screen, uint16_t x_offset, uint16_t y_offset, const GifImage& image,
               const std::vector<Rgb>& colours);

// The centring offset of a logical screen of size in a mode of mode_size.
uint16_t Centre(uint16_t mode_size, uint16_t size);

// What the exit splash leaves over screen: the box, its four lines and its four colours. The
// lines are drawn by the renderer in mode_number of adapter (the svga card unless given).
void DrawSplash(ExpectedScreen& screen, uint16_t mode_number,
                const platform::AdapterDescription& adapter = platform::SvgaAdapter());

// A 2 x 2 image of the four colours: 0 1 / 2 3.
GifImage FourColourTile(uint16_t left = 0, uint16_t top = 0);
// Four colours that the DAC keeps apart.
std::vector<Rgb> Colours(uint8_t seed);

}  // namespace torv_test
