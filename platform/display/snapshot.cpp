/*
 * Turns the screen of a graphics mode into a picture held in memory and saves it as a numbered PNG
 * when the screen has changed. SnapshotAtWait decides whether a picture is due, has CaptureScreen
 * copy video memory and the DAC into a local ScreenPicture, and passes that to one of the two PNG
 * writers. SnapshotState carries the number, the last generation and the failure flag from call to
 * call. PictureToRgb stands apart from that path and flattens a captured picture to RGB.
 */
#include "platform/display/snapshot.h"

#include <stdio.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/display/png_file.h"

namespace platform {

namespace {

// An n-bit component widened to 8 bits by repeating its bits (31 gives 255, 16 gives 132).
uint8_t Widen(uint32_t v, int bits) {
  uint32_t out = 0;
  int filled = 0;
  // Whole copies are appended until at least 8 bits are there, then the surplus low bits are
  // dropped: 6-bit 33 (100001) makes 100001100001, and shifting by 4 leaves 10000110, 134.
  while (filled < 8) {
    out = out << bits | v;
    filled += bits;
  }
  return static_cast<uint8_t>(out >> (filled - 8));
}

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    // A short write goes on from done; an error, or a write that takes nothing, drops the rest of
    // the text.
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

void PictureToRgb(const ScreenPicture& picture, std::vector<uint8_t>* rgb) {
  const size_t count = size_t{picture.width} * picture.height;
  if (!picture.indexed) {
    rgb->assign(picture.pixels.begin(), picture.pixels.begin() + static_cast<long>(count * 3));
    return;
  }
  rgb->resize(count * 3);
  uint8_t* out = rgb->data();
  for (size_t i = 0; i < count; ++i, out += 3) {
    // A byte index reaches 255 * 3 + 2 = 767 at most, the last palette byte, so no range check is
    // needed.
    const uint8_t* colour = picture.palette.data() + size_t{picture.pixels[i]} * 3;
    out[0] = colour[0];
    out[1] = colour[1];
    out[2] = colour[2];
  }
}

bool CaptureScreen(const ScreenView& screen, ScreenPicture* picture) {
  int bytes_per_pixel = 0;
  switch (screen.format) {
    case PixelFormat::kIndexed8: bytes_per_pixel = 1; break;
    case PixelFormat::kRgb555:
    case PixelFormat::kRgb565: bytes_per_pixel = 2; break;
    case PixelFormat::kRgb888: bytes_per_pixel = 3; break;
    case PixelFormat::kRgbx8888: bytes_per_pixel = 4; break;
    case PixelFormat::kText:
    case PixelFormat::kCga:
    // Returns before picture is touched, so the caller's picture keeps its old contents.
    case PixelFormat::kPlanar: return false;
  }
  const uint16_t width = screen.width;
  const uint16_t height = screen.height;
  picture->width = width;
  picture->height = height;
  picture->indexed = bytes_per_pixel == 1;
  picture->pixels.assign(size_t{width} * height * (picture->indexed ? 1 : 3), 0);
  // The DAC is read in the RGB modes too, so screen.dac must not be null in any mode captured
  // here.
  const DacTable& dac = *screen.dac;
  for (size_t i = 0; i < dac.size(); ++i) picture->palette[i] = DacTo8(dac[i]);
  // Every mode fits video memory, so each row read stays inside it.
  const uint8_t* memory = screen.memory;
  uint8_t* out = picture->pixels.data();
  if (picture->indexed) {
    for (uint32_t y = 0; y < height; ++y) {
      // Rows are packed to width bytes, leaving out any padding when bytes_per_line is larger.
      std::memcpy(out + size_t{y} * width, memory + y * screen.bytes_per_line, width);
    }
    return true;
  }
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = memory + y * screen.bytes_per_line;
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = row + x * bytes_per_pixel;
      switch (screen.format) {
        case PixelFormat::kRgb555: {
          // Low byte first; the masks drop bit 15. Bytes 00h 7Ch give 7C00h: red 31, widened to
          // 255, with green and blue 0.
          const uint32_t v = p[0] | p[1] << 8;
          *out++ = Widen(v >> 10 & 31, 5);
          *out++ = Widen(v >> 5 & 31, 5);
          *out++ = Widen(v & 31, 5);
          break;
        }
        case PixelFormat::kRgb565: {
          const uint32_t v = p[0] | p[1] << 8;
          *out++ = Widen(v >> 11 & 31, 5);
          *out++ = Widen(v >> 5 & 63, 6);
          *out++ = Widen(v & 31, 5);
          break;
        }
        default:  // blue, green, red in address order
          *out++ = p[2];
          *out++ = p[1];
          *out++ = p[0];
          break;
      }
    }
  }
  return true;
}

void SnapshotAtWait(SnapshotState& s, const ScreenView& screen, int error_fd) {
  if (s.directory.empty() || s.failed) return;
  const uint64_t generation = screen.generation;
  if (generation == s.seen_generation) return;
  // Noted before the capture, so a change seen in a text mode is used up and not looked at again
  // until the generation moves.
  s.seen_generation = generation;
  ScreenPicture picture;
  if (!CaptureScreen(screen, &picture)) return;
  char name[16];
  // Six digits is a minimum: the largest 32-bit number takes ten, and with .png and the terminator
  // fills 15 of the 16 bytes.
  snprintf(name, sizeof name, "%06u.png", s.next_number);
  const std::string path = s.directory + "/" + name;
  const std::string error =
      picture.indexed
          ? WriteIndexedPng(path, picture.width, picture.height, picture.pixels.data(),
                            picture.palette.data(), kDacEntries)
          : WriteRgbPng(path, picture.width, picture.height, picture.pixels.data());
  if (!error.empty()) {
    WriteAll(error_fd, "torv: " + error + "; no further snapshots\n");
    s.failed = true;
    return;
  }
  // Advances only after a complete file, so waits that write nothing leave no gaps in the
  // numbering.
  ++s.next_number;
}

}  // namespace platform
