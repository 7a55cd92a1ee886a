// The end of the show: the marker-file test and the exit splash, a framed box of four centred
// lines held for ten seconds or until a key, then text mode and the program's normal end.
#pragma once

#include <cstdint>

namespace runtime {
struct Runtime;
}
namespace graphics {
struct Graphics;
}

namespace viewer {

struct ViewerState;

// The marker file: when it can be opened (as unit 2, from the current directory), the show ends
// in text mode without the splash.
inline constexpr char kNoSplashMarker[] = "NOSPLASH.STN";

// Box of the splash around the screen's centre (cx, cy): columns cx - 144 to cx + 143, rows
// cy - 40 to cy + 39, a frame of one pixel.
inline constexpr uint16_t kBoxHalfWidth = 144;
inline constexpr uint16_t kBoxHalfHeight = 40;
// The splash stays ten seconds unless a key comes first.
inline constexpr int32_t kSplashDelayCs = 1000;

// The one normal end of a show. Files stay open for the run-time's end, which closes them.
[[noreturn]] void EndShow(runtime::Runtime& rt, graphics::Graphics& g, ViewerState& v);

// The splash over the last picture (or in entry 1's mode after the text report), then text mode 3
// and the normal end.
[[noreturn]] void ShowSplash(runtime::Runtime& rt, graphics::Graphics& g, ViewerState& v);

}  // namespace viewer
