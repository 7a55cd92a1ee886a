#include "platform/display/terminal.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include "platform/display/key_words.h"

namespace platform {

namespace {

constexpr uint16_t kEscWord = 0x011B;

// ---- Words of escape sequences ---------------------------------------------------------------

// xterm's modifier parameter is 1 plus bit 0 Shift, bit 1 Alt, bit 2 Ctrl (bit 3 Meta, taken as
// Alt).
KeyModifier ModifierOf(uint16_t param) {
  if (param < 2) return KeyModifier::kNone;
  const uint16_t bits = static_cast<uint16_t>(param - 1);
  if (bits & 0x0A) return KeyModifier::kAlt;
  if (bits & 0x04) return KeyModifier::kCtrl;
  if (bits & 0x01) return KeyModifier::kShift;
  return KeyModifier::kNone;
}

// The key of a final letter shared by CSI and SS3 (A-D, H, F, P-S).
SpecialKey LetterKey(uint8_t final_byte) {
  switch (final_byte) {
    case 'A': return SpecialKey::kUp;
    case 'B': return SpecialKey::kDown;
    case 'C': return SpecialKey::kRight;
    case 'D': return SpecialKey::kLeft;
    case 'H': return SpecialKey::kHome;
    case 'F': return SpecialKey::kEnd;
    case 'P': return SpecialKey::kF1;
    case 'Q': return SpecialKey::kF2;
    case 'R': return SpecialKey::kF3;
    case 'S': return SpecialKey::kF4;
    default: return SpecialKey::kNone;
  }
}

// The key of "CSI n ~".
SpecialKey TildeKey(uint16_t n) {
  switch (n) {
    case 1: case 7: return SpecialKey::kHome;
    case 2: return SpecialKey::kIns;
    case 3: return SpecialKey::kDel;
    case 4: case 8: return SpecialKey::kEnd;
    case 5: return SpecialKey::kPgUp;
    case 6: return SpecialKey::kPgDn;
    case 11: return SpecialKey::kF1;
    case 12: return SpecialKey::kF2;
    case 13: return SpecialKey::kF3;
    case 14: return SpecialKey::kF4;
    case 15: return SpecialKey::kF5;
    case 17: return SpecialKey::kF6;
    case 18: return SpecialKey::kF7;
    case 19: return SpecialKey::kF8;
    case 20: return SpecialKey::kF9;
    case 21: return SpecialKey::kF10;
    case 23: return SpecialKey::kF11;
    case 24: return SpecialKey::kF12;
    default: return SpecialKey::kNone;
  }
}

void Emit(KeyWordSink sink, uint16_t word) {
  if (word != 0 && sink.emit != nullptr) sink.emit(sink.context, word);
}

void StartSequence(TerminalDecoder& d, TerminalDecodeState state) {
  d.state = state;
  d.params = {};
  d.param_count = 0;
  d.private_marker = false;
}

// The word of a finished CSI sequence, 0 for none.
uint16_t CsiWord(const TerminalDecoder& d, uint8_t final_byte) {
  if (d.private_marker) return 0;
  const uint16_t p1 = d.params[0];
  const KeyModifier mod = ModifierOf(d.param_count >= 2 ? d.params[1] : 0);
  if (final_byte == '~') return SpecialKeyWord(TildeKey(p1), mod);
  if (final_byte == 'Z') return 0x0F00;  // Shift+Tab
  if (d.param_count >= 2 && p1 != 1) return 0;
  return SpecialKeyWord(LetterKey(final_byte), mod);
}

// The word of a finished SS3 sequence; some terminals put the modifier right after "O".
uint16_t Ss3Word(const TerminalDecoder& d, uint8_t final_byte) {
  if (final_byte == 'M') return 0xE00D;  // keypad Enter
  return SpecialKeyWord(LetterKey(final_byte), ModifierOf(d.param_count >= 1 ? d.params[0] : 0));
}

}  // namespace

bool TerminalPending(const TerminalDecoder& decoder) {
  return decoder.state != TerminalDecodeState::kGround;
}

void TerminalQuiet(TerminalDecoder& decoder, KeyWordSink sink) {
  if (decoder.state == TerminalDecodeState::kEscape) Emit(sink, kEscWord);
  // A string broken off by a pause is over too: keys after it count again.
  decoder.state = TerminalDecodeState::kGround;
}

void FeedTerminalByte(TerminalDecoder& d, uint8_t byte, KeyWordSink sink) {
  switch (d.state) {
    case TerminalDecodeState::kGround:
      if (byte == 0x1B) {
        d.state = TerminalDecodeState::kEscape;
      } else {
        Emit(sink, AsciiKeyWord(byte));
      }
      return;
    case TerminalDecodeState::kEscape:
      if (byte == '[') {
        StartSequence(d, TerminalDecodeState::kCsi);
      } else if (byte == 'O') {
        StartSequence(d, TerminalDecodeState::kSs3);
      } else if (byte == '_') {
        // A terminal's late answer to the graphics query, never a key (Alt+_ has no BIOS word).
        d.state = TerminalDecodeState::kString;
      } else if (byte == 0x1B) {
        Emit(sink, kEscWord);  // the second ESC may begin a sequence of its own
      } else if (const uint16_t alt = AltKeyWord(byte); alt != 0) {
        Emit(sink, alt);
        d.state = TerminalDecodeState::kGround;
      } else {
        Emit(sink, kEscWord);
        d.state = TerminalDecodeState::kGround;
        FeedTerminalByte(d, byte, sink);
      }
      return;
    case TerminalDecodeState::kString:
      if (byte == 0x1B) d.state = TerminalDecodeState::kStringEscape;
      if (byte == 0x07) d.state = TerminalDecodeState::kGround;
      return;
    case TerminalDecodeState::kStringEscape:
      // ESC \ ends the string; any other byte after an ESC keeps it going.
      d.state = byte == '\\' ? TerminalDecodeState::kGround : TerminalDecodeState::kString;
      return;
    case TerminalDecodeState::kCsi:
    case TerminalDecodeState::kSs3:
      if (byte >= '0' && byte <= '9') {
        if (d.param_count == 0) d.param_count = 1;
        uint16_t& p = d.params[d.param_count - 1];
        // Numbers stop growing at 65535 rather than wrap round to a key's number.
        const uint32_t grown = p * 10u + (byte - '0');
        p = static_cast<uint16_t>(grown > 0xFFFF ? 0xFFFF : grown);
        return;
      }
      if (byte == ';') {
        if (d.param_count == 0) d.param_count = 1;
        if (d.param_count < kTerminalParams) ++d.param_count;
        return;
      }
      if ((byte >= 0x20 && byte <= 0x2F) || (byte >= 0x3A && byte <= 0x3F)) {
        d.private_marker = true;
        return;
      }
      if (byte >= 0x40 && byte <= 0x7E) {
        const bool csi = d.state == TerminalDecodeState::kCsi;
        d.state = TerminalDecodeState::kGround;
        Emit(sink, csi ? CsiWord(d, byte) : Ss3Word(d, byte));
        return;
      }
      // A control byte or a byte above 7Eh breaks the sequence off; the byte counts by itself.
      d.state = TerminalDecodeState::kGround;
      FeedTerminalByte(d, byte, sink);
      return;
  }
}

// ---- Raw mode, the screen, and their restore paths ----------------------------------------

namespace {

// The signal handlers and the atexit hook have no context argument, so the terminal's saved
// settings live here; only one terminal is ever the console of this process.
struct SavedTerminal {
  volatile sig_atomic_t raw = 0;
  int fd = -1;
  termios settings{};
  // The bytes that give the screen back (kScreenRestoreBytes at most), written to screen_fd.
  volatile sig_atomic_t screen_bytes = 0;
  int screen_fd = -1;
  char screen_restore[kScreenRestoreBytes] = {};
  // The program's text held escape sequences: ESC [ 0 m goes to colours_fd on the way out.
  volatile sig_atomic_t colours_changed = 0;
  int colours_fd = -1;
  bool atexit_armed = false;
  bool handlers_armed = false;
  struct sigaction old_actions[9] = {};
  bool installed[9] = {};
};

// Constant-initialised: written by the loader, with no constructor to run (and no page of its
// own written) at start.
constinit SavedTerminal g_saved;

// The signals that end the program, by request or by a crash: each gives the terminal back, then
// goes on as it would have without us (the previous handler, or the default action).
constexpr int kRestoreSignals[9] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGABRT,
                                    SIGSEGV, SIGBUS,  SIGFPE,  SIGILL};
constexpr int kRestoreSignalCount = 9;

constexpr char kDefaultColours[] = "\x1b[0m";

void WriteDefaultColours() {
  if (!g_saved.colours_changed) return;
  g_saved.colours_changed = 0;
  WriteToTerminal(g_saved.colours_fd, kDefaultColours, sizeof kDefaultColours - 1);
}

// Only async-signal-safe calls: tcsetattr, write and poll.
void RestoreSettingsOnly() {
  if (g_saved.screen_bytes > 0) {
    const int count = g_saved.screen_bytes;
    g_saved.screen_bytes = 0;
    WriteToTerminal(g_saved.screen_fd, g_saved.screen_restore, static_cast<size_t>(count));
  }
  WriteDefaultColours();
  if (g_saved.raw) {
    tcsetattr(g_saved.fd, TCSANOW, &g_saved.settings);
    g_saved.raw = 0;
  }
}

void OnSignal(int signal_number) {
  RestoreSettingsOnly();
  for (int i = 0; i < kRestoreSignalCount; ++i) {
    if (kRestoreSignals[i] == signal_number) {
      sigaction(signal_number, &g_saved.old_actions[i], nullptr);
      g_saved.installed[i] = false;
    }
  }
  raise(signal_number);
}

void AtExit() { RestoreSettingsOnly(); }

// The restore paths, armed once while anything needs giving back.
void ArmRestorePaths() {
  if (!g_saved.atexit_armed) {
    atexit(&AtExit);
    g_saved.atexit_armed = true;
  }
  if (g_saved.handlers_armed) return;
  g_saved.handlers_armed = true;
  for (int i = 0; i < kRestoreSignalCount; ++i) {
    // A signal the host ignores (SIGHUP under nohup) stays ignored.
    if (sigaction(kRestoreSignals[i], nullptr, &g_saved.old_actions[i]) != 0 ||
        ((g_saved.old_actions[i].sa_flags & SA_SIGINFO) == 0 &&
         g_saved.old_actions[i].sa_handler == SIG_IGN)) {
      continue;
    }
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    g_saved.installed[i] = sigaction(kRestoreSignals[i], &action, nullptr) == 0;
  }
}

void DisarmRestorePaths() {
  if (g_saved.raw || g_saved.screen_bytes > 0 || g_saved.colours_changed ||
      !g_saved.handlers_armed) {
    return;
  }
  for (int i = 0; i < kRestoreSignalCount; ++i) {
    if (g_saved.installed[i]) sigaction(kRestoreSignals[i], &g_saved.old_actions[i], nullptr);
    g_saved.installed[i] = false;
  }
  g_saved.handlers_armed = false;
}

}  // namespace

bool WaitUntilWritable(int fd) {
  for (;;) {
    pollfd p{fd, POLLOUT, 0};
    const int ready = poll(&p, 1, -1);
    if (ready < 0 && errno == EINTR) continue;
    return ready > 0 && (p.revents & POLLOUT) != 0;
  }
}

bool WriteToTerminal(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    const ssize_t n = write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitUntilWritable(fd)) continue;
    if (n <= 0) return false;
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

void TerminalTextWritten(int fd, const uint8_t* bytes, size_t count) {
  if (g_saved.colours_changed || std::memchr(bytes, 0x1B, count) == nullptr) return;
  if (!isatty(fd)) return;
  g_saved.colours_fd = fd;
  ArmRestorePaths();
  g_saved.colours_changed = 1;
}

void ResetTerminalColours() {
  WriteDefaultColours();
  DisarmRestorePaths();
}

void MoveTerminalCursor(int fd, uint8_t row, uint8_t column) {
  char sequence[16];
  const int length = snprintf(sequence, sizeof sequence, "\x1b[%u;%uH", row + 1u, column + 1u);
  WriteToTerminal(fd, sequence, length > 0 ? static_cast<size_t>(length) : 0);
}

bool EnterTerminalRawMode(int fd) {
  if (g_saved.raw) return false;
  termios settings{};
  if (!isatty(fd) || tcgetattr(fd, &settings) != 0) return false;
  g_saved.fd = fd;
  g_saved.settings = settings;
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  ArmRestorePaths();
  g_saved.raw = 1;
  if (tcsetattr(fd, TCSANOW, &settings) != 0) {
    RestoreTerminal();
    return false;
  }
  return true;
}

void SetScreenRestore(int fd, const char* bytes, int count) {
  g_saved.screen_bytes = 0;  // the handlers never see half a sequence
  if (count <= 0 || count > kScreenRestoreBytes) {
    DisarmRestorePaths();
    return;
  }
  for (int i = 0; i < count; ++i) g_saved.screen_restore[i] = bytes[i];
  g_saved.screen_fd = fd;
  ArmRestorePaths();
  g_saved.screen_bytes = count;
}

void RestoreTerminal() {
  RestoreSettingsOnly();
  DisarmRestorePaths();
}

}  // namespace platform
