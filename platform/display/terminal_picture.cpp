/*
 * Turns an RGB picture in memory into escape sequences appended to a caller's string, in one of
 * three forms, and reads the reply that tells which form a terminal can show. The half-block path
 * fits the picture to the cell grid, averages it into a raster, snaps colours to the palette if
 * asked, and emits just the cells that differ from the last ones drawn. The kitty and sixel paths
 * send the picture's own pixels and keep nothing between calls. HalfBlockScreen holds state:
 * Resize must come before Render, and Invalidate must follow anything else that writes over the
 * picture.
 */
#include "platform/display/terminal_picture.h"

#include <algorithm>
#include <cstdlib>
#include <array>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace platform {

namespace {

// Cannot collide with a real value: a colour uses 24 bits, and even a cell of white over white is
// 0x00FFFFFF00FFFFFF.
constexpr uint64_t kUnknown = ~uint64_t{0};

// The largest 32-bit value has ten digits, so twelve bytes hold it with its terminating zero and n
// is the full length.
void AppendNumber(std::string* out, unsigned value) {
  char digits[12];
  const int n = std::snprintf(digits, sizeof digits, "%u", value);
  out->append(digits, static_cast<size_t>(n));
}

// index counts pixels, not bytes, and is not checked: it must stay below raster.size() / 3.
uint32_t PixelAt(const std::vector<uint8_t>& raster, size_t index) {
  const uint8_t* p = raster.data() + index * 3;
  return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
}

// "ESC[48;2;r;g;bm" (background), "ESC[38;2;r;g;bm" (foreground), or both in one sequence
// ("ESC[48;2;r;g;b;38;2;r;g;bm"): a terminal multiplexer reads every byte, and a photograph
// changes both colours at nearly every cell.
void AppendColours(std::string* out, const uint32_t* background, const uint32_t* foreground,
                   bool palette256) {
  // A null pointer leaves that colour as it is. At least one must be set, since an empty "ESC[m"
  // would reset all attributes; Render checks this before calling. The loop tells background from
  // foreground by the pointer, not by the colour, so equal colours still work.
  out->append("\x1b[");
  for (const uint32_t* rgb : {background, foreground}) {
    if (rgb == nullptr) continue;
    // Right after the opening bracket no separator is due; the second colour finds a digit there
    // and gets one.
    if (out->back() != '[') out->push_back(';');
    if (palette256) {
      // "48;5;n" / "38;5;n": the colour was made one of the palette's.
      out->append(rgb == background ? "48;5;" : "38;5;");
      // Looking up a colour that is already a palette entry finds the same colour again: 0x080808
      // gives 232, whose colour is 0x080808. What is sent therefore matches what Render stored for
      // the cell.
      AppendNumber(out, NearestPaletteColour(*rgb));
      continue;
    }
    out->append(rgb == background ? "48;2;" : "38;2;");
    AppendNumber(out, *rgb >> 16 & 0xFF);
    out->push_back(';');
    AppendNumber(out, *rgb >> 8 & 0xFF);
    out->push_back(';');
    AppendNumber(out, *rgb & 0xFF);
  }
  out->push_back('m');
}

}  // namespace

void AppendCursorMove(std::string* out, unsigned row, unsigned column) {
  out->append("\x1b[");
  AppendNumber(out, row);
  out->push_back(';');
  AppendNumber(out, column);
  out->push_back('H');
}

Placement FitPicture(int picture_width, int picture_height, int area_width, int area_height) {
  Placement place;
  if (picture_width <= 0 || picture_height <= 0 || area_width <= 0 || area_height <= 0) {
    return place;
  }
  // Compare the two ratios without division: the picture is relatively wider than the area when
  // picture_width / picture_height > area_width / area_height.
  const int64_t wide = int64_t{picture_width} * area_height;
  // The products are 64-bit so that large sizes do not overflow. For 640 x 480 in 80 x 48, wide is
  // 30720 and tall 38400, so the height is the limit: the place is 64 x 48 at x = 8.
  const int64_t tall = int64_t{area_width} * picture_height;
  if (wide >= tall) {
    place.width = area_width;
    // Half the divisor is added before dividing, which rounds to the nearest pixel instead of
    // down.
    place.height = static_cast<int>((int64_t{picture_height} * area_width + picture_width / 2) /
                                    picture_width);
  } else {
    place.height = area_height;
    place.width = static_cast<int>((int64_t{picture_width} * area_height + picture_height / 2) /
                                   picture_height);
  }
  // A very flat or thin picture can round to nothing: 1000 x 1 in 80 x 50 gives height 0, which
  // becomes 1 here.
  place.width = std::clamp(place.width, 1, area_width);
  place.height = std::clamp(place.height, 1, area_height);
  // When the space left over is odd, the spare pixel falls to the right or the bottom.
  place.x = (area_width - place.width) / 2;
  place.y = (area_height - place.height) / 2;
  return place;
}

int WholeScaleToFit(int picture_width, int picture_height, int area_width, int area_height) {
  if (picture_width <= 0 || picture_height <= 0) return 1;
  // The tighter direction decides: 320 x 200 in 1000 x 500 allows 3 across but 2 down, so 2. A
  // picture larger than the area also gives 1, so the result alone does not prove that it fits.
  return std::max(1, std::min(area_width / picture_width, area_height / picture_height));
}

void ScalePicture(const RgbPicture& picture, int width, int height, const Placement& place,
                  std::vector<uint8_t>* out) {
  // Zeroing everything first makes the borders black and wipes the previous picture from a reused
  // buffer. The place must lie inside width x height, as one from FitPicture for the same area
  // does; the writes below are not checked.
  out->assign(static_cast<size_t>(width) * height * 3, 0);
  if (picture.width <= 0 || picture.height <= 0 || place.width <= 0 || place.height <= 0) return;
  for (int ty = 0; ty < place.height; ++ty) {
    // The source rows this target row covers: at least one, so enlarging repeats pixels.
    const int y0 = static_cast<int>(int64_t{ty} * picture.height / place.height);
    const int y1 = std::max(y0 + 1, static_cast<int>(int64_t{ty + 1} * picture.height / place.height));
    uint8_t* row = out->data() + (static_cast<size_t>(place.y + ty) * width + place.x) * 3;
    for (int tx = 0; tx < place.width; ++tx) {
      const int x0 = static_cast<int>(int64_t{tx} * picture.width / place.width);
      const int x1 = std::max(x0 + 1, static_cast<int>(int64_t{tx + 1} * picture.width / place.width));
      // 32 bits are enough for about sixteen million source pixels of value 255 behind one target
      // pixel.
      uint32_t sum[3] = {0, 0, 0};
      for (int y = y0; y < y1; ++y) {
        const uint8_t* p = picture.rgb + (static_cast<size_t>(y) * picture.width + x0) * 3;
        for (int x = x0; x < x1; ++x, p += 3) {
          sum[0] += p[0];
          sum[1] += p[1];
          sum[2] += p[2];
        }
      }
      const uint32_t count = static_cast<uint32_t>((y1 - y0) * (x1 - x0));
      // Adding half the count rounds the average to nearest: 10 and 13 sum to 23 and give 12.
      for (int c = 0; c < 3; ++c) row[tx * 3 + c] = static_cast<uint8_t>((sum[c] + count / 2) / count);
    }
  }
}

// ---- Half blocks ------------------------------------------------------------------------------

void HalfBlockScreen::Resize(int columns, int rows) {
  columns_ = std::max(columns, 0);
  rows_ = std::max(rows, 0);
  // Render indexes drawn_ by row * columns_ + column, so its size must change together with the
  // two dimensions. The raster needs no such care, as Render sizes it anew.
  drawn_.assign(static_cast<size_t>(columns_) * rows_, kUnknown);
}

void HalfBlockScreen::Invalidate() { std::fill(drawn_.begin(), drawn_.end(), kUnknown); }

void HalfBlockScreen::SetPalette256(bool palette256) {
  palette256_ = palette256;
  // A stored cell does not say which form of colour sequence drew it, so values kept across the
  // switch could leave cells in the old form.
  Invalidate();
}

namespace {

// The first step is 95 and the others 40, so the nearest level is searched for rather than
// computed by one division.
constexpr uint8_t kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

// The cube's level nearest to v.
int NearestLevel(int v) {
  int best = 0;
  for (int i = 1; i < 6; ++i) {
    // The strict comparison keeps the lower level on a tie: 115 lies midway between 95 and 135 and
    // stays at 95.
    if (std::abs(v - kCubeLevels[i]) < std::abs(v - kCubeLevels[best])) best = i;
  }
  return best;
}

// The squared distance, at most 3 * 255 * 255 = 195075. The channels become signed before
// subtracting, otherwise a negative difference would wrap.
int Distance(uint32_t a, uint32_t b) {
  const int dr = static_cast<int>(a >> 16 & 0xFF) - static_cast<int>(b >> 16 & 0xFF);
  const int dg = static_cast<int>(a >> 8 & 0xFF) - static_cast<int>(b >> 8 & 0xFF);
  const int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
  return dr * dr + dg * dg + db * db;
}

}  // namespace

uint32_t PaletteColour(uint8_t index) {
  if (index >= 232) {
    // Steps of 10 from 8 at index 232 to 238 at index 255.
    const uint32_t grey = 8u + 10u * (index - 232u);
    return grey << 16 | grey << 8 | grey;
  }
  // The offset is a three-digit number in base 6. Index 110 gives 94, digits 2, 3, 4, so the
  // channels are 135, 175 and 215. Indices below 16 come out as black instead of reading before
  // the table.
  const int cube = std::max(0, index - 16);
  return uint32_t{kCubeLevels[cube / 36]} << 16 | uint32_t{kCubeLevels[cube / 6 % 6]} << 8 |
         kCubeLevels[cube % 6];
}

uint8_t NearestPaletteColour(uint32_t rgb) {
  const int r = static_cast<int>(rgb >> 16 & 0xFF);
  const int g = static_cast<int>(rgb >> 8 & 0xFF);
  const int b = static_cast<int>(rgb & 0xFF);
  // Each channel can be chosen alone because the squared distance is a sum over channels, so the
  // three best levels make the best cube entry.
  const uint8_t cube =
      static_cast<uint8_t>(16 + 36 * NearestLevel(r) + 6 * NearestLevel(g) + NearestLevel(b));
  // The grey ramp's step nearest to the mean: 8, 18, ... 238.
  const int mean = (r + g + b) / 3;
  // A mean of 100 gives step 9, the grey 98. The clamp matters for means of 243 and more, which
  // would run past index 255.
  const uint8_t grey = static_cast<uint8_t>(232 + std::clamp((mean - 3) / 10, 0, 23));
  // A tie goes to the cube. 0x808080 is 7 away from the cube's 135 in each channel but is exactly
  // grey 244, so the ramp wins.
  return Distance(rgb, PaletteColour(grey)) < Distance(rgb, PaletteColour(cube)) ? grey : cube;
}

bool TakesTrueColour(const char* term, const char* colorterm) {
  // With null for the TMUX variable, the name in TERM alone decides here.
  if (!InsideMultiplexer(term, nullptr)) return true;
  const std::string say = colorterm != nullptr ? colorterm : "";
  // The match is exact, including case.
  return say == "truecolor" || say == "24bit";
}

void HalfBlockScreen::Render(const RgbPicture& picture, std::string* out) {
  if (columns_ == 0 || rows_ == 0) return;
  const int raster_height = rows_ * 2;
  // An empty picture gets an empty place, and ScalePicture then leaves the raster black, so the
  // whole grid is drawn black rather than left alone.
  const Placement place = FitPicture(picture.width, picture.height, columns_, raster_height);
  ScalePicture(picture, columns_, raster_height, place, &raster_);
  // The cursor and colours as this call left them; unknown at first.
  int cursor_row = -1;
  int cursor_column = -1;
  uint64_t foreground = kUnknown;
  uint64_t background = kUnknown;
  for (int row = 0; row < rows_; ++row) {
    for (int column = 0; column < columns_; ++column) {
      const size_t index = static_cast<size_t>(row) * columns_ + column;
      // Cell row n covers raster rows 2n and 2n + 1, so the lower pixel lies one raster row,
      // columns_ pixels, further on.
      const size_t upper = static_cast<size_t>(row * 2) * columns_ + column;
      uint32_t upper_rgb = PixelAt(raster_, upper);
      uint32_t lower_rgb = PixelAt(raster_, upper + static_cast<size_t>(columns_));
      // Snapping comes before the comparison with drawn_, so a small change in a true colour that
      // lands on the same palette entry sends nothing.
      if (palette256_) {
        upper_rgb = PaletteColour(NearestPaletteColour(upper_rgb));
        lower_rgb = PaletteColour(NearestPaletteColour(lower_rgb));
      }
      const uint64_t cell = upper_rgb | uint64_t{lower_rgb} << 32;
      if (drawn_[index] == cell) continue;
      // From here the cell counts as shown, so the bytes in out must reach the terminal. If they
      // are dropped, call Invalidate, or an unchanged cell will not be sent again.
      drawn_[index] = cell;
      // Within a run of changed cells the terminal's own advance moves the cursor; a move is sent
      // only after a gap or at a new row.
      if (cursor_row != row || cursor_column != column) {
        AppendCursorMove(out, static_cast<unsigned>(row + 1), static_cast<unsigned>(column + 1));
      }
      const uint32_t top = static_cast<uint32_t>(cell);
      const uint32_t bottom = static_cast<uint32_t>(cell >> 32);
      // One colour: a blank in the background colour is shorter.
      const bool new_background = background != bottom;
      // A blank shows no foreground, so a change of foreground waits until a two-coloured cell
      // needs it, and the remembered value stays what the terminal has.
      const bool new_foreground = top != bottom && foreground != top;
      if (new_background || new_foreground) {
        AppendColours(out, new_background ? &bottom : nullptr, new_foreground ? &top : nullptr,
                      palette256_);
      }
      if (new_background) background = bottom;
      if (new_foreground) foreground = top;
      if (top == bottom) {
        out->push_back(' ');
      } else {
        out->append("\xe2\x96\x80");  // U+2580 upper half block
      }
      // After the last column the cursor waits at the margin; the next cell is placed anew.
      cursor_row = row;
      cursor_column = column + 1 < columns_ ? column + 1 : -1;
    }
  }
}

// ---- The graphics query -----------------------------------------------------------------------

bool InsideMultiplexer(const char* term, const char* tmux) {
  // A non-empty TMUX settles it, whatever TERM says.
  if (tmux != nullptr && tmux[0] != '\0') return true;
  if (term == nullptr) return false;
  const std::string name = term;
  for (const char* family : {"tmux", "screen"}) {
    const size_t length = std::strlen(family);
    // The name must end after the family or go on with '-' or '.', so "screen.xterm-256color"
    // matches but a longer word such as "screenful" does not.
    if (name.compare(0, length, family) == 0 &&
        (name.size() == length || name[length] == '-' || name[length] == '.')) {
      return true;
    }
  }
  return false;
}

// Scans the whole buffer afresh on each call, so the caller can keep appending received bytes and
// ask again. A sequence cut off at the end stops the scan and adds nothing to the answer yet.
QueryAnswer ParseQueryAnswer(const std::string& bytes) {
  QueryAnswer answer;
  bool kitty = false;
  bool sixel = false;
  for (size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] != '\x1b') continue;
    // When i + 2 is the end of the buffer, compare is still valid there: it sees no characters and
    // reports a mismatch.
    if (bytes[i + 1] == '_' && bytes.compare(i + 2, 1, "G") == 0) {
      // "ESC _ G i=31;OK ESC \": the protocol is known and the test image was accepted.
      const size_t end = bytes.find("\x1b\\", i + 2);
      if (end == std::string::npos) break;
      const std::string body = bytes.substr(i + 3, end - i - 3);
      // Both parts are required: an error reply carries the same id but no OK, and a reply about
      // another image has a different id.
      if (body.find("i=31") != std::string::npos && body.find(";OK") != std::string::npos) {
        kitty = true;
      }
      // Continues at the terminator's ESC; the loop's increment then steps to its backslash, which
      // starts nothing.
      i = end;
    } else if (bytes[i + 1] == '[' && bytes.compare(i + 2, 1, "?") == 0) {
      // "ESC [ ? 62 ; 4 ; 22 c": the device attributes; 4 among them is sixel graphics.
      size_t j = i + 3;
      unsigned value = 0;
      bool digits = false;
      std::vector<unsigned> params;
      for (; j < bytes.size(); ++j) {
        const char ch = bytes[j];
        if (ch >= '0' && ch <= '9') {
          value = value * 10 + static_cast<unsigned>(ch - '0');
          digits = true;
        } else if (ch == ';') {
          params.push_back(value);
          value = 0;
          digits = false;
        } else {
          break;
        }
      }
      // The digits ran to the end of the buffer, so the final byte has not arrived and the
      // parameters may be cut short.
      if (j >= bytes.size()) break;
      if (bytes[j] == 'c') {
        // The last parameter has no semicolon after it: in "62;4;22c" the loop stores 62 and 4,
        // and 22 is added here.
        if (digits) params.push_back(value);
        // The first parameter is the terminal's class; the features follow it.
        for (size_t k = 1; k < params.size(); ++k) sixel = sixel || params[k] == 4;
        // A kitty reply alone does not complete the answer. kGraphicsQuery asks for the attributes
        // last, so their reply marks the end.
        answer.complete = true;
      }
      i = j;
    }
  }
  // Kitty wins when both are reported. Half blocks are also the result while the answer is
  // incomplete, so check complete first.
  answer.support = kitty ? GraphicsSupport::kKitty
                         : sixel ? GraphicsSupport::kSixel : GraphicsSupport::kHalfBlocks;
  return answer;
}

// ---- Kitty ------------------------------------------------------------------------------------

namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void AppendBase64(const uint8_t* bytes, size_t count, std::string* out) {
  size_t i = 0;
  for (; i + 3 <= count; i += 3) {
    // Three bytes make 24 bits, read as four groups of six: FF 00 00 gives 63, 48, 0, 0, which is
    // "/wAA".
    const uint32_t v = uint32_t{bytes[i]} << 16 | uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
    out->push_back(kBase64[v >> 18 & 63]);
    out->push_back(kBase64[v >> 12 & 63]);
    out->push_back(kBase64[v >> 6 & 63]);
    out->push_back(kBase64[v & 63]);
  }
  // One leftover byte gives two characters and "==", two give three and "=". KittyPicture passes
  // multiples of three bytes, so its chunks need no padding.
  if (i < count) {
    uint32_t v = uint32_t{bytes[i]} << 16;
    if (i + 1 < count) v |= uint32_t{bytes[i + 1]} << 8;
    out->push_back(kBase64[v >> 18 & 63]);
    out->push_back(kBase64[v >> 12 & 63]);
    out->push_back(i + 1 < count ? kBase64[v >> 6 & 63] : '=');
    out->push_back('=');
  }
}

}  // namespace

void KittyPicture(const RgbPicture& picture, int column, int row, int columns, int rows,
                  std::string* out) {
  if (picture.width <= 0 || picture.height <= 0) return;
  out->append("\x1b_Ga=d,d=I,i=1,q=2\x1b\\");  // the previous picture and its data go first
  // The image appears at the cursor, so the move must come before the transfer; C=1 below then
  // keeps the cursor from moving.
  AppendCursorMove(out, static_cast<unsigned>(row), static_cast<unsigned>(column));
  // 3072 pixel bytes make 4096 base64 characters, the largest chunk the protocol takes.
  constexpr size_t kChunkBytes = 3072;
  const size_t total = static_cast<size_t>(picture.width) * picture.height * 3;
  for (size_t at = 0; at < total; at += kChunkBytes) {
    const size_t count = std::min(kChunkBytes, total - at);
    // A 64 x 20 picture has 3840 bytes: a chunk of 3072 with m=1, then one of 768 with m=0, which
    // ends the transfer.
    const bool more = at + count < total;
    out->append("\x1b_G");
    // The keys that describe the image go with the first chunk; later chunks carry just m. The
    // sizes in s and v tell the terminal how many pixel bytes to expect.
    if (at == 0) {
      out->append("a=T,f=24,i=1,p=1,q=2,C=1,s=");
      AppendNumber(out, static_cast<unsigned>(picture.width));
      out->append(",v=");
      AppendNumber(out, static_cast<unsigned>(picture.height));
      if (columns > 0 && rows > 0) {
        out->append(",c=");
        AppendNumber(out, static_cast<unsigned>(columns));
        out->append(",r=");
        AppendNumber(out, static_cast<unsigned>(rows));
      }
      out->push_back(',');
    }
    out->append(more ? "m=1;" : "m=0;");
    AppendBase64(picture.rgb + at, count, out);
    out->append("\x1b\\");
  }
}

// ---- Sixel ------------------------------------------------------------------------------------

namespace {

// The palette of a sixel image and each pixel's register.
struct SixelColours {
  std::vector<uint32_t> palette;
  std::vector<uint8_t> index;
};

// The first pass gives each new colour the next register and stops at the 257th. The second pass
// then starts over with the fixed cube.
SixelColours ChooseColours(const RgbPicture& picture) {
  SixelColours colours;
  const size_t count = static_cast<size_t>(picture.width) * picture.height;
  colours.index.resize(count);
  std::unordered_map<uint32_t, uint8_t> seen;
  seen.reserve(512);
  bool exact = true;
  for (size_t i = 0; i < count && exact; ++i) {
    const uint8_t* p = picture.rgb + i * 3;
    const uint32_t rgb = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    auto found = seen.find(rgb);
    if (found == seen.end()) {
      // Tested before inserting, so the register number stored below is at most 255.
      if (colours.palette.size() == 256) {
        exact = false;
        break;
      }
      found = seen.emplace(rgb, static_cast<uint8_t>(colours.palette.size())).first;
      colours.palette.push_back(rgb);
    }
    colours.index[i] = found->second;
  }
  if (exact) return colours;
  // More than 256 colours: the 6 x 6 x 6 cube, each channel to the nearest of 0, 51, ... 255.
  colours.palette.clear();
  // The nesting order puts r * 36 + g * 6 + b at that position, the same formula that the index
  // below uses.
  for (uint32_t r = 0; r < 6; ++r) {
    for (uint32_t g = 0; g < 6; ++g) {
      for (uint32_t b = 0; b < 6; ++b) colours.palette.push_back((r * 51) << 16 | (g * 51) << 8 | b * 51);
    }
  }
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = picture.rgb + i * 3;
    // Rounds to the nearest multiple of 51: 25 gives 0, 26 gives 1 and 255 gives 5. A pixel of
    // 255, 128, 0 gets levels 5, 3, 0 and register 198.
    const auto level = [](uint8_t v) { return static_cast<uint8_t>((v + 25) / 51); };
    colours.index[i] = static_cast<uint8_t>(level(p[0]) * 36 + level(p[1]) * 6 + level(p[2]));
  }
  return colours;
}

// One run of a sixel character: "!count" and the character when that is shorter.
void AppendRun(std::string* out, char sixel, int count) {
  if (count <= 0) return;
  // From four on the coded form is shorter: "!4~" is three bytes instead of four. At three both
  // take the same space.
  if (count > 3) {
    out->push_back('!');
    AppendNumber(out, static_cast<unsigned>(count));
    out->push_back(sixel);
  } else {
    out->append(static_cast<size_t>(count), sixel);
  }
}

}  // namespace

void SixelPicture(const RgbPicture& picture, std::string* out) {
  if (picture.width <= 0 || picture.height <= 0) return;
  const SixelColours colours = ChooseColours(picture);
  // P2 = 1: pixels of colour 0 are not left transparent; aspect 1:1, raster the picture's size.
  out->append("\x1bP0;1;0q\"1;1;");
  AppendNumber(out, static_cast<unsigned>(picture.width));
  out->push_back(';');
  AppendNumber(out, static_cast<unsigned>(picture.height));
  // The registers are all defined before the first band, since the pixel data refers to them by
  // number.
  for (size_t i = 0; i < colours.palette.size(); ++i) {
    // Colours in percent, the only unit sixel knows.
    const uint32_t rgb = colours.palette[i];
    out->push_back('#');
    AppendNumber(out, static_cast<unsigned>(i));
    out->append(";2;");
    // Adding 127 rounds to the nearest percent: 128 becomes 50 and 255 becomes 100.
    AppendNumber(out, ((rgb >> 16 & 0xFF) * 100 + 127) / 255);
    out->push_back(';');
    AppendNumber(out, ((rgb >> 8 & 0xFF) * 100 + 127) / 255);
    out->push_back(';');
    AppendNumber(out, ((rgb & 0xFF) * 100 + 127) / 255);
  }
  const int width = picture.width;
  // One byte per column for each register, each byte holding six rows. At 640 columns and 216
  // colours that is 138240 bytes, allocated once and cleared for each band.
  std::vector<uint8_t> bits(static_cast<size_t>(width) * colours.palette.size());
  std::vector<bool> used(colours.palette.size());
  for (int band = 0; band < picture.height; band += 6) {
    std::fill(bits.begin(), bits.end(), 0);
    std::fill(used.begin(), used.end(), false);
    // The last band may be short: 20 rows make bands of 6, 6, 6 and 2, and the bits of the absent
    // rows stay clear.
    const int band_rows = std::min(6, picture.height - band);
    for (int r = 0; r < band_rows; ++r) {
      const uint8_t* row = colours.index.data() + static_cast<size_t>(band + r) * width;
      for (int x = 0; x < width; ++x) {
        // Bit 0 is the top row of the band. A pixel sets one bit in one register's line, so the
        // lines can be laid over each other without conflict.
        bits[static_cast<size_t>(row[x]) * width + x] |= static_cast<uint8_t>(1 << r);
        used[row[x]] = true;
      }
    }
    bool first = true;
    for (size_t c = 0; c < colours.palette.size(); ++c) {
      if (!used[c]) continue;
      if (!first) out->push_back('$');  // back to the band's start for the next colour
      first = false;
      out->push_back('#');
      AppendNumber(out, static_cast<unsigned>(c));
      const uint8_t* line = bits.data() + c * width;
      // Trailing empty sixels are left out: the carriage return makes them unneeded.
      int end = width;
      while (end > 0 && line[end - 1] == 0) --end;
      int x = 0;
      while (x < end) {
        int run = 1;
        while (x + run < end && line[x + run] == line[x]) ++run;
        // Six bits plus 63 give a printable character from '?' (none set) to '~' (all set); rows 0
        // and 2 make 5, which is 'D'.
        AppendRun(out, static_cast<char>(63 + line[x]), run);
        x += run;
      }
    }
    // Moves to the start of the next band; without it the next colours would overprint this one.
    out->push_back('-');
  }
  out->append("\x1b\\");
}

}  // namespace platform
