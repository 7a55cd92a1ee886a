/*
 * Decides which of two forms the arguments have and turns them into a HostCommandLine.
 * ReadHostCommandLine asks IsHostForm first: DOS arguments are passed on as they are, while host
 * arguments are walked once from left to right, options going through ReadLongOption into one
 * string per table argument and the rest becoming paths. The strings are gathered into the options
 * list after the walk, so the list has the table's order whatever order the user typed.
 */
#include "platform/host/host_command_line.h"

#include <sys/stat.h>

#include <array>
#include <cstring>
#include <string_view>

#ifndef TORV_VERSION
#error "TORV_VERSION is the project's version, given by the build"
#endif

namespace platform {

namespace {

// The first three kinds take a number and differ only in the wording of RangeOf's message. kYes
// and kNo take no value, since the option's name already carries it.
enum class OptionKind : uint8_t { kSeconds, kCount, kPixels, kYes, kNo };

// A long option of the host form and the argument of the program's table it sets.
struct LongOption {
  std::string_view name;      // without the leading "--"
  std::string_view argument;  // the table's name
  OptionKind kind;
};

// Each argument named here must also stand in kTableOrder: ReadLongOption's search for the slot
// has no end test. Options that share an argument, such as vga and no-vga, share one slot.
constexpr std::array<LongOption, 11> kLongOptions{{
    {"delay", "FILE_DELAY", OptionKind::kSeconds},
    {"loops", "DEF_LOOPS", OptionKind::kCount},
    {"max-loops", "MAX_LOOPS", OptionKind::kCount},
    {"vga", "VGA", OptionKind::kYes},
    {"no-vga", "VGA", OptionKind::kNo},
    {"vesa", "VESA", OptionKind::kYes},
    {"no-vesa", "VESA", OptionKind::kNo},
    {"max-width", "MAXWIDE", OptionKind::kPixels},
    {"nowait", "NOWAIT", OptionKind::kYes},
    {"erase", "ERASE", OptionKind::kYes},
    {"no-erase", "ERASE", OptionKind::kNo},
}};

// The table's arguments that the options set, in the table's order.
constexpr std::array<std::string_view, 8> kTableOrder{
    "FILE_DELAY", "DEF_LOOPS", "MAX_LOOPS", "VGA", "VESA", "MAXWIDE", "NOWAIT", "ERASE"};

bool StartsWith(std::string_view text, std::string_view prefix) {
  // substr cuts the length to what is there, so a text shorter than the prefix compares unequal
  // instead of being read past its end.
  return text.substr(0, prefix.size()) == prefix;
}

// A file or pattern in an existing directory: a "/" after the first character, and what comes
// before the last "/" is a directory. Not DOS's "/?" (the "/" is the first character), nor its
// "*/5" (the pattern * and the delay 5) or "X/5" while there is no directory "*" or "X".
bool IsInExistingDirectory(const std::string& text) {
  const size_t slash = text.rfind('/');
  if (slash == std::string::npos || slash == 0) return false;
  struct stat st {};
  return stat(text.substr(0, slash).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The second test accepts a path that does not exist itself, so a mistyped file in a real
// directory still counts as a host path and gets the host form's error message.
bool NamesHostPath(const std::string& arg) {
  struct stat st {};
  return (!arg.empty() && stat(arg.c_str(), &st) == 0) || IsInExistingDirectory(arg);
}

// A whole number from 0 to 65535, digits only.
bool ReadUnsigned16(std::string_view text, uint32_t* value) {
  if (text.empty()) return false;
  uint32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint32_t>(c - '0');
    // Testing after each digit keeps v small enough never to wrap, however long the text: "65536"
    // passes 6553 and is refused at the last digit. Leading zeros are accepted.
    if (v > 0xFFFF) return false;
  }
  *value = v;
  return true;
}

// The default case serves kCount; kYes and kNo return from ReadLongOption before a range is
// needed.
const char* RangeOf(OptionKind kind) {
  switch (kind) {
    case OptionKind::kSeconds:
      return "a number of seconds from 0 to 65535";
    case OptionKind::kPixels:
      return "a number of pixels from 0 to 65535";
    default:
      return "a number from 0 to 65535";
  }
}

// One long option (text without its "--"), its value taken from "=value" or from the next
// argument; *at moves past what it used.
bool ReadLongOption(const std::vector<std::string>& args, size_t* at,
                    std::array<std::string, kTableOrder.size()>* values, std::string* error) {
  const std::string_view text = std::string_view(args[*at]).substr(2);
  // Without "=" equals is npos, and the substr below then takes the whole text as the name. For
  // "--delay=5" the text is "delay=5", equals is 5 and the name is "delay".
  const size_t equals = text.find('=');
  const std::string_view name = text.substr(0, equals);
  const LongOption* option = nullptr;
  for (const LongOption& o : kLongOptions) {
    if (o.name == name) option = &o;
  }
  if (option == nullptr) {
    *error = "unknown option --" + std::string(name) + " (see torv --help)";
    return false;
  }
  size_t slot = 0;
  while (kTableOrder[slot] != option->argument) ++slot;
  std::string& value = (*values)[slot];
  // Assigning rather than appending drops an earlier setting of the same argument: --vga followed
  // by --no-vga leaves "VGA=NO".
  value = std::string(option->argument) + "=";
  if (option->kind == OptionKind::kYes || option->kind == OptionKind::kNo) {
    if (equals != std::string_view::npos) {
      *error = "--" + std::string(name) + " takes no value";
      return false;
    }
    value += option->kind == OptionKind::kYes ? "YES" : "NO";
    return true;
  }
  std::string_view given;
  if (equals != std::string_view::npos) {
    given = text.substr(equals + 1);
  } else if (*at + 1 < args.size()) {
    // The next argument is taken whatever it looks like, so "--delay --loops 3" fails with
    // "--loops" as the bad value. The increment moves the caller's loop index, which keeps the
    // value from being read again as a path.
    given = args[++*at];
  } else {
    *error = "--" + std::string(name) + " needs a value: " + RangeOf(option->kind);
    return false;
  }
  uint32_t number = 0;
  if (!ReadUnsigned16(given, &number)) {
    *error = "--" + std::string(name) + " takes " + RangeOf(option->kind) + " (have \"" +
             std::string(given) + "\")";
    return false;
  }
  // The number is written afresh, so "--delay=007" becomes "FILE_DELAY=7".
  value += std::to_string(number);
  return true;
}

}  // namespace

// A leading "--dos" is tested before the scan for "--", which it would otherwise satisfy itself;
// whatever follows it belongs to the DOS tail, even "--delay".
bool IsHostForm(const std::vector<std::string>& args) {
  if (args.empty() || args[0] == "--dos") return false;
  // This scan covers all arguments before any is tested as a path. In "--delay 5 a.gif" the 5 need
  // not name a file, because the option alone settles the form.
  for (const std::string& arg : args) {
    if (StartsWith(arg, "--") || arg == "-h") return true;
  }
  // One argument that names no host path sends the whole line to the DOS form: "a.gif 5" is a DOS
  // tail unless something called 5 exists.
  for (const std::string& arg : args) {
    if (!NamesHostPath(arg)) return false;
  }
  return true;
}

bool ReadHostCommandLine(const std::vector<std::string>& args, HostCommandLine* out,
                         std::string* error) {
  *out = HostCommandLine{};
  if (!IsHostForm(args)) {
    // Only a leading "--dos" is dropped. The empty test comes first because args[0] does not exist
    // on an empty list.
    out->dos_args.assign(args.begin() + (args.empty() || args[0] != "--dos" ? 0 : 1), args.end());
    return true;
  }
  std::array<std::string, kTableOrder.size()> values;
  bool only_paths = false;
  for (size_t at = 0; at < args.size(); ++at) {
    const std::string& arg = args[at];
    // A lone "-" and an empty argument count as paths here, and so does everything after "--",
    // even "-h". The empty test also has to precede the look at arg[0].
    if (only_paths || arg == "-" || arg.empty() || arg[0] != '-') {
      out->paths.push_back(arg);
    } else if (arg == "--") {
      only_paths = true;
    } else if (arg == "--help" || arg == "-h") {
      // Returning at once means later arguments are not checked: "--help --bogus" shows the help,
      // while "--bogus --help" fails on the first option.
      out->action = HostAction::kHelp;
      return true;
    } else if (arg == "--version") {
      out->action = HostAction::kVersion;
      return true;
    } else if (arg == "--dos") {
      *error = "--dos comes first, and the DOS command tail after it: torv --dos 'PICS\\*' 5";
      return false;
    } else if (!StartsWith(arg, "--")) {
      *error = "unknown option " + arg + " (see torv --help)";
      return false;
    } else if (!ReadLongOption(args, &at, &values, error)) {
      return false;
    }
  }
  // A number used as an option's value is not a path, so "--delay 5" alone ends here.
  if (out->paths.empty()) {
    *error = "no picture named (see torv --help)";
    return false;
  }
  // An empty string marks an argument that no option set, as ReadLongOption stores at least
  // "NAME=" in the slot it uses. Such arguments are left out of the list.
  for (std::string& value : values) {
    if (!value.empty()) out->options.push_back(std::move(value));
  }
  out->action = HostAction::kShow;
  return true;
}

// This is fixed text, not built from kLongOptions, so a change to an option has to be made here as
// well.
std::string HostUsage() {
  return "Usage: torv [OPTION]... FILE|DIRECTORY|'PATTERN'...\n"
         "       torv [--dos] PFNAME [FILE_DELAY [DEF_LOOPS [MAX_LOOPS [VGA [VESA\n"
         "            [MAXWIDE [NOWAIT [ERASE]]]]]]]]\n"
         "Shows GIF pictures and animations full-screen, one after the other.\n"
         "\n"
         "Host form: files in the order given, each once; a directory as its GIF files\n"
         "(*.gif in any case) in name order; a quoted pattern ('pictures/*.gif') as the\n"
         "GIF files it matches, in name order.\n"
         "DOS form: a picture name or wildcard pattern without its extension, \"\\\" between\n"
         "directories (torv 'PICS\\*' 5); the options by position or as NAME=value;\n"
         "torv ? shows their table.\n"
         "The arguments are host paths when one starts with \"--\" or is \"-h\", or when each\n"
         "names an existing file or directory, or a file or pattern in an existing\n"
         "directory (./new.gif, pictures/*.gif); otherwise they are the DOS form.\n"
         "--dos first forces the DOS form, -- the host form.\n"
         "\n"
         "Options of the host form (the DOS form's names and defaults in brackets):\n"
         "  --delay SECONDS     a still picture stays this long (FILE_DELAY, 65535)\n"
         "  --loops N           plays of an animation whose loop count is 0 (DEF_LOOPS, 3)\n"
         "  --max-loops N       most plays of an animation (MAX_LOOPS, 5)\n"
         "  --max-width PIXELS  widest video mode, never more than 1280 (MAXWIDE, 1024)\n"
         "  --no-vga, --vga     leave out, or put first, mode 13h of 320 x 200 (VGA, yes)\n"
         "  --no-vesa, --vesa   leave out, or use, the VESA modes (VESA, yes)\n"
         "  --no-erase          keep the mode and the screen between pictures of one mode\n"
         "  --erase             set the mode for every picture (ERASE, yes)\n"
         "  --nowait            accepted and stored (NOWAIT, no)\n"
         "  -h, --help          this text\n"
         "  --version           the version\n"
         "The numbers are whole numbers from 0 to 65535.\n"
         "\n"
         "Keys: Enter the next picture; ? a report on the picture; any other key ends\n"
         "the show.\n"
         "\n"
         "Environment: TORV_DISPLAY (window, terminal or none), TORV_SNAPSHOT (a directory\n"
         "for a PNG of each screen), TORV_CLOCK (host or virtual), TORV_ADAPTER (svga, vga\n"
         "or custom), TORV_VESA_MODES, TORV_VESA_WINDOW, TORV_VESA_MEMORY and\n"
         "TORV_DOS_VERSION; see torv(1).\n"
         "\n"
         "Exit codes: 0 at the end of the show, and in the DOS form also after \"Specified\n"
         "file not found\" and \"File name is required.\"; 1 for a host path that is missing\n"
         "or no GIF, a bad command line or TORV_* setting, the DOS form's usage screen and\n"
         "a file that is not a GIF; 1-18 and 255 for I/O failures.\n";
}

std::string HostVersion() {
  std::string out = "torv ";
  out += TORV_VERSION;
  out += '\n';
  return out;
}

}  // namespace platform
