// Probe commands of output to redirected standard handles, where the page cache delays what the
// program writes.
//
//   putln-lines COUNT END   PUTLN "line NNNN" COUNT times to unit 0; after every 50 lines 40
//                           pages of BIG.BIN (opened as unit 2) are read through VMREF, so that
//                           the pages of standard output are pushed out and written back. END:
//                           "end" (the normal end), "iofail" (an OPEN of a missing file with the
//                           default labels) or "stop" (STOP with a text).
//   putln-around-message COUNT KIND END
//                           the same COUNT lines, then one of the paged view's own messages to
//                           standard error, then COUNT more lines numbered on, then END as above.
//                           KIND "unopened": a VMREF of unit 9, never opened; "write-back": a
//                           changed page of RO.BIN (opened for reading only, as unit 3) whose
//                           write-back fails in the middle of writing back every dirty page, and
//                           again at the normal end.
//   write-and-dirty BYTES PAGES PIECE END
//                           PAGES pages of OTHER.BIN (created as unit 2) changed, then BYTES
//                           bytes of "w" to unit 0 in PUTs of PIECE bytes (at most 4,000); with
//                           25 pages and pieces of 1,000 bytes the pages of standard output end
//                           up in the cache out of file order and go back in slot order. Then END
//                           as above, or "signal": every dirty page written back, then SIGTERM.
#include <signal.h>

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

// PUTLN "line NNNN" for first to last, with the page traffic of BIG.BIN (unit 2) when open.
void PutNumberedLines(runtime::Runtime& rt, int first, int last, bool traffic) {
  for (int i = first; i <= last; ++i) {
    char line[24];
    const int n = std::snprintf(line, sizeof line, "line %04d", i);
    runtime::PUTLN(rt, 0, reinterpret_cast<const uint8_t*>(line), static_cast<uint16_t>(n));
    if (traffic && i % kLinesBetweenTraffic == 0) {
      for (uint32_t page = 0; page < kTrafficPages; ++page) {
        runtime::VMREF(rt, runtime::MakeVmAddress(2, page * runtime::kPageBytes), 1);
      }
    }
  }
}

bool OpenTraffic(runtime::Runtime& rt) {
  return runtime::OPEN(rt, 2, "BIG.BIN", 0, 0, 0, runtime::OwnLabels()) == runtime::IoCode::kOk;
}

void End(runtime::Runtime& rt, const char* end) {
  if (std::strcmp(end, "iofail") == 0) runtime::OPEN(rt, 3, "MISSING.TXT", 0, 0, 0);
  if (std::strcmp(end, "stop") == 0) runtime::STOP(rt, "stopped");
  if (std::strcmp(end, "signal") == 0) {
    runtime::FlushDirtyPages(rt);
    raise(SIGTERM);
  }
}

void PutlnLines(runtime::Runtime& rt, int argc, char** argv) {
  if (argc < 2) return;
  const int count = std::atoi(argv[0]);
  PutNumberedLines(rt, 1, count, OpenTraffic(rt));
  End(rt, argv[1]);
}

void PutlnAroundMessage(runtime::Runtime& rt, int argc, char** argv) {
  if (argc < 3) return;
  const int count = std::atoi(argv[0]);
  const bool traffic = OpenTraffic(rt);
  PutNumberedLines(rt, 1, count, traffic);
  if (std::strcmp(argv[1], "write-back") == 0) {
    runtime::OPEN(rt, 3, "RO.BIN", 0, 0, 0);
    runtime::VMREF(rt, runtime::MakeVmAddress(3, 0), runtime::VM_WRITE | 1)[0] = 'X';
    runtime::FlushDirtyPages(rt);
  } else {
    runtime::VMREF(rt, runtime::MakeVmAddress(9, 0), 1);
  }
  PutNumberedLines(rt, count + 1, 2 * count, traffic);
  End(rt, argv[2]);
}

void WriteAndDirty(runtime::Runtime& rt, int argc, char** argv) {
  if (argc < 4) return;
  const int bytes = std::atoi(argv[0]);
  const int pages = std::atoi(argv[1]);
  const int piece = std::atoi(argv[2]);
  if (piece <= 0 || piece > 4000) return;
  runtime::OPEN(rt, 2, "OTHER.BIN", 2, 0, 2);
  for (int page = 0; page < pages; ++page) {
    uint8_t* at = runtime::VMREF(
        rt, runtime::MakeVmAddress(2, static_cast<uint32_t>(page) * runtime::kPageBytes),
        runtime::VM_WRITE | 1);
    at[0] = 'o';
  }
  static uint8_t output[4000];
  std::memset(output, 'w', sizeof output);
  for (int done = 0; done < bytes; done += piece) {
    const int n = bytes - done < piece ? bytes - done : piece;
    runtime::PUT(rt, 0, output, static_cast<uint16_t>(n));
  }
  End(rt, argv[3]);
}

torv_probe::ProbeRegistration putln_lines("putln-lines", &PutlnLines);
torv_probe::ProbeRegistration putln_around_message("putln-around-message", &PutlnAroundMessage);
torv_probe::ProbeRegistration write_and_dirty("write-and-dirty", &WriteAndDirty);

}  // namespace
