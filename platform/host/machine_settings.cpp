/*
 * Turns environment-style text into the fields of a MachineConfig, or into one message for the
 * first value that is refused. ReadMachineSettings runs one reader per setting in a fixed order;
 * each looks its variable up, parses it and writes its result to config. The parsers with a form
 * of their own share the Text cursor and write numbers out only when the whole value has matched.
 * A custom card is put together in a local copy and reaches config only after
 * CheckAdapterDescription accepts it.
 */
#include "platform/host/machine_settings.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "platform/pc/video_adapter.h"

namespace platform {

namespace {

// A cursor over a setting's text; every reader consumes nothing when it fails.
struct Text {
  // The next unread character. The text must end in a NUL, which is what stops the readers.
  const char* at;

  // c must not be NUL, or a match would move the cursor past the end of the text.
  bool Take(char c) {
    if (*at != c) return false;
    ++at;
    return true;
  }
  // Decimal digits, at most max.
  bool Decimal(uint32_t max, uint32_t* value) {
    const char* p = at;
    uint64_t v = 0;
    if (*p < '0' || *p > '9') return false;
    while (*p >= '0' && *p <= '9') {
      v = v * 10 + static_cast<uint64_t>(*p++ - '0');
      // Tested after each digit, so v never grows beyond max * 10 + 9 and a long run of digits
      // cannot overflow it. With max 255, "2567" is refused at 256.
      if (v > max) return false;
    }
    at = p;
    *value = static_cast<uint32_t>(v);
    return true;
  }
  // "0x" and one to four hexadecimal digits.
  bool Hex(uint32_t* value) {
    const char* p = at;
    // p[1] is looked at only when p[0] is '0', so an empty text is not read beyond its NUL.
    if (p[0] != '0' || (p[1] != 'x' && p[1] != 'X')) return false;
    p += 2;
    uint32_t v = 0;
    int digits = 0;
    for (;; ++p, ++digits) {
      int d = -1;
      if (*p >= '0' && *p <= '9') d = *p - '0';
      if (*p >= 'a' && *p <= 'f') d = *p - 'a' + 10;
      if (*p >= 'A' && *p <= 'F') d = *p - 'A' + 10;
      if (d < 0) break;
      // A fifth digit is refused even after leading zeros, so the value fits in 16 bits: "0x0101"
      // gives 257, "0x00101" fails.
      if (digits == 4) return false;
      v = v * 16 + static_cast<uint32_t>(d);
    }
    if (digits == 0) return false;
    at = p;
    *value = v;
    return true;
  }
  // The number readers stop at the first character that is not theirs, so a caller needs this test
  // to refuse a tail such as the "a" in "5.0a".
  bool AtEnd() const { return *at == '\0'; }
};

std::string Quoted(const char* value) { return std::string("\"") + value + "\""; }

// TORV_DOS_VERSION=M.N: two numbers of decimal digits, each 0-255, and nothing else.
bool ParseDosVersion(const char* value, DosVersion* version) {
  Text t{value};
  uint32_t major = 0, minor = 0;
  // The part after the point is a whole number, not a fraction: "3.3" gives minor 3 and "3.30"
  // gives minor 30.
  if (!t.Decimal(255, &major) || !t.Take('.') || !t.Decimal(255, &minor) || !t.AtEnd()) {
    return false;
  }
  *version = DosVersion{static_cast<uint8_t>(major), static_cast<uint8_t>(minor)};
  return true;
}

// TORV_VESA_MODES: NUMBER:WIDTHxHEIGHTxBITS or NUMBER:COLUMNSxROWSt, separated by commas.
// The values' ranges are the card check's business; here only the form is read.
bool ParseModes(const char* value, std::vector<AdapterMode>* modes) {
  Text t{value};
  // The old list goes before anything is parsed, and a failure leaves the modes read so far.
  // ReadAdapter therefore passes the list of its local card, not the one in config.
  modes->clear();
  // Empty text is a valid list without modes, which is different from an unset variable: that one
  // keeps the svga card's list.
  if (t.AtEnd()) return true;
  for (;;) {
    uint32_t number = 0, width = 0, height = 0, bits = 0;
    if (!t.Hex(&number) || !t.Take(':') || !t.Decimal(65535, &width) || !t.Take('x') ||
        !t.Decimal(65535, &height)) {
      return false;
    }
    AdapterMode mode{static_cast<uint16_t>(number), static_cast<uint16_t>(width),
                     static_cast<uint16_t>(height), 0, false};
    // What follows the height decides the kind of mode. "0x108:80x60t" is text with 80 columns, 60
    // rows and 0 bits per pixel; "0x101:640x480x8" is graphics with 8.
    if (t.Take('t')) {
      mode.text = true;
    } else if (t.Take('x') && t.Decimal(255, &bits)) {
      mode.bits_per_pixel = static_cast<uint8_t>(bits);
    } else {
      return false;
    }
    modes->push_back(mode);
    if (t.AtEnd()) return true;
    // After a comma the loop expects a whole mode again, so a trailing comma is refused.
    if (!t.Take(',')) return false;
  }
}

// TORV_VESA_WINDOW=SIZE/GRANULARITY, in KB.
bool ParseWindow(const char* value, uint16_t* window_kb, uint16_t* granularity_kb) {
  Text t{value};
  uint32_t size = 0, granularity = 0;
  if (!t.Decimal(65535, &size) || !t.Take('/') || !t.Decimal(65535, &granularity) ||
      !t.AtEnd()) {
    return false;
  }
  *window_kb = static_cast<uint16_t>(size);
  *granularity_kb = static_cast<uint16_t>(granularity);
  return true;
}

// TORV_VESA_MEMORY=KB: the range is checked here too, so that one message says all of it.
bool ParseMemory(const char* value, uint32_t* memory_kb) {
  Text t{value};
  uint32_t kb = 0;
  // Decimal enforces the upper limit, the rest the lower one and the step: 128 passes, 0 is below
  // 64, and 100 leaves 36 over.
  if (!t.Decimal(16384, &kb) || !t.AtEnd() || kb < 64 || kb % 64 != 0) return false;
  *memory_kb = kb;
  return true;
}

// Gives the variable to blame for a field the card check refused, so that the message points at
// something the user can change.
const char* VariableOf(AdapterField field) {
  switch (field) {
    case AdapterField::kModes: return "TORV_VESA_MODES";
    case AdapterField::kWindow: return "TORV_VESA_WINDOW";
    case AdapterField::kMemory: return "TORV_VESA_MEMORY";
    case AdapterField::kNone: break;
  }
  return "TORV_ADAPTER";
}

// Works in two ways: svga and vga take a ready-made card, custom starts from the svga card and
// overrides parts of it.
bool ReadAdapter(SettingLookup lookup, MachineConfig* config, std::string* message) {
  const char* adapter = lookup("TORV_ADAPTER");
  const std::string kind = adapter != nullptr ? adapter : "svga";
  const char* custom_only[] = {"TORV_VESA_MODES", "TORV_VESA_WINDOW", "TORV_VESA_MEMORY"};
  if (kind == "svga" || kind == "vga") {
    for (const char* name : custom_only) {
      // Being set is enough to be refused here, even with an empty value.
      if (lookup(name) != nullptr) {
        *message = std::string("torv: ") + name + " is read only with TORV_ADAPTER=custom (have " +
                   "TORV_ADAPTER " + Quoted(kind.c_str()) + ")";
        return false;
      }
    }
    config->adapter = kind == "svga" ? SvgaAdapter() : VgaAdapter();
    return true;
  }
  // adapter cannot be null here, because an unset variable counts as svga and has returned above.
  if (kind != "custom") {
    *message = "torv: TORV_ADAPTER must be svga, vga or custom (have " + Quoted(adapter) + ")";
    return false;
  }
  AdapterDescription card = SvgaAdapter();
  card.kind = AdapterKind::kCustom;
  if (const char* modes = lookup("TORV_VESA_MODES")) {
    if (!ParseModes(modes, &card.modes)) {
      *message = "torv: TORV_VESA_MODES must be a list such as 0x101:640x480x8,0x108:80x60t "
                 "(have " + Quoted(modes) + ")";
      return false;
    }
  }
  if (const char* window = lookup("TORV_VESA_WINDOW")) {
    if (!ParseWindow(window, &card.window_kb, &card.granularity_kb)) {
      *message = "torv: TORV_VESA_WINDOW must be SIZE/GRANULARITY in KB, such as 64/4 (have " +
                 Quoted(window) + ")";
      return false;
    }
  }
  if (const char* memory = lookup("TORV_VESA_MEMORY")) {
    if (!ParseMemory(memory, &card.memory_kb)) {
      *message = "torv: TORV_VESA_MEMORY must be KB of video memory, a multiple of 64 from 64 to "
                 "16384 (have " + Quoted(memory) + ")";
      return false;
    }
  }
  // Checks the finished card, so values kept from the svga card are judged together with the ones
  // given.
  const AdapterCheck check = CheckAdapterDescription(card);
  if (check.field != AdapterField::kNone) {
    *message = std::string("torv: ") + VariableOf(check.field) + ": " + check.text;
    return false;
  }
  config->adapter = card;
  return true;
}

bool ReadClock(SettingLookup lookup, MachineConfig* config, std::string* message) {
  const char* clock = lookup("TORV_CLOCK");
  if (clock == nullptr || strcmp(clock, "host") == 0) {
    config->clock = ClockKind::kHost;
  } else if (strcmp(clock, "virtual") == 0) {
    config->clock = ClockKind::kVirtual;
  } else {
    *message = "torv: TORV_CLOCK must be host or virtual (have " + Quoted(clock) + ")";
    return false;
  }
  return true;
}

bool ReadDisplay(SettingLookup lookup, MachineConfig* config, std::string* message) {
  const char* display = lookup("TORV_DISPLAY");
  if (display == nullptr) {
    // For these two variables an empty value counts as not set.
    const auto set = [lookup](const char* name) {
      const char* value = lookup(name);
      return value != nullptr && value[0] != '\0';
    };
    // Asks about config's own descriptor, so stdout_fd must hold its final value before the
    // settings are read.
    config->display = DefaultDisplay(set("DISPLAY") || set("WAYLAND_DISPLAY"),
                                     isatty(config->stdout_fd) != 0);
    config->display_by_default = true;
    return true;
  }
  if (!ParseDisplayKind(display, &config->display)) {
    *message =
        "torv: TORV_DISPLAY must be none, terminal or window (have " + Quoted(display) + ")";
    return false;
  }
  // A known kind can still be refused: an explicit window is an error in a build without one and
  // does not fall back to another display.
  if (config->display == DisplayKind::kWindow && !WindowDisplayBuilt()) {
    *message =
        "torv: TORV_DISPLAY=window: this build has no window display (SDL2 was missing when it "
        "was built); use terminal or none";
    return false;
  }
  return true;
}

// TORV_FULLSCREEN=yes|no: the window opens full screen or not (other displays have none).
bool ReadFullscreen(SettingLookup lookup, MachineConfig* config, std::string* message) {
  const char* fullscreen = lookup("TORV_FULLSCREEN");
  if (fullscreen == nullptr || strcmp(fullscreen, "no") == 0) {
    config->fullscreen = false;
  } else if (strcmp(fullscreen, "yes") == 0) {
    config->fullscreen = true;
  } else {
    *message = "torv: TORV_FULLSCREEN must be yes or no (have " + Quoted(fullscreen) + ")";
    return false;
  }
  return true;
}

// TORV_SNAPSHOT=DIR: an existing directory the program may write in, or one it can create.
bool ReadSnapshot(SettingLookup lookup, MachineConfig* config, std::string* message) {
  const char* directory = lookup("TORV_SNAPSHOT");
  if (directory == nullptr) return true;
  if (*directory == '\0') {
    *message = "torv: TORV_SNAPSHOT must name a directory (have \"\")";
    return false;
  }
  struct stat st {};
  if (stat(directory, &st) != 0) {
    // Only a missing path is created. mkdir makes a single level, so a missing parent directory is
    // an error too.
    if (errno != ENOENT || mkdir(directory, 0777) != 0) {
      *message = "torv: TORV_SNAPSHOT: cannot create the directory " + Quoted(directory) + ": " +
                 strerror(errno);
      return false;
    }
  } else if (!S_ISDIR(st.st_mode)) {
    *message = "torv: TORV_SNAPSHOT: " + Quoted(directory) + " is not a directory";
    // Creating files in a directory takes search permission as well as write permission, hence
    // both bits.
    return false;
  } else if (access(directory, W_OK | X_OK) != 0) {
    *message =
        "torv: TORV_SNAPSHOT: cannot write in " + Quoted(directory) + ": " + strerror(errno);
    return false;
  }
  config->snapshot_directory = directory;
  return true;
}

}  // namespace

// On false, config may already hold the settings read before the refused one, so the caller should
// not go on to use it.
bool ReadMachineSettings(SettingLookup lookup, MachineConfig* config, std::string* message) {
  if (const char* version = lookup("TORV_DOS_VERSION")) {
    if (!ParseDosVersion(version, &config->dos_version)) {
      *message = "torv: TORV_DOS_VERSION must be M.N, such as 5.0 (have " + Quoted(version) + ")";
      return false;
    }
  }
  // && stops at the first reader that fails, so its message is not overwritten by a later one.
  return ReadAdapter(lookup, config, message) && ReadClock(lookup, config, message) &&
         ReadDisplay(lookup, config, message) && ReadFullscreen(lookup, config, message) &&
         ReadSnapshot(lookup, config, message);
}

}  // namespace platform
