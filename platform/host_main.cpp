/*
 * Prepares a MachineConfig from the command line, the environment and the standard streams, then
 * builds the Machine and runs the program on it. A refused command line or setting returns 1
 * before any Machine exists.
 */
#include "platform/host_main.h"

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/machine_settings.h"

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
  // Must be set before the Machine is built, because its constructor runs InitKeyboard, which
  // reads use_terminal.
  config.use_terminal = isatty(STDIN_FILENO) != 0;
  config.terminal_display = isatty(STDOUT_FILENO) != 0;
  // A reader that went away makes DOS writes fail quietly instead of killing the program.
  signal(SIGPIPE, SIG_IGN);

  auto pc = std::make_unique<Machine>(config);
  try {
    // ProgramExit ends the program from any call depth; catching it here lets pc's destructor
    // restore the terminal.
    program(*pc);
  } catch (const ProgramExit& exit) {
    return exit.code;
  }
  return 0;
}

}  // namespace platform
