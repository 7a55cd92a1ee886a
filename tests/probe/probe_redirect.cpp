// Probe commands of output to redirected standard handles, where the page cache delays what the
// program writes.
//
//   putln-lines COUNT END   PUTLN "line NNNN" COUNT times to unit 0; after every 50 lines 40
//                           pages of BIG.BIN (opened as unit 2) are read through VMREF, so that
//                           the pages of standard output are pushed out and written back. END:
//                           "end" (the normal end), "iofail" (an OPEN of a missing file with the
//                           default labels) or "stop" (STOP with a text).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/console/format_output.h"
#include "runtime/console/startup.h"
#include "runtime/files/units.h"
#include "runtime/files/vmref.h"
#include "tests/probe/probe.h"

namespace {

constexpr int kLinesBetweenTraffic = 50;
constexpr uint32_t kTrafficPages = 40;

void PutlnLines(runtime::Runtime& rt, int argc, char** argv) {
  if (argc < 2) return;
  const int count = std::atoi(argv[0]);
  const bool traffic = runtime::OPEN(rt, 2, "BIG.BIN", 0, 0, 0, runtime::OwnLabels()) ==
                       runtime::IoCode::kOk;
  for (int i = 1; i <= count; ++i) {
    char line[24];
    const int n = std::snprintf(line, sizeof line, "line %04d", i);
    runtime::PUTLN(rt, 0, reinterpret_cast<const uint8_t*>(line), static_cast<uint16_t>(n));
    if (traffic && i % kLinesBetweenTraffic == 0) {
      for (uint32_t page = 0; page < kTrafficPages; ++page) {
        runtime::VMREF(rt, runtime::MakeVmAddress(2, page * runtime::kPageBytes), 1);
      }
    }
  }
  if (std::strcmp(argv[1], "iofail") == 0) runtime::OPEN(rt, 3, "MISSING.TXT", 0, 0, 0);
  if (std::strcmp(argv[1], "stop") == 0) runtime::STOP(rt, "stopped");
}

torv_probe::ProbeRegistration putln_lines("putln-lines", &PutlnLines);

}  // namespace
