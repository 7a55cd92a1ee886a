#include "platform/pc/machine.h"

#include <unistd.h>

namespace platform {

Machine::Machine(const MachineConfig& machine_config) : config(machine_config) {
  // The display first: when a window chosen by default cannot be opened, the terminal (or none)
  // takes its place, and with it the terminal becomes the console again.
  display = MakeDisplay(*this, config.display, &display_error);
  if (!display && config.display_by_default) {
    config.display = DefaultDisplay(false, isatty(config.stdout_fd) != 0);
    config.use_terminal = isatty(config.stdin_fd) != 0;
    config.terminal_display = isatty(config.stdout_fd) != 0;
    display_error.clear();
    display = MakeDisplay(*this, config.display, &display_error);
  }
  if (!display) display = MakeDisplay(*this, DisplayKind::kNone, &display_error);
  InitRealMemory(*this);
  InitTimer(*this);
  InitDosProcess(*this);
  InitDosFiles(*this);
  InitDosSearch(*this);
  InitDosVectors(*this);
  InitVideoAdapter(*this);
  InitVesaBios(*this);
  InitBiosVideo(*this);
  InitKeyboard(*this);
  InitSnapshots(*this);
}

Machine::~Machine() {
  // The display goes first: it gives back the screen it changed before the terminal's settings.
  if (display) display->Finish(*this);
  display.reset();
  ShutdownKeyboard(*this);
  ShutdownDosFiles(*this);
}

}  // namespace platform
