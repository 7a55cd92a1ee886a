// One GIF file taken from the fuzzer's bytes, shown in-process on the emulated PC with virtual
// time and the none display: the viewer's options, the mode list, then the file opened as unit 1
// and walked to the end of its stream (signature, logical screen, mode choice, extensions, every
// image decoded through the paged view and written row by row through the banked window). The
// program's ends (the not-a-GIF end, "No Palette specified") are caught as the host catches them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "graphics/graphics.h"
#include "runtime/files/units.h"
#include "runtime/runtime.h"
#include "viewer/gif/gif_walker.h"
#include "viewer/mode_list.h"
#include "viewer/viewer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  torv_fuzz::ScratchDisk& disk = torv_fuzz::ScratchDisk::Get();
  disk.Write("T.GIF", std::string(reinterpret_cast<const char*>(data), size));
  torv_fuzz::FuzzPc f(torv_fuzz::Input::kNull, {}, " T 0", true);
  runtime::Runtime& rt = *f.rt;
  graphics::Graphics g(rt);
  const auto v = std::make_unique<viewer::ViewerState>();
  int code = -1;
  const bool ended = torv_fuzz::RunToExit(
      [&] {
        viewer::ReadOptions(rt, *v);
        viewer::BuildModeList(rt, g, *v);
        if (runtime::OPEN(rt, 1, "T.GIF", 0, 0, 0, runtime::OwnLabels()) != runtime::IoCode::kOk) {
          torv_fuzz::Fail("cannot open the picture");
        }
        const char name[] = "T.GIF";
        for (size_t i = 0; i < sizeof name; ++i) v->CUR_FILE[i] = static_cast<uint8_t>(name[i]);
        viewer::StartFile(rt, g, *v);
        // Every step moves FILE_POS on and loops are bounded, so the walk ends; the bound only
        // turns a walker that does not into a finding.
        for (int images = 0; images < 1000000; ++images) {
          if (viewer::WalkBlocks(rt, g, *v) == viewer::StreamEvent::kEndOfStream) return;
        }
        torv_fuzz::Fail("the walk does not end");
      },
      &code);
  if (getenv("TORV_FUZZ_SHOW") != nullptr) {
    fprintf(stderr, "ended %d code %d modes %u file_pos %u\n", ended, code, v->ModeList.count,
            static_cast<unsigned>(v->FILE_POS));
  }
  // The file's own ends: the not-a-GIF end and the missing palette, both through STOP.
  if (ended && code != 0 && code != 1) torv_fuzz::Fail("an unexpected exit code");
  return 0;
}
