// The pictures of the terminal display, as bytes for the terminal: upper-half blocks in 24-bit
// colour (two square pixels a cell), and the full-resolution forms of terminals that speak a
// graphics protocol (the kitty protocol's RGB transfer, and sixel). Pure functions over a picture
// in memory, so that a test can read the bytes back; the display (display_terminal.cpp) writes
// them to the terminal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A picture as displays see it: width x height pixels, three bytes each (red, green, blue, 8 bits
// a channel), rows top to bottom without padding. The pixels belong to the caller.
struct RgbPicture {
  int width = 0;
  int height = 0;
  const uint8_t* rgb = nullptr;
};

// Where a picture of square pixels lands, scaled to fit an area of area_width x area_height
// square pixels (up or down) and centred in it. Empty pictures and areas give an empty place.
struct Placement {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};
Placement FitPicture(int picture_width, int picture_height, int area_width, int area_height);

// Appends "ESC[row;columnH": the cursor to row, column (counted from 1).
void AppendCursorMove(std::string* out, unsigned row, unsigned column);

// The largest whole factor (at least 1) by which the picture fits the area.
int WholeScaleToFit(int picture_width, int picture_height, int area_width, int area_height);

// The terminal as a grid of columns x rows cells, each showing two pixels one above the other:
// the upper one as the foreground of U+2580 (upper half block), the lower as its background.
// Cells are about twice as tall as wide, so these pixels are square. Remembers what it drew, so
// that a refresh rewrites only the cells that changed.
class HalfBlockScreen {
 public:
  // Sets the grid; every cell counts as unknown, so the next Render draws them all.
  void Resize(int columns, int rows);
  // Forgets what the terminal shows (it was cleared or written over).
  void Invalidate();
  // Colours as 24-bit SGR (the default), or as the nearest of the 240 fixed colours of the
  // 256-colour palette (the 6 x 6 x 6 cube and the grey ramp); every cell counts as unknown.
  void SetPalette256(bool palette256);
  // Appends to out the bytes that bring the terminal from what was last drawn to picture, scaled
  // to fit the grid and centred on black. Uses absolute cursor moves and SGR colours; leaves the
  // colours set (the caller resets them when it leaves the picture).
  void Render(const RgbPicture& picture, std::string* out);

  int columns() const { return columns_; }
  int rows() const { return rows_; }

 private:
  int columns_ = 0;
  int rows_ = 0;
  bool palette256_ = false;
  // Per cell: the upper pixel's colour in the low 32 bits, the lower one's in the high 32 bits;
  // kUnknown for a cell whose look is not known.
  std::vector<uint64_t> drawn_;
  // The picture scaled to the grid's pixels, two a cell; kept from call to call.
  std::vector<uint8_t> raster_;
};

// The colour of the 256-colour palette nearest to rgb (0xRRGGBB), among its 6 x 6 x 6 cube
// (16-231) and its grey ramp (232-255): the first 16 are the terminal's own theme.
uint8_t NearestPaletteColour(uint32_t rgb);
// That palette entry's colour (for 16-255), as 0xRRGGBB.
uint32_t PaletteColour(uint8_t index);

// Whether a terminal takes 24-bit colours, from its TERM and COLORTERM variables (null when unset):
// every terminal but a multiplexer (a TERM of screen or tmux, as InsideMultiplexer reads it) is
// taken to, and a multiplexer when COLORTERM says truecolor or 24bit. A multiplexer reads and stores every cell; 256 colours make a
// photograph's cells repeat, and the bytes fewer.
bool TakesTrueColour(const char* term, const char* colorterm);

// The picture scaled into a raster of width x height pixels (place within it, the rest black),
// each target pixel the average of the source pixels it covers. out gets width * height * 3 bytes.
void ScalePicture(const RgbPicture& picture, int width, int height, const Placement& place,
                  std::vector<uint8_t>* out);

// The kitty graphics protocol: a query (image id 31, one RGB pixel) followed by a primary device
// attributes request, so that a terminal that does not know the protocol still answers something.
inline constexpr const char kGraphicsQuery[] =
    "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c";

// Whether the terminal is a multiplexer (tmux or screen) that shows what it does not understand
// instead of answering it (the query's text becomes the pane's title): TERM one of theirs
// ("tmux", "screen" and their variants such as "tmux-256color" and "screen.xterm-256color"), or
// TMUX set and not empty. There the query is not sent. Null pointers are unset variables.
bool InsideMultiplexer(const char* term, const char* tmux);

// What a terminal's answer to kGraphicsQuery says it can show.
enum class GraphicsSupport : uint8_t { kHalfBlocks, kSixel, kKitty };
struct QueryAnswer {
  bool complete = false;  // the device attributes reply has arrived: nothing more to wait for
  GraphicsSupport support = GraphicsSupport::kHalfBlocks;
};
// Reads the bytes the terminal sent back so far (other bytes in between are skipped).
QueryAnswer ParseQueryAnswer(const std::string& bytes);

// Appends the kitty commands that replace the picture (image id 1) and place it at the cell of
// column, row (counted from 1) over columns x rows cells, or at its own size in pixels when
// columns or rows is 0. The pixels go as RGB in base64, in
// chunks of at most 4096 bytes, and the terminal is asked not to answer.
void KittyPicture(const RgbPicture& picture, int column, int row, int columns, int rows,
                  std::string* out);

// Appends a sixel image of picture at its own size: a DCS with square pixels, a palette of at most
// 256 registers (the picture's own colours when it has no more, otherwise a 6 x 6 x 6 cube) and
// run-length coded bands of six rows.
void SixelPicture(const RgbPicture& picture, std::string* out);

}  // namespace platform
