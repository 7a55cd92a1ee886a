#include "viewer/mode_list.h"

#include "graphics/graphics.h"
#include "graphics/mode_info.h"
#include "graphics/vesa_modes.h"
#include "runtime/console/format_output.h"
#include "runtime/files/fatal_exit.h"
#include "runtime/runtime.h"
#include "runtime/types.h"
#include "viewer/viewer.h"

namespace viewer {

namespace {

// Widths that are 4:3 but never used.
constexpr uint16_t kRefusedWidthA = 400;
constexpr uint16_t kRefusedWidthB = 512;

bool Usable(const VideoMode& mode, uint16_t max_width) {
  if (mode.width == kRefusedWidthA || mode.width == kRefusedWidthB) return false;
  // 32-bit products: 65535 x 4 does not overflow.
  if (static_cast<uint32_t>(mode.width) * 3 != static_cast<uint32_t>(mode.height) * 4) {
    return false;
  }
  return mode.width <= max_width;
}

// One report line: a format that is a single quoted literal, no items.
void ReportLine(runtime::Runtime& rt, runtime::CountedText format) {
  uint16_t unit = kConsoleUnit;
  runtime::WRITE(rt, UnsignedItem(&unit), format, runtime::ItemList{});
}

}  // namespace

void FilterModeList(ModeList& list, uint16_t max_width) {
  if (list.count > kMaxModes) list.count = kMaxModes;
  if (list.count == 0) return;
  uint16_t kept = 1;
  for (uint16_t i = 1; i < list.count; ++i) {
    if (Usable(list.entries[i], max_width)) list.entries[kept++] = list.entries[i];
  }
  list.count = kept;
}

void BuildModeList(runtime::Runtime& rt, graphics::Graphics& g, ViewerState& v) {
  ModeList& list = v.ModeList;
  list.count = 0;
  if (v.VGA != 0) {
    list.entries[0] = VideoMode{kVgaMode, kVgaWidth, kVgaHeight, kModeBits};
    list.count = 1;
  }
  if (v.VESA != 0) {
    graphics::ListVesaModes(g, list.entries.data(), &list.count, kMaxModes, kModeBits, kModeBits);
  }
  FilterModeList(list, v.MAXWIDE);
  if (list.count != 0) return;

  ReportLine(rt, runtime::Counted("'There are no Video modes available to TORV.'"));
  ReportLine(rt, runtime::Counted("'This indicates either no VESA support,'"));
  ReportLine(rt, runtime::Counted("'or no 16 or 24 bit color modes.'"));
  runtime::ProgramEnd(rt);
}

void ChooseMode(runtime::Runtime& /*rt*/, graphics::Graphics& g, ViewerState& v) {
  const ModeList& list = v.ModeList;
  if (list.count == 0) return;
  const VideoMode* chosen = &list.entries[list.count - 1];
  for (uint16_t i = 0; i < list.count; ++i) {
    const VideoMode& mode = list.entries[i];
    if (mode.width >= v.PIC_WIDTH && mode.height >= v.PIC_HEIGHT) {
      chosen = &mode;
      break;
    }
  }
  if (chosen->mode == v.CUR_MODE && v.ERASE == 0) return;

  v.MODE_WIDTH = chosen->width;
  v.MODE_HEIGHT = chosen->height;
  v.CUR_MODE = graphics::SetVideoMode(g, chosen->mode);
  if (v.CUR_MODE == chosen->mode) return;

  // The adapter refused the mode and another one is in effect: pictures are placed and cut by
  // the screen there is, and a mode that cannot take rows of palette indices gets none.
  namespace mi = platform::mode_info;
  const graphics::ScreenState& screen = g.screen;
  const bool indexed = graphics::IsGraphicsMode(screen) &&
                       graphics::ModeByte(screen, mi::kBitsPerPixel) == kModeBits &&
                       screen.bytes_per_pixel == 1;
  v.MODE_WIDTH = indexed ? graphics::ModeWord(screen, mi::kXResolution) : 0;
  v.MODE_HEIGHT = indexed ? graphics::ModeWord(screen, mi::kYResolution) : 0;
}

}  // namespace viewer
