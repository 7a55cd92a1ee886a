// Every run is mapped to a byte address in video memory, the window is moved there when the run
// does not start inside it, and a run that leaves the window is continued in the next one. Bytes
// reach the screen only through the real-memory copy and fill primitives at the window segment
// (never through a pointer: under DOS a near pointer cannot reach the window); pixels that need
// converting are built in a small buffer first and copied a piece at a time. The window is moved
// only with the VESA window function (A, then B along with it).
//
// The emulated PC runs no interrupt handler between the program's own calls, so nothing can move
// the window or write through it while a run is written; there is nothing to mask.
#include "graphics/scanline_writer.h"

#include <cstring>

#include "graphics/graphics.h"
#include "graphics/mode_info.h"
#include "graphics/palette.h"
#include "platform/pc/real_memory.h"
#include "platform/pc/vesa_bios.h"

namespace graphics {

namespace mi = platform::mode_info;

namespace {

constexpr uint32_t kSegmentBytes = 65536;
constexpr uint16_t kNoTransparency = 256;  // this index and above: every index is drawn
constexpr uint8_t kWindowA = 0;
constexpr uint8_t kWindowB = 1;
// Widest pixel the writer knows; wider ones (more than 32 bits) are not written at all.
constexpr uint16_t kMostPixelBytes = 4;
// Converted pixels are copied to the window this many bytes at a time at most: a multiple of 2, 3
// and 4, so a piece always ends at a pixel's end.
constexpr uint16_t kPieceBytes = 240;

// Scratch of one call: where the next byte goes.
struct Cursor {
  uint16_t segment = 0;  // window A's segment; 0: no window, nothing is written
  uint32_t next = 0;     // byte address in video memory of the next byte
  uint16_t offset = 0;   // the same, as an offset into the window
};

// Bytes per pixel as the writer uses them: a mode without a pixel size writes bytes.
uint16_t PixelBytes(const ScreenState& s) {
  return s.bytes_per_pixel == 0 ? 1 : s.bytes_per_pixel;
}

// Moves windows A and B to the granularity boundary at or below the next byte (or half a window
// below it when the window is larger than the granularity, so a run going on past it still
// finds room), and takes the offset of the next byte in it.
void PositionWindow(Graphics& g, Cursor& c) {
  ScreenState& s = g.screen;
  const uint16_t window_kb = ModeWord(s, mi::kWinSize);
  const uint16_t granularity_kb = ModeWord(s, mi::kWinGranularity);
  auto units = static_cast<uint16_t>(c.next >> 8);  // bits 8-23: 256-byte units
  if (window_kb != granularity_kb) {
    const uint32_t half_window_units = 2u * window_kb;
    units = units > half_window_units ? static_cast<uint16_t>(units - half_window_units) : 0;
  }
  const uint8_t shift = s.granularity_shift;
  const auto position = static_cast<uint16_t>(units >> shift);
  s.window_start = (static_cast<uint32_t>(position) << shift) << 8;
  platform::VesaSetWindow(g.pc, kWindowA, position);
  platform::VesaSetWindow(g.pc, kWindowB, position);
  c.offset = static_cast<uint16_t>(c.next - s.window_start);
}

// The run's first byte: inside the current window (a 32-bit difference below 64 KB whose low 16
// bits are at most the last window offset) it costs nothing; otherwise the window moves.
Cursor StartRun(Graphics& g, uint16_t x, uint16_t y, uint16_t pixel_bytes) {
  ScreenState& s = g.screen;
  Cursor c;
  c.segment = ModeWord(s, mi::kWinASegment);
  c.next = static_cast<uint32_t>(y) * ModeWord(s, mi::kBytesPerScanLine) +
           static_cast<uint32_t>(x) * pixel_bytes;
  const uint32_t into = c.next - s.window_start;
  if (into < kSegmentBytes && static_cast<uint16_t>(into) <= s.last_window_offset) {
    c.offset = static_cast<uint16_t>(into);
  } else {
    PositionWindow(g, c);
  }
  return c;
}

// Bytes from the offset to the window's end, 1 to 65536; 0 only when a mode's window layout puts
// the offset past the window (a window smaller than its granularity), and then nothing more is
// written rather than a byte outside the window.
uint32_t Room(const ScreenState& s, const Cursor& c) {
  if (c.offset > s.last_window_offset) return 0;
  return static_cast<uint32_t>(s.last_window_offset) - c.offset + 1;
}

// The primitives take 16-bit counts; a run of the whole 64 KB window goes in two halves.
constexpr uint32_t kHalfWindow = 0x8000;

// count bytes (at most the room left in the window) at the cursor's offset plus at.
void CopyToWindow(Graphics& g, const Cursor& c, uint16_t at, const uint8_t* bytes, uint32_t count) {
  auto offset = static_cast<uint16_t>(c.offset + at);
  while (count > 0) {
    const uint32_t n = count < kHalfWindow ? count : kHalfWindow;
    platform::CopyToReal(g.pc, c.segment, offset, bytes, static_cast<uint16_t>(n));
    offset = static_cast<uint16_t>(offset + n);
    bytes += n;
    count -= n;
  }
}

void FillWindow(Graphics& g, const Cursor& c, uint8_t value, uint32_t count) {
  auto offset = c.offset;
  while (count > 0) {
    const uint32_t n = count < kHalfWindow ? count : kHalfWindow;
    platform::FillReal(g.pc, c.segment, offset, value, static_cast<uint16_t>(n));
    offset = static_cast<uint16_t>(offset + n);
    count -= n;
  }
}

// One-byte conversions: count elements of one byte each, window by window. put(n) writes the
// next n elements (at most the room, up to 65,536) at the cursor.
template <class Put>
void WriteBytes(Graphics& g, Cursor& c, uint32_t count, Put&& put) {
  while (count > 0) {
    const uint32_t room = Room(g.screen, c);
    if (room == 0) return;
    const uint32_t n = room < count ? room : count;
    put(n);
    count -= n;
    if (count == 0) return;
    c.next += n;
    PositionWindow(g, c);
  }
}

// n whole pixels from the cursor's offset on, converted into pieces of kPieceBytes and copied;
// a transparent pixel ends a piece and is passed over.
template <uint16_t kBytes, class Source>
void WriteWholePixels(Graphics& g, const Cursor& c, uint32_t n, Source& source) {
  uint8_t piece[kPieceBytes];
  uint32_t piece_start = 0;  // byte of the run where the piece begins
  uint16_t filled = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (source.Pixel(piece + filled)) {
      filled = static_cast<uint16_t>(filled + kBytes);
      if (filled < kPieceBytes) continue;
    }
    if (filled != 0) CopyToWindow(g, c, static_cast<uint16_t>(piece_start), piece, filled);
    piece_start = (i + 1) * kBytes;
    filled = 0;
  }
  if (filled != 0) CopyToWindow(g, c, static_cast<uint16_t>(piece_start), piece, filled);
}

// Multi-byte conversions: count pixels of kBytes each. source.Pixel(px) takes the next element
// and fills px with its bytes, or returns false for a transparent one (its bytes stay as they
// are). A pixel that straddles the window's end is written in two parts: its first bytes at the
// end of this window, the rest (from the split count on) at the start of the next.
template <uint16_t kBytes, class Source>
void WritePixels(Graphics& g, Cursor& c, uint32_t count, Source& source) {
  uint8_t straddler[kMostPixelBytes] = {};
  uint16_t split = 0;  // bytes of the straddling pixel already written
  for (;;) {
    if (split != 0) {
      const uint16_t left = kBytes - split;
      if (Room(g.screen, c) < left) return;
      CopyToWindow(g, c, 0, straddler + split, left);
      c.offset = static_cast<uint16_t>(c.offset + left);
      c.next += left;
      split = 0;
      if (count == 0) return;
    }
    const uint32_t room = Room(g.screen, c);
    if (room == 0) return;
    const uint32_t whole = room / kBytes;
    const auto rest = static_cast<uint16_t>(room % kBytes);
    const uint32_t n = whole < count ? whole : count;
    WriteWholePixels<kBytes>(g, c, n, source);
    count -= n;
    if (count == 0) return;
    c.next += n * kBytes;
    if (rest != 0) {
      --count;
      if (source.Pixel(straddler)) {
        c.offset = static_cast<uint16_t>(c.offset + n * kBytes);
        CopyToWindow(g, c, 0, straddler, rest);
        c.next += rest;
        split = rest;
      } else {
        c.next += kBytes;
      }
    }
    if (count == 0 && split == 0) return;
    PositionWindow(g, c);
  }
}

// Palette indices through the colour tables; the transparent index is skipped.
template <uint16_t kBytes>
struct TableSource {
  const uint8_t* indices;
  const uint8_t* tables;
  uint16_t transparent;
  bool Pixel(uint8_t* px) {
    const uint8_t index = *indices++;
    if (index == transparent) return false;
    if constexpr (kBytes == 2) {
      px[0] = tables[2 * index];
      px[1] = tables[2 * index + 1];
    } else {
      px[0] = tables[index];
      px[1] = tables[kPaletteColors + index];
      px[2] = tables[2 * kPaletteColors + index];
      if constexpr (kBytes == 4) px[3] = 0;
    }
    return true;
  }
};

// One pixel value over and over.
template <uint16_t kBytes>
struct FillSource {
  uint8_t value[kMostPixelBytes];
  bool Pixel(uint8_t* px) {
    std::memcpy(px, value, kBytes);
    return true;
  }
};

// 3-byte colours (blue, green, red) packed into 16-bit pixels by the shift pairs.
struct PackedSource {
  const uint8_t* pixels;
  const uint8_t* shifts;  // right and left shift for red, green, blue
  bool Pixel(uint8_t* px) {
    const uint16_t value = PackColor16(shifts, pixels[2], pixels[1], pixels[0]);
    pixels += 3;
    px[0] = static_cast<uint8_t>(value);
    px[1] = static_cast<uint8_t>(value >> 8);
    return true;
  }
};

// 3-byte colours into 4-byte pixels: blue, green, red and a zero byte.
struct PaddedSource {
  const uint8_t* pixels;
  bool Pixel(uint8_t* px) {
    px[0] = pixels[0];
    px[1] = pixels[1];
    px[2] = pixels[2];
    px[3] = 0;
    pixels += 3;
    return true;
  }
};

// A raw copy: the copy primitive moves the run as one block with the widest moves the machine
// has, so every byte of the run is written once and no byte outside it is touched, as 16-bit word
// moves after an odd leading byte would leave them.
void CopyBytes(Graphics& g, Cursor& c, const uint8_t* bytes, uint32_t count) {
  WriteBytes(g, c, count, [&g, &c, &bytes](uint32_t n) {
    CopyToWindow(g, c, 0, bytes, n);
    bytes += n;
  });
}

}  // namespace

void PutByteRow(Graphics& g, uint16_t x, uint16_t y, const uint8_t* bytes, uint16_t count) {
  const uint16_t pixel_bytes = PixelBytes(g.screen);
  if (pixel_bytes > kMostPixelBytes) return;
  Cursor c = StartRun(g, x, y, pixel_bytes);
  if (count == 0 || c.segment == 0) return;
  CopyBytes(g, c, bytes, count);
}

void PutPixelRow(Graphics& g, uint16_t x, uint16_t y, const uint8_t* indices, uint16_t count) {
  const uint16_t pixel_bytes = PixelBytes(g.screen);
  if (pixel_bytes > kMostPixelBytes) return;
  Cursor c = StartRun(g, x, y, pixel_bytes);
  if (count == 0 || c.segment == 0) return;
  const uint16_t transparent = g.screen.transparent_index;
  const uint8_t* tables = g.palette.color_tables.data();
  switch (pixel_bytes) {
    case 1:
      if (transparent >= kNoTransparency) {
        CopyBytes(g, c, indices, count);
      } else {
        // Runs of drawn indices are copied; the transparent ones between them are passed over.
        WriteBytes(g, c, count, [&g, &c, &indices, transparent](uint32_t n) {
          uint32_t i = 0;
          while (i < n) {
            while (i < n && indices[i] == transparent) ++i;
            uint32_t end = i;
            while (end < n && indices[end] != transparent) ++end;
            if (end > i) CopyToWindow(g, c, static_cast<uint16_t>(i), indices + i, end - i);
            i = end;
          }
          indices += n;
        });
      }
      return;
    case 2: {
      TableSource<2> source{indices, tables, transparent};
      WritePixels<2>(g, c, count, source);
      return;
    }
    case 3: {
      TableSource<3> source{indices, tables, transparent};
      WritePixels<3>(g, c, count, source);
      return;
    }
    default: {
      TableSource<4> source{indices, tables, transparent};
      WritePixels<4>(g, c, count, source);
      return;
    }
  }
}

void PutColorRow(Graphics& g, uint16_t x, uint16_t y, const uint8_t* pixels, uint16_t count) {
  const uint16_t pixel_bytes = PixelBytes(g.screen);
  if (pixel_bytes == 1 || pixel_bytes > kMostPixelBytes) return;
  Cursor c = StartRun(g, x, y, pixel_bytes);
  if (count == 0 || c.segment == 0) return;
  switch (pixel_bytes) {
    case 2: {
      PackedSource source{pixels, g.palette.shift_pairs.data()};
      WritePixels<2>(g, c, count, source);
      return;
    }
    case 3:
      CopyBytes(g, c, pixels, 3u * count);
      return;
    default: {
      PaddedSource source{pixels};
      WritePixels<4>(g, c, count, source);
      return;
    }
  }
}

void FillPixelRow(Graphics& g, uint16_t x, uint16_t y, uint16_t index, uint16_t count) {
  if (index == g.screen.transparent_index) return;
  const uint16_t pixel_bytes = PixelBytes(g.screen);
  if (pixel_bytes > kMostPixelBytes) return;
  Cursor c = StartRun(g, x, y, pixel_bytes);
  if (count == 0 || c.segment == 0) return;
  const auto colour = static_cast<uint8_t>(index);
  const uint8_t* tables = g.palette.color_tables.data();
  switch (pixel_bytes) {
    case 1:
      WriteBytes(g, c, count, [&g, &c, colour](uint32_t n) { FillWindow(g, c, colour, n); });
      return;
    case 2: {
      FillSource<2> source{{tables[2 * colour], tables[2 * colour + 1]}};
      WritePixels<2>(g, c, count, source);
      return;
    }
    case 3: {
      FillSource<3> source{{tables[colour], tables[kPaletteColors + colour],
                            tables[2 * kPaletteColors + colour]}};
      WritePixels<3>(g, c, count, source);
      return;
    }
    default: {
      FillSource<4> source{{tables[colour], tables[kPaletteColors + colour],
                            tables[2 * kPaletteColors + colour], 0}};
      WritePixels<4>(g, c, count, source);
      return;
    }
  }
}

void SetTransparentIndex(Graphics& g, uint16_t index) { g.screen.transparent_index = index; }

}  // namespace graphics
