// Test support for the show: small GIF files made with GifWriter, the screens a show should leave
// in its snapshots, and the splash's text drawn by the renderer to lay over an expected screen.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc/video_adapter.h"
#include "tests/support/expected_screen.h"
#include "tests/support/gif_writer.h"
#include "tests/support/harness.h"

namespace torv_test {

// One headless show of the binary with virtual time: the pictures' directory (the current
// directory), the snapshots' directory, and what the run gave. Keys go to standard input through
// a pipe, or a file; a card's TORV_* settings may be added.
struct Show {
  TempDir dir;
  TempDir shots;
  RunResult result;

  void Run(const std::vector<std::string>& args, const std::string& keys = "",
           bool keys_from_file = false,
           const std::vector<std::pair<std::string, std::string>>& card = {}) {
    RunOptions options;
    options.env = {
        {"TORV_DISPLAY", "none"}, {"TORV_CLOCK", "virtual"}, {"TORV_SNAPSHOT", shots.path()}};
    options.env.insert(options.env.end(), card.begin(), card.end());
    options.cwd = dir.path();
    options.stdin_bytes = keys;
    options.stdin_from_file = keys_from_file;
    result = RunTorv(args, options);
  }
  std::vector<std::string> Snapshots() const { return torv_test::SnapshotFiles(shots.path()); }
  std::string Describe() const {
    return "exit " + std::to_string(result.exit_code) + ", out " + Visible(result.out) + ", err " +
           Visible(result.err);
  }
};


// A still or an animation in one call: the logical screen with its global table, then for each
// image a graphic control extension (when delay_cs >= 0) and the image, then the trailer.
std::string SimpleGif(uint16_t width, uint16_t height, const std::vector<Rgb>& global,
                      const std::vector<GifImage>& images, int delay_cs = -1);

// The centring offset of a logical screen of size in a mode of mode_size.
uint16_t Centre(uint16_t mode_size, uint16_t size);

// image drawn as the show draws it in a logical screen centred at (x_offset, y_offset), cut at
// the mode's edges, after its colours were loaded from index 0.
void DrawImage(ExpectedScreen& screen, uint16_t x_offset, uint16_t y_offset, const GifImage& image,
               const std::vector<Rgb>& colours);

// What the exit splash leaves over screen: the box, its four lines and its four colours. The
// lines are drawn by the renderer in mode_number of adapter (the svga card unless given).
void DrawSplash(ExpectedScreen& screen, uint16_t mode_number,
                const platform::AdapterDescription& adapter = platform::SvgaAdapter());

// A 2 x 2 image of the four colours: 0 1 / 2 3, at (left, top) of the logical screen.
GifImage FourColourTile(uint16_t left = 0, uint16_t top = 0);
// Four colours, told apart by seed, that the DAC keeps apart.
std::vector<Rgb> Colours(uint8_t seed);

}  // namespace torv_test
