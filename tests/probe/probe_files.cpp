// Probe commands of the file units, directory search and record input: their
// default reports and exit codes from a real process.
#include <cstdint>

#include "platform/pc/dos_files.h"
#include "runtime/console/startup.h"
#include "runtime/files/dir_search.h"
#include "runtime/statement.h"
#include "runtime/files/record_input.h"
#include "runtime/files/units.h"
#include "tests/probe/probe.h"

namespace {

// OPEN of a missing picture with the default labels.
void OpenMissing(runtime::Runtime &rt, int, char **) {
  runtime::OPEN(rt, 1, "NONE.GIF", 0, 0, 0);
}

// GET of one byte at a time from unit 0 (standard input), each byte echoed to
// standard output, until the default end label ends the program.
void GetStdin(runtime::Runtime &rt, int, char **) {
  uint8_t byte = 0;
  runtime::ItemDescriptor item;
  item.address = &byte;
  item.size = 1;
  for (int i = 0; i < 64; ++i) {
    uint16_t count = 1;
    runtime::GET(rt, 0, item, &count, 0);
    uint16_t written = 0;
    platform::WriteHandle(rt.pc, 1, &byte, count, &written);
  }
}

// FNAME1 on a directory that does not exist, with the default labels.
void Fname1BadPath(runtime::Runtime &rt, int, char **) {
  char result[runtime::kMaxResultBytes];
  uint16_t kind = 0;
  runtime::FNAME1(rt, 0, result, &kind, runtime::Counted("NODIR\\*.GIF"), 0, 0,
                  0, 1);
}

// Opens MSG.TXT as unit 3 and STOPs with the 11 bytes at its offset 4, reached
// by a VmAddress.
void StopWithFileText(runtime::Runtime &rt, int, char **) {
  runtime::OPEN(rt, 3, "MSG.TXT", 0, 0, 0);
  runtime::ItemDescriptor text;
  text.vm_address = runtime::MakeVmAddress(3, 4);
  text.type = runtime::kTypeVmAddress |
              static_cast<uint8_t>(runtime::TypeCode::kCharacter);
  text.size = 11;
  runtime::STOP(rt, text);
}

torv_probe::ProbeRegistration open_missing("open-missing", &OpenMissing);
torv_probe::ProbeRegistration get_stdin("get-stdin", &GetStdin);
torv_probe::ProbeRegistration fname1_bad_path("fname1-bad-path",
                                              &Fname1BadPath);
torv_probe::ProbeRegistration stop_with_file_text("stop-file-text",
                                                  &StopWithFileText);

} // namespace
