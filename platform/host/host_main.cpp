#include "platform/host/host_main.h"

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/display/display.h"
#include "platform/host/host_command_line.h"
#include "platform/host/host_pictures.h"
#include "platform/host/machine_settings.h"
#include "platform/pc/dos_names.h"
#include "platform/pc/machine.h"

namespace platform {

namespace {

// The program's end: what the machine changed on the host is given back, and the process ends
// with the code where the program ended, without unwinding to RunMachine (the first throw of a
// process reads the unwind tables) and without freeing the machine's memory and the program's
// data areas, which the host takes back with the process. The stack still holds them, so a leak
// check at the exit finds them reachable.
[[noreturn]] void EndProcess(Machine& pc, uint8_t exit_code) {
  pc.GiveBack();
  exit(exit_code);
}

// Runs program on a machine with the DOS command line args and the pictures of drive D:.
int RunMachine(const std::vector<std::string>& args, std::vector<std::string> picture_files,
               void (*program)(Machine& pc)) {
  MachineConfig config;
  config.picture_files = std::move(picture_files);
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
  pc->end_process = &EndProcess;
  try {
    program(*pc);
  } catch (const ProgramExit& exit) {
    return exit.code;
  }
  return 0;
}

}  // namespace

int HostMain(int argc, char** argv, void (*program)(Machine& pc)) {
  return RunMachine(std::vector<std::string>(argv + 1, argv + argc), {}, program);
}

int TorvMain(int argc, char** argv, void (*program)(Machine& pc)) {
  HostCommandLine command;
  std::string error;
  if (!ReadHostCommandLine(std::vector<std::string>(argv + 1, argv + argc), &command, &error)) {
    fprintf(stderr, "torv: %s\n", error.c_str());
    return 1;
  }
  switch (command.action) {
    case HostAction::kHelp:
      fputs(HostUsage().c_str(), stdout);
      return 0;
    case HostAction::kVersion:
      fputs(HostVersion().c_str(), stdout);
      return 0;
    case HostAction::kRunDos:
      return RunMachine(command.dos_args, {}, program);
    case HostAction::kShow:
      break;
  }
  std::vector<std::string> pictures;
  if (!CollectPictures(command.paths, &pictures, &error)) {
    fprintf(stderr, "torv: %s\n", error.c_str());
    return 1;
  }
  // Every picture of drive D:, which lists them in the host's order.
  std::vector<std::string> args{std::string(1, kPictureDrive) + ":*"};
  args.insert(args.end(), command.options.begin(), command.options.end());
  return RunMachine(args, std::move(pictures), program);
}

}  // namespace platform
