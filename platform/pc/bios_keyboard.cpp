#include "platform/pc/bios_keyboard.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>

#include "platform/display/display.h"
#include "platform/pc/machine.h"
#include "platform/pc/real_memory.h"
#include "platform/display/terminal.h"

namespace platform {

namespace {

constexpr uint16_t kBda = kBiosDataSegment;

// The buffer's bounds as the BIOS data area gives them; bounds that cannot describe a buffer
// (end not above start by at least two words, odd sizes) fall back to the power-on ones, so that
// no pointer walks off through a corrupt data area.
struct Bounds {
  uint16_t start;
  uint16_t end;
};

Bounds BufferBounds(Machine& pc) {
  const uint16_t start = ReadRealWord(pc, kBda, bda::kKeyBufferStart);
  const uint16_t end = ReadRealWord(pc, kBda, bda::kKeyBufferEnd);
  if (end < start + 4 || ((end - start) & 1) != 0 || (start & 1) != 0) {
    return Bounds{bda::kKeyBufferFirst, bda::kKeyBufferLimit};
  }
  return Bounds{start, end};
}

// A head or tail offset brought inside the buffer.
uint16_t Inside(const Bounds& b, uint16_t offset) {
  if (offset < b.start || offset >= b.end || ((offset - b.start) & 1) != 0) return b.start;
  return offset;
}

uint16_t Advance(const Bounds& b, uint16_t offset) {
  offset = static_cast<uint16_t>(offset + 2);
  return offset >= b.end ? b.start : offset;
}

bool PeekWord(Machine& pc, uint16_t* word) {
  const Bounds b = BufferBounds(pc);
  const uint16_t head = Inside(b, ReadRealWord(pc, kBda, bda::kKeyBufferHead));
  const uint16_t tail = Inside(b, ReadRealWord(pc, kBda, bda::kKeyBufferTail));
  if (head == tail) return false;
  *word = ReadRealWord(pc, kBda, head);
  return true;
}

// How many more words the buffer takes before it is full.
int FreeWords(Machine& pc) {
  const Bounds b = BufferBounds(pc);
  const uint16_t head = Inside(b, ReadRealWord(pc, kBda, bda::kKeyBufferHead));
  const uint16_t tail = Inside(b, ReadRealWord(pc, kBda, bda::kKeyBufferTail));
  const int size = b.end - b.start;
  const int used = (tail - head + size) % size;
  return (size - used) / 2 - 1;
}

void DropWord(Machine& pc) {
  const Bounds b = BufferBounds(pc);
  const uint16_t head = Inside(b, ReadRealWord(pc, kBda, bda::kKeyBufferHead));
  WriteRealWord(pc, kBda, bda::kKeyBufferHead, Advance(b, head));
}

// How the plain services give an enhanced keyboard's word; false for a key they do not know.
bool PlainWord(uint16_t word, uint16_t* plain) {
  const uint8_t scan = static_cast<uint8_t>(word >> 8);
  const uint8_t character = static_cast<uint8_t>(word);
  if (scan == 0xE0) {  // keypad Enter, Ctrl+keypad Enter, keypad "/": their main-keyboard twins
    *plain = character == 0x2F ? 0x352F : static_cast<uint16_t>(0x1C00 | character);
    return true;
  }
  if (character == 0xE0 && scan != 0) {  // a grey key
    *plain = static_cast<uint16_t>(word & 0xFF00);
    return scan <= 0x84;
  }
  if (character != 0 || scan <= 0x84) {
    *plain = word;
    return true;
  }
  // F11, F12 and their Shift, Ctrl and Alt forms in the older numbering.
  constexpr uint8_t kOlderNumbers[8] = {0x98, 0x99, 0xA2, 0xA3, 0xAC, 0xAD, 0xB6, 0xB7};
  if (scan >= 0x85 && scan <= 0x8C) {
    *plain = static_cast<uint16_t>(kOlderNumbers[scan - 0x85] << 8);
    return true;
  }
  return false;
}

bool CheckPlain(Machine& pc, uint16_t* word) {
  uint16_t raw = 0;
  while (PeekWord(pc, &raw)) {
    if (PlainWord(raw, word)) return true;
    DropWord(pc);
  }
  return false;
}

bool HasEnhancedServices(Machine& pc) {
  return pc.config.keyboard_bios == KeyboardBiosKind::kEnhanced;
}

// Sleeps until the key source may have something, at most a tick of the timer (so that the
// screen is looked at again) and no later than the deadline of a refresh the pacing held back
// (which the next round shows): in poll on the terminal, or in the display's event wait.
void WaitForConsoleInput(Machine& pc) {
  constexpr int64_t kLongestWaitNs = 55000000;
  const int64_t now = MonotonicNs();
  const int64_t wake = std::min(now + kLongestWaitNs, RefreshDeadline(pc));
  if (pc.keyboard.terminal_raw && !pc.keyboard.terminal_gone) {
    pollfd p{pc.keyboard.terminal_fd, POLLIN, 0};
    // Whole milliseconds, rounded up: poll never wakes before the deadline.
    poll(&p, 1, static_cast<int>((std::max<int64_t>(wake - now, 0) + 999999) / 1000000));
    return;
  }
  pc.display->SleepUntil(wake);
}

// Waits for check to find a key, pumping the console; false when no key can ever come. Each round
// is a wait for the screen: snapshots and the display's refresh.
template <typename Check>
bool WaitForKey(Machine& pc, Check check, uint16_t* word) {
  for (;;) {
    ScreenAtWait(pc);
    PumpConsoleKeys(pc);
    if (check(pc, word)) return true;
    if (!ConsoleCanDeliverKeys(pc)) return false;
    WaitForConsoleInput(pc);
  }
}

void EmitToBuffer(void* context, uint16_t word) { KeyArrived(*static_cast<Machine*>(context), word); }

}  // namespace

void InitKeyboard(Machine& pc) {
  pc.keyboard = KeyboardState{};
  WriteRealWord(pc, kBda, bda::kKeyBufferStart, bda::kKeyBufferFirst);
  WriteRealWord(pc, kBda, bda::kKeyBufferEnd, bda::kKeyBufferLimit);
  WriteRealWord(pc, kBda, bda::kKeyBufferHead, bda::kKeyBufferFirst);
  WriteRealWord(pc, kBda, bda::kKeyBufferTail, bda::kKeyBufferFirst);
  WriteRealByte(pc, kBda, bda::kShiftFlags, 0);
  WriteRealByte(pc, kBda, bda::kShiftFlags2, 0);
  WriteRealByte(pc, kBda, bda::kKeyboardFlags3, HasEnhancedServices(pc) ? 0x10 : 0x00);
  if (pc.config.use_terminal && EnterTerminalRawMode(pc.config.stdin_fd)) {
    pc.keyboard.terminal_raw = true;
    pc.keyboard.terminal_fd = pc.config.stdin_fd;
  }
}

void ShutdownKeyboard(Machine& pc) {
  if (pc.keyboard.terminal_raw) RestoreTerminal();
  pc.keyboard.terminal_raw = false;
  pc.keyboard.terminal_fd = -1;
}

void SetShiftStates(Machine& pc, const ShiftStates& shifts, bool toggles_insert) {
  using namespace shift_bits;
  uint8_t own = ReadRealByte(pc, kBda, bda::kShiftFlags) & (kInsertOn | kScrollLockOn);
  if (toggles_insert) own ^= kInsertOn;
  const uint8_t kept3 = ReadRealByte(pc, kBda, bda::kKeyboardFlags3) & ~(kRightCtrl | kRightAlt);
  WriteRealByte(pc, kBda, bda::kShiftFlags,
                static_cast<uint8_t>((shifts.flags & ~(kInsertOn | kScrollLockOn)) | own));
  WriteRealByte(pc, kBda, bda::kShiftFlags2, shifts.flags2);
  WriteRealByte(pc, kBda, bda::kKeyboardFlags3,
                static_cast<uint8_t>(kept3 | (shifts.flags3 & (kRightCtrl | kRightAlt))));
}

bool ConsoleCanDeliverKeys(Machine& pc) {
  if (pc.display && pc.display->DeliversKeys()) return true;
  return pc.keyboard.terminal_raw && !pc.keyboard.terminal_gone;
}

void PumpConsoleKeys(Machine& pc) {
  KeyboardState& kb = pc.keyboard;
  if (!ConsoleCanDeliverKeys(pc)) return;
  const KeyWordSink sink{&EmitToBuffer, &pc};
  for (;;) {
    // A byte makes at most one word, and a pending ESC one more; what does not fit waits in the
    // terminal until the program has read keys, so typing ahead loses nothing.
    const bool pending = TerminalPending(kb.decoder);
    const int room = FreeWords(pc) - (pending ? 1 : 0);
    if (room <= 0) return;
    pollfd p{kb.terminal_fd, POLLIN, 0};
    const int ready = poll(&p, 1, pending ? kEscapeWaitMs : 0);
    if (ready < 0) return;  // interrupted: the next pump goes on
    if (ready == 0) {
      if (pending) TerminalQuiet(kb.decoder, sink);
      return;
    }
    uint8_t bytes[64];
    const size_t wanted = room < static_cast<int>(sizeof bytes) ? static_cast<size_t>(room)
                                                                : sizeof bytes;
    const ssize_t n = (p.revents & POLLIN) ? read(kb.terminal_fd, bytes, wanted) : 0;
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
      // Readable (or hung up) yet nothing to read: the terminal has gone.
      TerminalQuiet(kb.decoder, sink);
      kb.terminal_gone = true;
      return;
    }
    for (ssize_t i = 0; i < n; ++i) FeedTerminalByte(kb.decoder, bytes[i], sink);
  }
}

void FeedConsoleBytes(Machine& pc, const uint8_t* bytes, size_t count) {
  const KeyWordSink sink{&EmitToBuffer, &pc};
  for (size_t i = 0; i < count; ++i) FeedTerminalByte(pc.keyboard.decoder, bytes[i], sink);
}

bool KeyArrived(Machine& pc, uint16_t word) { return StoreKeystroke(pc, word) == 0; }

void TakeTypedKeys(Machine& pc) {
  KeyboardState& kb = pc.keyboard;
  if (!ConsoleCanDeliverKeys(pc)) return;
  const KeyWordSink sink{&EmitToBuffer, &pc};
  for (;;) {
    pollfd p{kb.terminal_fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0 || (p.revents & POLLIN) == 0) break;
    uint8_t bytes[64];
    const ssize_t n = read(kb.terminal_fd, bytes, sizeof bytes);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) FeedTerminalByte(kb.decoder, bytes[i], sink);
  }
  // A sequence begun before now is decided as it stands.
  if (TerminalPending(kb.decoder)) TerminalQuiet(kb.decoder, sink);
}

void LookAtRedirectedKeys(Machine& pc) { ScreenAtWait(pc); }

// INT 16h AH=00h: read keystroke.
uint16_t ReadKeystroke(Machine& pc) {
  uint16_t word = 0;
  if (!WaitForKey(pc, &CheckPlain, &word)) return 0;
  DropWord(pc);
  return word;
}

// INT 16h AH=01h: check for keystroke.
bool CheckKeystroke(Machine& pc, uint16_t* word) {
  ScreenAtWait(pc);
  PumpConsoleKeys(pc);
  return CheckPlain(pc, word);
}

// INT 16h AH=02h: get shift flags.
uint8_t GetShiftFlags(Machine& pc) { return ReadRealByte(pc, kBda, bda::kShiftFlags); }

// INT 16h AH=05h: store keystroke in the keyboard buffer.
uint8_t StoreKeystroke(Machine& pc, uint16_t word) {
  const Bounds b = BufferBounds(pc);
  const uint16_t head = Inside(b, ReadRealWord(pc, kBda, bda::kKeyBufferHead));
  const uint16_t tail = Inside(b, ReadRealWord(pc, kBda, bda::kKeyBufferTail));
  const uint16_t next = Advance(b, tail);
  if (next == head) return 1;
  WriteRealWord(pc, kBda, tail, word);
  WriteRealWord(pc, kBda, bda::kKeyBufferTail, next);
  return 0;
}

// INT 16h AH=10h: read enhanced keystroke.
uint16_t ReadEnhancedKeystroke(Machine& pc) {
  if (!HasEnhancedServices(pc)) return 0x1000;
  uint16_t word = 0;
  if (!WaitForKey(pc, &PeekWord, &word)) return 0;
  DropWord(pc);
  return word;
}

// INT 16h AH=11h: check for enhanced keystroke.
bool CheckEnhancedKeystroke(Machine& pc, uint16_t* word) {
  if (!HasEnhancedServices(pc)) return false;
  ScreenAtWait(pc);
  PumpConsoleKeys(pc);
  return PeekWord(pc, word);
}

// INT 16h AH=12h: get extended shift flags.
uint16_t GetExtendedShiftFlags(Machine& pc) {
  if (!HasEnhancedServices(pc)) return 0x1200;
  const uint8_t flags2 = ReadRealByte(pc, kBda, bda::kShiftFlags2);
  const uint8_t flags3 = ReadRealByte(pc, kBda, bda::kKeyboardFlags3);
  uint8_t high = static_cast<uint8_t>(flags2 & 0x73);  // left Ctrl, left Alt, Scroll/Num/Caps down
  high = static_cast<uint8_t>(high | (flags3 & 0x0C));  // right Ctrl, right Alt
  if (flags2 & 0x04) high |= 0x80;                      // SysRq down
  return static_cast<uint16_t>(high << 8 | GetShiftFlags(pc));
}

}  // namespace platform
