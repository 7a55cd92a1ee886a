// The end of the show: the marker-file test and the exit splash, a framed box of four centred
// lines held for ten seconds or until a key, then text mode and the program's normal end.
#pragma once

#include <array>
#include <cstdint>

#include "viewer/data_areas.h"

namespace viewer {

// The marker file: when it can be opened (as unit 2, from the current directory), the show ends
// in text mode without the splash.
inline constexpr char kNoSplashMarker[] = "NOSPLASH.STN";

// Box of the splash around the screen's centre (cx, cy): columns cx - 144 to cx + 143, rows
// cy - 40 to cy + 39, a frame of one pixel.
inline constexpr uint16_t kBoxHalfWidth = 144;
inline constexpr uint16_t kBoxHalfHeight = 40;
// The splash stays ten seconds unless a key comes first.
inline constexpr int32_t kSplashDelayCs = 1000;

// A counted text for DrawText: its 16-bit length (little-endian), then its characters.
template <uint16_t N>
struct CountedLine {
  std::array<uint8_t, N + 1> bytes{};  // N - 1 characters and the two length bytes
  constexpr explicit CountedLine(const char (&text)[N]) {
    bytes[0] = static_cast<uint8_t>((N - 1) & 0xFF);
    bytes[1] = static_cast<uint8_t>((N - 1) >> 8);
    for (uint16_t i = 0; i + 1 < N; ++i) bytes[i + 2] = static_cast<uint8_t>(text[i]);
  }
  const uint8_t* text() const { return bytes.data() + 2; }
};

// "%C" centres a line on the whole width of the screen.
inline constexpr CountedLine kSplashLine1("%CTORV version 1.00");
inline constexpr CountedLine kSplashLine2("%Cby the TORV developers");
inline constexpr CountedLine kSplashLine3("%CVisit our website at");
inline constexpr CountedLine kSplashLine4("%Ctorv.example.org");

// The one normal end of a show. Files stay open for the run-time's end, which closes them.
[[noreturn]] void EndShow(runtime::Runtime& rt, graphics::Graphics& g, ViewerState& v);

// The splash over the last picture (or in entry 1's mode after the text report), then text mode 3
// and the normal end.
[[noreturn]] void ShowSplash(runtime::Runtime& rt, graphics::Graphics& g, ViewerState& v);

}  // namespace viewer
