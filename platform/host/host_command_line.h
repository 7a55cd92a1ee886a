// The torv executable's command line as a Linux user gives it. Two forms:
//
// - The host form: pictures named by host paths (files in the order given, directories and quoted
//   patterns as the GIF files in them, in name order), with long options for the show's settings:
//   torv --delay 5 ~/Pictures/holiday.gif ~/Pictures/2026
// - The DOS form: the arguments are the DOS command tail, as typed at a DOS prompt:
//   torv 'PICS\*' 5
//
// The arguments are host paths when one of them starts with "--" or is "-h", or when each of
// them names an existing file or directory, or a file or pattern in an existing directory (a "/"
// after its first character: ./new.gif, pictures/*.gif). Otherwise they are the DOS command tail.
// "--dos" first forces the DOS form (the rest is the tail), "--" the host form (the rest are
// paths).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class HostAction : uint8_t { kRunDos, kShow, kHelp, kVersion };

struct HostCommandLine {
  HostAction action = HostAction::kRunDos;
  // kRunDos: the DOS command line's arguments, joined into the tail by the machine's host.
  std::vector<std::string> dos_args;
  // kShow: the files, directories and patterns named, in their order.
  std::vector<std::string> paths;
  // kShow: the options given, as the DOS command line's named arguments in the order of the
  // program's argument table ("FILE_DELAY=5", "VGA=NO"); the last of two settings of one wins.
  std::vector<std::string> options;
};

// True when args (the arguments after the program's name) are the host form.
bool IsHostForm(const std::vector<std::string>& args);

// Reads args into *out. False on a host form that cannot be run (an unknown option, an option
// without its value or with a bad one, no picture named): *error is the message, without "torv: ".
bool ReadHostCommandLine(const std::vector<std::string>& args, HostCommandLine* out,
                         std::string* error);

// The text of --help, and of --version ("torv 1.0.0" and a line feed).
std::string HostUsage();
std::string HostVersion();

}  // namespace platform
