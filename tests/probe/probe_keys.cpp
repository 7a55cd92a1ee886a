// Probe commands of the keyboard and the text screen.
//
//   keys-to-file FILE N [shifts]
//                          PollKey until N key words came; FILE.ready (holding the process id)
//                          appears after the first call, FILE then gets the words in hex, one a
//                          line; with "shifts", each followed by a blank and the extended shift
//                          state (INT 16h AH=12h) as it was when the key was read.
//   read-keys N            ReadKey(0) N times, each code in hex on a line of standard output.
//   move-cursor U ROW COL  MoveCursor on unit U.
//   text-color U FG BG     SetTextColor on unit U.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/console/keyboard.h"
#include "runtime/console/text_screen.h"
#include "tests/probe/probe.h"

namespace {

uint16_t Number(const char* text) { return static_cast<uint16_t>(std::strtoul(text, nullptr, 0)); }

void KeysToFile(runtime::Runtime& rt, int argc, char** argv) {
  if (argc < 2) return;
  const std::string path = argv[0];
  const int wanted = std::atoi(argv[1]);
  const bool shifts = argc >= 3 && std::string(argv[2]) == "shifts";
  std::string words;
  int count = 0;
  bool ready = false;
  while (count < wanted) {
    const uint16_t word = runtime::PollKey(rt);
    if (!ready) {
      ready = true;
      if (FILE* f = std::fopen((path + ".ready").c_str(), "w")) {
        std::fprintf(f, "%d\n", static_cast<int>(getpid()));
        std::fclose(f);
      }
    }
    if (word == runtime::kNoKey) continue;
    char line[16];
    if (shifts) {
      std::snprintf(line, sizeof line, "%04X %04X\n", word, runtime::GetShiftState(rt));
    } else {
      std::snprintf(line, sizeof line, "%04X\n", word);
    }
    words += line;
    ++count;
  }
  if (FILE* f = std::fopen(path.c_str(), "w")) {
    std::fputs(words.c_str(), f);
    std::fclose(f);
  }
}

void ReadKeys(runtime::Runtime& rt, int argc, char** argv) {
  const int calls = argc >= 1 ? std::atoi(argv[0]) : 1;
  for (int i = 0; i < calls; ++i) {
    const uint16_t key = runtime::ReadKey(rt, 0);
    char line[8];
    const int n = std::snprintf(line, sizeof line, "%04X\n", key);
    if (write(1, line, static_cast<size_t>(n)) != n) return;
  }
}

void MoveCursorProbe(runtime::Runtime& rt, int argc, char** argv) {
  if (argc < 3) return;
  runtime::MoveCursor(rt, Number(argv[0]), Number(argv[1]), Number(argv[2]));
}

void TextColorProbe(runtime::Runtime& rt, int argc, char** argv) {
  if (argc < 3) return;
  runtime::SetTextColor(rt, Number(argv[0]), Number(argv[1]), Number(argv[2]));
}

torv_probe::ProbeRegistration keys_to_file("keys-to-file", &KeysToFile);
torv_probe::ProbeRegistration read_keys("read-keys", &ReadKeys);
torv_probe::ProbeRegistration move_cursor("move-cursor", &MoveCursorProbe);
torv_probe::ProbeRegistration text_color("text-color", &TextColorProbe);

}  // namespace
