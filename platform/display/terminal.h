// The host terminal as the console's key source: raw mode while the program runs, and the bytes
// it sends turned into the BIOS words of the enhanced keyboard; and as the text screen's display,
// whose cursor follows the BIOS's.
//
// Raw mode: no echo, no line editing, no signals from keys (Ctrl-C, Ctrl-\ and Ctrl-Z arrive as
// keys), no flow control and no carriage-return translation on input; output processing stays on,
// so a line feed written by the program still starts a new line. The terminal's own settings come
// back on every way out: the machine's end (normal end and Terminate), SIGINT, SIGTERM, SIGHUP and
// SIGQUIT and the crash signals (restored, then the process dies of the same signal), and an
// atexit safety net. The screen a display changed (SetScreenRestore) and the colours the
// program's text changed (TerminalTextWritten) come back on the same paths.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

// What the terminal decoder is in the middle of.
// kString: inside an application program command (ESC _ ... ESC \), the form of a kitty graphics
// answer that came after the display stopped waiting for it; kStringEscape: an ESC inside one.
enum class TerminalDecodeState : uint8_t { kGround, kEscape, kCsi, kSs3, kString, kStringEscape };

inline constexpr uint8_t kTerminalParams = 4;

// Turns the bytes a terminal sends into the BIOS words of the enhanced keyboard.
struct TerminalDecoder {
  TerminalDecodeState state = TerminalDecodeState::kGround;
  std::array<uint16_t, kTerminalParams> params{};
  uint8_t param_count = 0;   // parameters begun so far (a digit or ";" begins one)
  bool private_marker = false;  // an intermediate or private byte: the sequence is not a key
};

// How the decoder hands on the words it makes.
struct KeyWordSink {
  void (*emit)(void* context, uint16_t word) = nullptr;
  void* context = nullptr;
};

// One byte from the terminal. Printable characters get the scan codes of a US keyboard, Enter
// 1C0Dh, Backspace (08h or 7Fh) 0E08h, Tab 0F09h, Ctrl+letters their letter's scan code; xterm's
// cursor, editing and function-key sequences (CSI and SS3, with modifier parameters) their BIOS
// words; ESC and a letter or digit is that key with Alt. Unknown sequences are dropped.
void FeedTerminalByte(TerminalDecoder& decoder, uint8_t byte, KeyWordSink sink);
// No further byte came within 25 ms: a lone ESC is the Esc key (011Bh); a half sequence is
// dropped.
void TerminalQuiet(TerminalDecoder& decoder, KeyWordSink sink);
// True when the decoder holds the start of a sequence (a pause then decides what it was).
bool TerminalPending(const TerminalDecoder& decoder);

// The pause after which an ESC stands alone.
inline constexpr int kEscapeWaitMs = 25;

// Writes count bytes to fd, going on after short and interrupted writes, and waiting for the
// terminal to take more when it is in non-blocking mode (left so by another program sharing it:
// its flags are never changed here). False when an error stopped it before the last byte. Only
// write(2) and poll(2): safe in a signal handler.
bool WriteToTerminal(int fd, const char* bytes, size_t count);

// Waits until fd takes more bytes after a write failed with EAGAIN; false when it never will (an
// error or a hang-up).
bool WaitUntilWritable(int fd);

// The program wrote count bytes of text to the terminal fd. When they hold an escape sequence
// (which may set colours and attributes), the terminal's default colours and attributes are given
// back on every way out: ResetTerminalColours at the machine's end, the signal paths and exit.
void TerminalTextWritten(int fd, const uint8_t* bytes, size_t count);
// Gives the terminal its default colours and attributes back (ESC [ 0 m) when the program's text
// may have changed them; nothing otherwise.
void ResetTerminalColours();

// Moves the cursor of the terminal on fd to row, column (0-based) with the ANSI sequence.
void MoveTerminalCursor(int fd, uint8_t row, uint8_t column);

// Puts the terminal on fd into raw mode and arms the restore paths. False when fd is no terminal.
bool EnterTerminalRawMode(int fd);
// The bytes that give the terminal's screen back (leave the alternate screen, show the cursor,
// reset the colours) while a display has changed it, written to fd on every way out before the
// settings come back; count 0 when there is nothing to give back.
inline constexpr int kScreenRestoreBytes = 64;
void SetScreenRestore(int fd, const char* bytes, int count);

// Gives the terminal its screen and settings back; safe to call more than once.
void RestoreTerminal();

}  // namespace platform
