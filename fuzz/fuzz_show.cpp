// The whole show of one GIF file taken from the fuzzer's bytes, in-process as the binary runs it:
// the viewer's main sequence over the pattern "T" with FILE_DELAY 0 and one play of a loop, on
// the SVGA card with virtual time and the none display, and no keys (standard input a pipe that
// has ended). The walker, the decoder, the scan-line writer, the paged view, the waits with
// their frame delays and the exit splash are all real; the program's end is caught as
// platform::ProgramExit. Each frame delay costs its ticks of virtual time, so an input of many
// long delays takes long without being a fault: fuzz.sh gives this target a longer timeout.
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "graphics/graphics.h"
#include "runtime/runtime.h"
#include "viewer/viewer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  torv_fuzz::ScratchDisk& disk = torv_fuzz::ScratchDisk::Get();
  disk.Write("T.GIF", std::string(reinterpret_cast<const char*>(data), size));
  torv_fuzz::FuzzPc f(torv_fuzz::Input::kPipe, {}, " T 0 1 1", true);
  graphics::Graphics g(*f.rt);
  const auto v = std::make_unique<viewer::ViewerState>();
  int code = -1;
  if (!torv_fuzz::RunToExit([&] { viewer::ViewerMain(*f.rt, g, *v); }, &code)) {
    torv_fuzz::Fail("the show returned instead of ending the program");
  }
  // The normal end, the not-a-GIF end and the missing palette (STOP): 0 or 1.
  if (code != 0 && code != 1) torv_fuzz::Fail("an unexpected exit code", std::to_string(code));
  return 0;
}
