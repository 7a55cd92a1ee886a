#include "platform/terminal.h"

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <array>

namespace platform {

namespace {

// ---- Words of single bytes ----------------------------------------------------------------

// Scan codes of the US keyboard for the printable characters 20h-7Eh (shifted characters share
// the scan code of their key).
constexpr std::array<uint8_t, 95> kPrintableScan = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //   ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 0 1 2 3 4 5 6 7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ A B C D E F G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // H I J K L M N O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // P Q R S T U V W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // ` a b c d e f g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // h i j k l m n o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // p q r s t u v w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // x y z { | } ~
};

constexpr uint16_t kEscWord = 0x011B;

uint16_t Word(uint8_t scan, uint8_t character) {
  return static_cast<uint16_t>(scan << 8 | character);
}

// The BIOS word of one byte typed on the terminal.
uint16_t ByteWord(uint8_t byte) {
  switch (byte) {
    case 0x00: return 0x0300;  // Ctrl+2 (Ctrl+@)
    case 0x08: return 0x0E08;  // Backspace
    case 0x7F: return 0x0E08;  // Backspace as most terminals send it
    case 0x09: return 0x0F09;
    case 0x0A: return 0x1C0A;  // Ctrl+Enter
    case 0x0D: return 0x1C0D;
    case 0x1B: return kEscWord;
    case 0x1C: return 0x2B1C;  // Ctrl+backslash
    case 0x1D: return 0x1B1D;  // Ctrl+]
    case 0x1E: return 0x071E;  // Ctrl+6
    case 0x1F: return 0x0C1F;  // Ctrl+minus
    default: break;
  }
  if (byte < 0x20) return Word(kPrintableScan[byte + 0x40 - 0x20], byte);  // Ctrl+letter
  if (byte < 0x7F) return Word(kPrintableScan[byte - 0x20], byte);
  return byte;  // a byte above 7Fh: the character alone, as typed with Alt and the keypad
}

// Alt and the key that sends byte, or 0 when the BIOS has no Alt form for it.
uint16_t AltWord(uint8_t byte) {
  if (byte >= 'a' && byte <= 'z') byte = static_cast<uint8_t>(byte - 'a' + 'A');
  if (byte >= 'A' && byte <= 'Z') return Word(kPrintableScan[byte - 0x20], 0);
  if (byte >= '1' && byte <= '9') return Word(static_cast<uint8_t>(0x78 + byte - '1'), 0);
  switch (byte) {
    case '0': return 0x8100;
    case '-': return 0x8200;
    case '=': return 0x8300;
    case '[': case ']': case ';': case '\'': case '`': case '\\': case ',': case '.': case '/':
      return Word(kPrintableScan[byte - 0x20], 0);
    case 0x08: case 0x7F: return 0x0E00;
    case 0x09: return 0xA500;
    case 0x0D: return 0x1C00;
    default: return 0;
  }
}

// ---- Words of escape sequences ---------------------------------------------------------------

enum class Mod : uint8_t { kNone, kShift, kCtrl, kAlt };

// xterm's modifier parameter is 1 plus bit 0 Shift, bit 1 Alt, bit 2 Ctrl (bit 3 Meta, taken as
// Alt). The BIOS knows one modifier a key; Alt wins over Ctrl, Ctrl over Shift, as its keyboard
// interrupt tests them.
Mod ModifierOf(uint16_t param) {
  if (param < 2) return Mod::kNone;
  const uint16_t bits = static_cast<uint16_t>(param - 1);
  if (bits & 0x0A) return Mod::kAlt;
  if (bits & 0x04) return Mod::kCtrl;
  if (bits & 0x01) return Mod::kShift;
  return Mod::kNone;
}

enum class Key : uint8_t {
  kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12, kNone,
};

// Scan codes of each key plain, with Shift, with Ctrl and with Alt (character byte 0).
constexpr uint8_t kKeyScans[][4] = {
    {0x48, 0x48, 0x8D, 0x98},  // Up
    {0x50, 0x50, 0x91, 0xA0},  // Down
    {0x4B, 0x4B, 0x73, 0x9B},  // Left
    {0x4D, 0x4D, 0x74, 0x9D},  // Right
    {0x47, 0x47, 0x77, 0x97},  // Home
    {0x4F, 0x4F, 0x75, 0x9F},  // End
    {0x49, 0x49, 0x84, 0x99},  // PgUp
    {0x51, 0x51, 0x76, 0xA1},  // PgDn
    {0x52, 0x52, 0x92, 0xA2},  // Ins
    {0x53, 0x53, 0x93, 0xA3},  // Del
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A},  // F1-F3
    {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},  // F4-F6
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70},  // F7-F9
    {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C},  // F10-F12
};

uint16_t KeyWord(Key key, Mod mod) {
  if (key == Key::kNone) return 0;
  return Word(kKeyScans[static_cast<uint8_t>(key)][static_cast<uint8_t>(mod)], 0);
}

// The key of a final letter shared by CSI and SS3 (A-D, H, F, P-S).
Key LetterKey(uint8_t final_byte) {
  switch (final_byte) {
    case 'A': return Key::kUp;
    case 'B': return Key::kDown;
    case 'C': return Key::kRight;
    case 'D': return Key::kLeft;
    case 'H': return Key::kHome;
    case 'F': return Key::kEnd;
    case 'P': return Key::kF1;
    case 'Q': return Key::kF2;
    case 'R': return Key::kF3;
    case 'S': return Key::kF4;
    default: return Key::kNone;
  }
}

// The key of "CSI n ~".
Key TildeKey(uint16_t n) {
  switch (n) {
    case 1: case 7: return Key::kHome;
    case 2: return Key::kIns;
    case 3: return Key::kDel;
    case 4: case 8: return Key::kEnd;
    case 5: return Key::kPgUp;
    case 6: return Key::kPgDn;
    case 11: return Key::kF1;
    case 12: return Key::kF2;
    case 13: return Key::kF3;
    case 14: return Key::kF4;
    case 15: return Key::kF5;
    case 17: return Key::kF6;
    case 18: return Key::kF7;
    case 19: return Key::kF8;
    case 20: return Key::kF9;
    case 21: return Key::kF10;
    case 23: return Key::kF11;
    case 24: return Key::kF12;
    default: return Key::kNone;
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
  const Mod mod = ModifierOf(d.param_count >= 2 ? d.params[1] : 0);
  if (final_byte == '~') return KeyWord(TildeKey(p1), mod);
  if (final_byte == 'Z') return 0x0F00;  // Shift+Tab
  if (d.param_count >= 2 && p1 != 1) return 0;
  return KeyWord(LetterKey(final_byte), mod);
}

// The word of a finished SS3 sequence; some terminals put the modifier right after "O".
uint16_t Ss3Word(const TerminalDecoder& d, uint8_t final_byte) {
  if (final_byte == 'M') return 0xE00D;  // keypad Enter
  return KeyWord(LetterKey(final_byte), ModifierOf(d.param_count >= 1 ? d.params[0] : 0));
}

}  // namespace

bool TerminalPending(const TerminalDecoder& decoder) {
  return decoder.state != TerminalDecodeState::kGround;
}

void TerminalQuiet(TerminalDecoder& decoder, KeyWordSink sink) {
  if (decoder.state == TerminalDecodeState::kEscape) Emit(sink, kEscWord);
  decoder.state = TerminalDecodeState::kGround;
}

void FeedTerminalByte(TerminalDecoder& d, uint8_t byte, KeyWordSink sink) {
  switch (d.state) {
    case TerminalDecodeState::kGround:
      if (byte == 0x1B) {
        d.state = TerminalDecodeState::kEscape;
      } else {
        Emit(sink, ByteWord(byte));
      }
      return;
    case TerminalDecodeState::kEscape:
      if (byte == '[') {
        StartSequence(d, TerminalDecodeState::kCsi);
      } else if (byte == 'O') {
        StartSequence(d, TerminalDecodeState::kSs3);
      } else if (byte == 0x1B) {
        Emit(sink, kEscWord);  // the second ESC may begin a sequence of its own
      } else if (const uint16_t alt = AltWord(byte); alt != 0) {
        Emit(sink, alt);
        d.state = TerminalDecodeState::kGround;
      } else {
        Emit(sink, kEscWord);
        d.state = TerminalDecodeState::kGround;
        FeedTerminalByte(d, byte, sink);
      }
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

// ---- Raw mode and its restore paths ------------------------------------------------------

namespace {

// The signal handlers and the atexit hook have no context argument, so the terminal's saved
// settings live here; only one terminal is ever the console of this process.
struct SavedTerminal {
  volatile sig_atomic_t raw = 0;
  int fd = -1;
  termios settings{};
  bool atexit_armed = false;
  struct sigaction old_actions[9];
  bool installed[9] = {};
};

SavedTerminal g_saved;

// The signals that end the program, by request or by a crash: each gives the terminal back, then
// goes on as it would have without us (the previous handler, or the default action).
constexpr int kRestoreSignals[9] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGABRT,
                                    SIGSEGV, SIGBUS,  SIGFPE,  SIGILL};
constexpr int kRestoreSignalCount = 9;

void RestoreSettingsOnly() {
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

}  // namespace

void MoveTerminalCursor(int fd, uint8_t row, uint8_t column) {
  char sequence[16];
  const int length = snprintf(sequence, sizeof sequence, "\x1b[%u;%uH", row + 1u, column + 1u);
  const char* bytes = sequence;
  size_t left = length > 0 ? static_cast<size_t>(length) : 0;
  while (left > 0) {
    const ssize_t n = write(fd, bytes, left);
    if (n <= 0) return;
    bytes += n;
    left -= static_cast<size_t>(n);
  }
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
  if (!g_saved.atexit_armed) {
    atexit(&AtExit);
    g_saved.atexit_armed = true;
  }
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
  g_saved.raw = 1;
  if (tcsetattr(fd, TCSANOW, &settings) != 0) {
    RestoreTerminal();
    return false;
  }
  return true;
}

void RestoreTerminal() {
  if (!g_saved.raw) return;
  RestoreSettingsOnly();
  for (int i = 0; i < kRestoreSignalCount; ++i) {
    if (g_saved.installed[i]) sigaction(kRestoreSignals[i], &g_saved.old_actions[i], nullptr);
    g_saved.installed[i] = false;
  }
}

}  // namespace platform
