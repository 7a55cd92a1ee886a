// The three data areas every step of the show works on, declared for the steps' headers: the
// run-time's (runtime/runtime.h), the graphics run-time's (graphics/graphics.h) and the viewer's
// own (viewer/viewer.h).
#pragma once

namespace runtime {
struct Runtime;
}
namespace graphics {
struct Graphics;
}
namespace viewer {
struct ViewerState;
}
