#include "viewer/viewer.h"

#include "runtime/console/startup.h"
#include "runtime/files/fatal_exit.h"
#include "runtime/runtime.h"

namespace viewer {

namespace {

// The bytes of PFNAME before its first zero byte, at most its size.
uint16_t FileNameLength(const ViewerState& v) {
  uint16_t length = 0;
  while (length < kFileNameBytes && v.PFNAME[length] != 0) ++length;
  return length;
}

}  // namespace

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

void ViewerMain(runtime::Runtime& rt, ViewerState& v) {
  ReadOptions(rt, v);

  // Steps 5 on (the key read that empties the type-ahead buffer, the mode list, the first file,
  // the walk of each file and the end of the show) continue here.

  runtime::ProgramEnd(rt);
}

}  // namespace viewer
