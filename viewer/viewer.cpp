#include "viewer/viewer.h"

#include "runtime/console/startup.h"
#include "runtime/files/fatal_exit.h"
#include "runtime/runtime.h"
#include "viewer/gif/gif_walker.h"
#include "viewer/mode_list.h"
#include "viewer/slide_show.h"
#include "viewer/splash.h"

namespace viewer {

uint16_t FileNameLength(const ViewerState& v) {
  uint16_t length = 0;
  while (length < kFileNameBytes && v.PFNAME[length] != 0) ++length;
  return length;
}

runtime::ItemDescriptor UnsignedItem(uint16_t* value) {
  runtime::ItemDescriptor item;
  item.address = reinterpret_cast<uint8_t*>(value);
  item.type = static_cast<uint8_t>(runtime::TypeCode::kUnsigned);
  item.size = 2;
  return item;
}

runtime::ItemDescriptor CurFileItem(ViewerState& v) {
  runtime::ItemDescriptor item;
  item.address = v.CUR_FILE.data();
  item.type = static_cast<uint8_t>(runtime::TypeCode::kZeroEnded);
  item.size = kFileNameBytes;
  return item;
}

void ReadOptions(runtime::Runtime& rt, ViewerState& v) {
  // Step 1: the options, from the command line over their initial values.
  runtime::ArgumentMemory memory;
  memory.data = reinterpret_cast<uint8_t*>(&v);
  memory.data_bytes = sizeof(ViewerState);
  runtime::StartUp(rt, runtime::ArgumentTable{v.argument_table.data(), kViewerArgumentTableBytes},
                   memory);

  // Step 2: seconds to hundredths, a 16-bit product (655 s is the largest that does not wrap).
  v.FILE_DELAY = static_cast<uint16_t>(v.FILE_DELAY * 100u);

  // Step 3: no mode wider than one row of ROW_BUFFER.
  if (v.MAXWIDE > kRowBufferBytes) v.MAXWIDE = kRowBufferBytes;

  // Step 4: the name test; the screen is not touched.
  if (FileNameLength(v) == 0) runtime::STOP(rt, "File name is required.");
}

void ViewerMain(runtime::Runtime& rt, graphics::Graphics& g, ViewerState& v) {
  ReadOptions(rt, v);

  // Step 5: the key read that drops the keys typed before the start.
  FirstKeyRead(rt, v);
  // Step 6: the mode list; the program ends here when no mode is usable.
  BuildModeList(rt, g, v);
  // Step 7: the first match of the pattern, or the file-not-found end.
  FirstFile(rt, g, v);

  // Steps 8 and 9: the files one after the other, each walked image by image with its waits,
  // until EndShow ends the program. Every step names the one that follows it.
  ShowStep step = ShowStep::kFileStep;
  for (;;) {
    switch (step) {
      case ShowStep::kFileStep:
        OpenCurrentFile(rt, g, v);
        StartFile(rt, g, v);
        step = ShowStep::kWalking;
        break;
      case ShowStep::kWalking:
        step = WalkBlocks(rt, g, v) == StreamEvent::kImageDone ? ShowStep::kImageWait
                                                               : ShowStep::kEndOfStream;
        break;
      case ShowStep::kImageWait:
        step = ImageWait(rt, v);
        break;
      case ShowStep::kEndOfStream:
        step = EndOfStream(v);
        break;
      case ShowStep::kFileDelayWait:
        step = FileDelayWait(rt, v);
        break;
      case ShowStep::kShowInfo:
        step = ShowInfo(rt, g, v);
        break;
      case ShowStep::kNextFile:
        step = NextFile(rt, v);
        break;
      case ShowStep::kEndShow:
        EndShow(rt, g, v);
    }
  }
}

}  // namespace viewer
