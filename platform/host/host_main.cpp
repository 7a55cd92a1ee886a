#include "platform/host/host_main.h"

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/pc/machine.h"
#include "platform/host/machine_settings.h"

namespace platform {

int HostMain(int argc, char** argv, void (*program)(Machine& pc)) {
  MachineConfig config;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!BuildCommandTail(args, &config.command_tail)) {
    fprintf(stderr, "torv: the command line is %zu characters long; DOS passes at most %u\n",
            config.command_tail.size(), static_cast<unsigned>(kMaxCommandTail));
    return 1;
  }
  std::string refused;
  const SettingLookup lookup = [](const char* name) -> const char* { return getenv(name); };
  if (!ReadMachineSettings(lookup, &config, &refused)) {
    fprintf(stderr, "%s\n", refused.c_str());
    return 1;
  }
  const bool stdout_is_terminal = isatty(STDOUT_FILENO) != 0;
  // With the window display the window is the console: its keys, its text screen (a terminal on
  // standard output keeps a copy of the text).
  const bool window = config.display == DisplayKind::kWindow;
  config.use_terminal = !window && isatty(STDIN_FILENO) != 0;
  config.terminal_display = stdout_is_terminal;
  // A reader that went away makes DOS writes fail quietly instead of killing the program.
  signal(SIGPIPE, SIG_IGN);

  auto pc = std::make_unique<Machine>(config);
  if (!pc->display_error.empty()) {
    fprintf(stderr, "torv: cannot open the window display: %s\n", pc->display_error.c_str());
    return 1;
  }
  try {
    program(*pc);
  } catch (const ProgramExit& exit) {
    return exit.code;
  }
  return 0;
}

}  // namespace platform
