// The hardware's settings: the TORV_* variables read into a MachineConfig before the program
// runs. Each is read strictly; a refused value gives a message that names the variable, such as
//   torv: TORV_ADAPTER must be svga, vga or custom (have "ega")
// (without the line end), and the host ends with exit code 1 without running the program.
//
//   TORV_DOS_VERSION  M.N, each 0-255 (default 5.0)
//   TORV_ADAPTER      svga (default), vga or custom
//   TORV_VESA_MODES   custom only: modes such as 0x101:640x480x8,0x108:80x60t (text modes end in
//                     "t" and give columns x rows); empty for a VESA BIOS without modes
//   TORV_VESA_WINDOW  custom only: window size and granularity in KB, such as 64/4
//   TORV_VESA_MEMORY  custom only: video memory in KB, a multiple of 64 from 64 to 16384
//   TORV_CLOCK        host (default) or virtual
//   TORV_DISPLAY      window, terminal or none; unset: window when the build has it and DISPLAY
//                     or WAYLAND_DISPLAY is set, else terminal when standard output is one,
//                     else none
//   TORV_FULLSCREEN   yes or no (default): the window display opens full screen
//   TORV_SNAPSHOT     a directory for snapshots (created when missing)
// A custom card takes the svga card's value for each TORV_VESA_* variable that is not set.
#pragma once

#include <string>

#include "platform/pc/machine.h"

namespace platform {

// Looks a variable up: its value, or nullptr when it is not set.
using SettingLookup = const char* (*)(const char* name);

// Fills config from the variables; false with the message in *message when one is refused.
bool ReadMachineSettings(SettingLookup lookup, MachineConfig* config, std::string* message);

}  // namespace platform
