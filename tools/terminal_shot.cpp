// terminal_shot: draws what a terminal shows, as tmux gives it (capture-pane -p -e: text with its
// SGR colour sequences, one line a row), into a PNG, each cell 8 x 16 pixels in the window's text
// font, so that a picture of the terminal display can be made from a real run.
//
//   tmux capture-pane -p -e -t PANE | terminal_shot COLUMNS ROWS OUT.png
//
// Upper-half blocks (U+2580) are drawn as two 8 x 8 halves, the upper in the foreground colour
// and the lower in the background colour, as a terminal draws them; printable ASCII in the text
// font; any other character as a blank. Colours: 24-bit (38;2 and 48;2), the 256-colour cube and
// greys (38;5, 48;5), the 16 basic ones (30-37, 40-47, 90-97, 100-107); the defaults are grey on
// black.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/display/png_file.h"
#include "platform/display/text_font.h"
#include "platform/display/text_picture.h"

namespace {

constexpr uint32_t kDefaultInk = 0xAAAAAA;
constexpr uint32_t kDefaultPaper = 0x000000;
// ANSI colour numbers in the order of the VGA's 16 colours.
constexpr int kAnsiToVga[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Cell {
  uint32_t code = ' ';
  uint32_t ink = kDefaultInk;
  uint32_t paper = kDefaultPaper;
};

uint32_t Xterm256(int n) {
  if (n < 8) return platform::kTextColours[kAnsiToVga[n]];
  if (n < 16) return platform::kTextColours[8 + kAnsiToVga[n - 8]];
  if (n < 232) {
    const int i = n - 16;
    const auto level = [](int v) { return static_cast<uint32_t>(v == 0 ? 0 : 55 + v * 40); };
    return level(i / 36) << 16 | level(i / 6 % 6) << 8 | level(i % 6);
  }
  const uint32_t grey = static_cast<uint32_t>(8 + (n - 232) * 10);
  return grey << 16 | grey << 8 | grey;
}

void ApplySgr(const std::vector<int>& params, uint32_t* ink, uint32_t* paper) {
  const std::vector<int> p = params.empty() ? std::vector<int>{0} : params;
  for (size_t i = 0; i < p.size(); ++i) {
    const int v = p[i];
    if (v == 0) {
      *ink = kDefaultInk;
      *paper = kDefaultPaper;
    } else if ((v == 38 || v == 48) && i + 1 < p.size()) {
      uint32_t colour = 0;
      if (p[i + 1] == 2 && i + 4 < p.size()) {
        colour = static_cast<uint32_t>(p[i + 2] << 16 | p[i + 3] << 8 | p[i + 4]);
        i += 4;
      } else if (p[i + 1] == 5 && i + 2 < p.size()) {
        colour = Xterm256(p[i + 2]);
        i += 2;
      } else {
        continue;
      }
      (v == 38 ? *ink : *paper) = colour;
    } else if (v >= 30 && v <= 37) {
      *ink = platform::kTextColours[kAnsiToVga[v - 30]];
    } else if (v >= 90 && v <= 97) {
      *ink = platform::kTextColours[8 + kAnsiToVga[v - 90]];
    } else if (v >= 40 && v <= 47) {
      *paper = platform::kTextColours[kAnsiToVga[v - 40]];
    } else if (v >= 100 && v <= 107) {
      *paper = platform::kTextColours[8 + kAnsiToVga[v - 100]];
    } else if (v == 39) {
      *ink = kDefaultInk;
    } else if (v == 49) {
      *paper = kDefaultPaper;
    }
  }
}

// Reads the capture into a grid of columns x rows cells.
std::vector<Cell> ReadCapture(FILE* in, int columns, int rows) {
  std::vector<Cell> cells(static_cast<size_t>(columns) * rows);
  uint32_t ink = kDefaultInk;
  uint32_t paper = kDefaultPaper;
  int row = 0;
  int column = 0;
  int c = 0;
  while ((c = std::fgetc(in)) != EOF && row < rows) {
    if (c == '\n') {
      ++row;
      column = 0;
      continue;
    }
    if (c == 0x1B) {
      if (std::fgetc(in) != '[') continue;
      std::vector<int> params;
      int value = 0;
      bool digits = false;
      while ((c = std::fgetc(in)) != EOF) {
        if (c >= '0' && c <= '9') {
          value = value * 10 + (c - '0');
          digits = true;
        } else if (c == ';') {
          params.push_back(value);
          value = 0;
          digits = false;
        } else {
          break;
        }
      }
      if (digits) params.push_back(value);
      if (c == 'm') ApplySgr(params, &ink, &paper);
      continue;
    }
    uint32_t code = static_cast<uint32_t>(c);
    if (c >= 0xC0) {  // UTF-8: the lead byte says how many follow
      const int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
      code = static_cast<uint32_t>(c & (0x3F >> more));
      for (int i = 0; i < more; ++i) code = code << 6 | (static_cast<uint32_t>(std::fgetc(in)) & 0x3F);
    }
    if (column < columns) {
      cells[static_cast<size_t>(row) * columns + column] = Cell{code, ink, paper};
    }
    ++column;
  }
  return cells;
}

void Put(std::vector<uint8_t>& rgb, int width, int x, int y, uint32_t colour) {
  uint8_t* p = rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
  p[0] = static_cast<uint8_t>(colour >> 16);
  p[1] = static_cast<uint8_t>(colour >> 8);
  p[2] = static_cast<uint8_t>(colour);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: terminal_shot COLUMNS ROWS OUT.png < capture\n");
    return 2;
  }
  const int columns = std::atoi(argv[1]);
  const int rows = std::atoi(argv[2]);
  if (columns <= 0 || rows <= 0 || columns > 1000 || rows > 1000) {
    std::fprintf(stderr, "terminal_shot: COLUMNS and ROWS must be 1 to 1000\n");
    return 2;
  }
  const std::vector<Cell> cells = ReadCapture(stdin, columns, rows);
  const int width = columns * platform::kTextFontWidth;
  const int height = rows * platform::kTextFontHeight;
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const Cell& cell = cells[static_cast<size_t>(row) * columns + column];
      const bool half = cell.code == 0x2580;
      const platform::TextGlyph& glyph =
          platform::TextFontGlyph(cell.code >= 0x20 && cell.code < 0x7F ? static_cast<uint8_t>(cell.code)
                                                                        : ' ');
      for (int y = 0; y < platform::kTextFontHeight; ++y) {
        for (int x = 0; x < platform::kTextFontWidth; ++x) {
          const bool ink = half ? y < platform::kTextFontHeight / 2 : (glyph[y] & (0x80 >> x)) != 0;
          Put(rgb, width, column * platform::kTextFontWidth + x, row * platform::kTextFontHeight + y,
              ink ? cell.ink : cell.paper);
        }
      }
    }
  }
  const std::string error = platform::WriteRgbPng(argv[3], static_cast<uint32_t>(width),
                                                  static_cast<uint32_t>(height), rgb.data());
  if (!error.empty()) {
    std::fprintf(stderr, "terminal_shot: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
