/*
 * Runs the GIF walker in-process on a test machine and compares what reaches video memory with an
 * expected picture. Walk is the full path: it fills the mode list if that is empty, opens the
 * bytes as unit 1, calls StartFile and then collects events from WalkBlocks, with the runtime, g
 * and v carrying the state between those calls. ScreenNow and Dac read the result from the
 * machine, and CompareScreens sets such a Screen against one built with Paint.
 */
#include "tests/support/gif_pc.h"

#include <sstream>
#include <stdexcept>

#include "platform/pc/dos_files.h"
#include "runtime/files/units.h"
#include "tests/support/gif_writer.h"
#include "viewer/mode_list.h"

namespace torv_test {

namespace {

TestPcOptions OptionsFor(const platform::AdapterDescription& card, const std::string& tail) {
  TestPcOptions options;
  options.adapter = card;
  options.command_tail = tail;
  return options;
}

}  // namespace

// image must hold at least w * h bytes. The sums are 32-bit, so an x near 65535 cannot wrap round
// to the left edge. On a screen 4 wide, x = 3 and w = 3 paint only column 0 of the image.
void Screen::Paint(uint16_t x, uint16_t y, uint16_t w, uint16_t h,
                   const std::vector<uint8_t>& image) {
  for (uint32_t row = 0; row < h; ++row) {
    for (uint32_t col = 0; col < w; ++col) {
      if (x + col < width && y + row < height) {
        At(static_cast<uint16_t>(x + col), static_cast<uint16_t>(y + row)) =
            image[row * w + col];
      }
    }
  }
}

std::string CompareScreens(const Screen& have, const Screen& want) {
  std::ostringstream out;
  if (have.width != want.width || have.height != want.height) {
    out << "screen: have " << have.width << "x" << have.height << ", want " << want.width << "x"
        << want.height;
    return out.str();
  }
  size_t differ = 0;
  size_t first = 0;
  for (size_t i = 0; i < have.pixels.size(); ++i) {
    // && evaluates differ++ only for a differing pixel, so first keeps the index of the first one.
    // With width 320, index 645 is reported as (5, 2).
    if (have.pixels[i] != want.pixels[i] && differ++ == 0) first = i;
  }
  if (differ == 0) return "";
  out << differ << " pixels differ; first at (" << first % have.width << ", "
      << first / have.width << "): have " << int{have.pixels[first]} << ", want "
      << int{want.pixels[first]};
  return out.str();
}

// g is built from the runtime inside test, so test must stay declared before g in the class.
GifPc::GifPc(const platform::AdapterDescription& card, const std::string& command_tail)
    : test(OptionsFor(card, command_tail)), g(*test.rt),
      v(std::make_unique<viewer::ViewerState>()) {}

void GifPc::BuildModes() { viewer::BuildModeList(rt(), g, *v); }

void GifPc::Open(const std::string& name, const std::string& bytes) {
  if (rt().units.units[1].handle != runtime::kUnitNotOpen) runtime::CLOSE(rt(), 1, 0);
  test.dir.Write(name, bytes);
  if (runtime::OPEN(rt(), 1, name.c_str(), platform::access_mode::kRead, 0,
                    static_cast<uint8_t>(runtime::OpenType::kExisting)) != runtime::IoCode::kOk) {
    throw std::runtime_error("OPEN failed");
  }
  // Clearing first keeps the tail of a longer earlier name out of the field; a name longer than
  // the field is cut.
  v->CUR_FILE.fill(0);
  for (size_t i = 0; i < name.size() && i < v->CUR_FILE.size(); ++i) {
    v->CUR_FILE[i] = static_cast<uint8_t>(name[i]);
  }
}

std::vector<viewer::StreamEvent> GifPc::Walk(const std::string& bytes, const std::string& name) {
  // A list already built is kept, so options changed in v after that do not reach it through Walk.
  if (v->ModeList.count == 0) BuildModes();
  Open(name, bytes);
  viewer::StartFile(rt(), g, *v);
  std::vector<viewer::StreamEvent> events;
  // Every image moves FILE_POS forward; a bound keeps a faulty walker from hanging the test.
  for (int i = 0; i < 100000; ++i) {
    events.push_back(viewer::WalkBlocks(rt(), g, *v));
    if (events.back() == viewer::StreamEvent::kEndOfStream) break;
  }
  return events;
}

Screen GifPc::ScreenNow() const {
  const platform::ScreenLayout& layout = platform::AdapterLayout(*test.pc);
  Screen screen(layout.width, layout.height);
  const uint8_t* memory = platform::VideoMemory(*test.pc);
  for (uint16_t y = 0; y < layout.height; ++y) {
    for (uint16_t x = 0; x < layout.width; ++x) {
      // Rows are bytes_per_line apart, which may be more than width: at 1024 bytes a line, row 2
      // starts at offset 2048.
      screen.At(x, y) = memory[static_cast<size_t>(y) * layout.bytes_per_line + x];
    }
  }
  return screen;
}

Rgb GifPc::Dac(uint8_t index) const {
  const platform::DacTable& dac = platform::AdapterDac(*test.pc);
  return Rgb{dac[3 * index], dac[3 * index + 1], dac[3 * index + 2]};
}

}  // namespace torv_test
