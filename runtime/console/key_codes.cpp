// Key codes: the scan-code table of the console keys and the escape decoder of redirected input.
#include "runtime/console/keyboard.h"


namespace runtime {

namespace {

constexpr uint8_t kNone = 0xFF;  // a table value: no such key
constexpr uint8_t kFirstScan = 0x0F;
constexpr uint8_t kLastScan = 0xAE;


// Special codes of the console keys whose character byte is 0, by scan code 0x0F-0xAE.
constexpr std::array<uint8_t, kLastScan - kFirstScan + 1> BuildScanTable() {
  std::array<uint8_t, kLastScan - kFirstScan + 1> table{};
  for (uint8_t& value : table) value = kNone;
  auto set = [&table](uint8_t scan, uint8_t code) { table[scan - kFirstScan] = code; };
  auto run = [&set](uint8_t first_scan, const char* codes) {
    for (uint8_t i = 0; codes[i] != 0; ++i) {
      set(static_cast<uint8_t>(first_scan + i), static_cast<uint8_t>(codes[i]));
    }
  };
  auto range = [&set](uint8_t first_scan, uint8_t last_scan, uint8_t first_code) {
    for (uint8_t s = first_scan; s <= last_scan; ++s) {
      set(s, static_cast<uint8_t>(first_code + (s - first_scan)));
    }
  };
  set(0x0F, 0x09);             // Shift+Tab
  run(0x10, "QWERTYUIOP[]");   // Alt+Q ... Alt+]
  set(0x1C, 0x0D);             // Alt+Enter
  run(0x1E, "ASDFGHJKL;'");    // Alt+A ... Alt+'
  set(0x29, 0x20);             // Alt+grave accent
  run(0x2B, "\\ZXCVBNM,./");   // Alt+\ ... Alt+/
  range(0x3B, 0x44, 0x80);     // F1-F10
  set(0x47, 0x04);             // Home
  set(0x48, 0x00);             // Up
  set(0x49, 0x06);             // PgUp
  set(0x4B, 0x03);             // Left
  set(0x4C, 0x0C);             // keypad centre
  set(0x4D, 0x02);             // Right
  set(0x4F, 0x05);             // End
  set(0x50, 0x01);             // Down
  set(0x51, 0x07);             // PgDn
  set(0x52, 0x0E);             // Ins
  set(0x53, 0x0F);             // Del
  range(0x54, 0x5D, 0x90);     // Shift+F1-F10
  range(0x5E, 0x67, 0xA0);     // Ctrl+F1-F10
  range(0x68, 0x71, 0xB0);     // Alt+F1-F10
  set(0x73, 0x13);             // Ctrl+Left
  set(0x74, 0x12);             // Ctrl+Right
  set(0x75, 0x15);             // Ctrl+End
  set(0x76, 0x17);             // Ctrl+PgDn
  set(0x77, 0x14);             // Ctrl+Home
  run(0x78, "1234567890-=");   // Alt+1 ... Alt+=
  set(0x84, 0x16);             // Ctrl+PgUp
  set(0x85, 0x8A);             // F11
  set(0x86, 0x8B);             // F12
  set(0x87, 0x9A);             // Shift+F11
  set(0x88, 0x9B);             // Shift+F12
  set(0x89, 0xAA);             // Ctrl+F11
  set(0x8A, 0xAB);             // Ctrl+F12
  set(0x8B, 0xBA);             // Alt+F11
  set(0x8C, 0xBB);             // Alt+F12
  set(0x8D, 0x10);             // Ctrl+Up
  set(0x8F, 0x1C);             // Ctrl+keypad centre
  set(0x91, 0x11);             // Ctrl+Down
  set(0x92, 0x1E);             // Ctrl+Ins
  set(0x93, 0x1F);             // Ctrl+Del
  set(0x94, 0x19);             // Ctrl+Tab
  set(0x97, 0x64);             // Alt+Home
  set(0x98, 0x60);             // Alt+Up
  set(0x99, 0x66);             // Alt+PgUp
  set(0x9B, 0x63);             // Alt+Left
  set(0x9D, 0x62);             // Alt+Right
  set(0x9F, 0x65);             // Alt+End
  set(0xA0, 0x61);             // Alt+Down
  set(0xA1, 0x67);             // Alt+PgDn
  set(0xA2, 0x6E);             // Alt+Ins
  set(0xA3, 0x6F);             // Alt+Del
  set(0xA5, 0x69);             // Alt+Tab
  set(0xA6, 0x1D);             // Alt+keypad Enter
  return table;
}

constexpr auto kScanTable = BuildScanTable();

// Special codes of "ESC O x" for x from "M" to "z".
constexpr uint8_t Ss3Code(uint8_t final_byte) {
  if (final_byte >= 'q' && final_byte <= 'z') return static_cast<uint8_t>(0x80 + final_byte - 'q');
  switch (final_byte) {
    case 'M': return 0x96;
    case 'O': return 0x99;
    case 'P': return 0x90;
    case 'Q': return 0x91;
    case 'R': return 0x92;
    case 'S': return 0x93;
    case 'W': return 0x06;
    case 'X': return 0x07;
    case 'l': return 0x95;
    case 'm': return 0x94;
    case 'n': return 0x97;
    case 'p': return 0x98;
    default: return kNone;
  }
}

// Special codes of "ESC [ ... x" for x from "A" to "y".
constexpr uint8_t CsiCode(uint8_t final_byte) {
  if (final_byte >= 'p' && final_byte <= 'u') return static_cast<uint8_t>(0xC1 + final_byte - 'p');
  switch (final_byte) {
    case 'A': return 0x00;
    case 'B': return 0x01;
    case 'C': return 0x02;
    case 'D': return 0x03;
    case 'H': return 0x04;
    case 'P': return 0x0F;
    case 'R': return 0xF8;
    case 'Z': return 0x09;
    case 'n': return 0xF7;
    default: return kNone;
  }
}

constexpr uint16_t Special(uint8_t code) {
  return code == kNone ? kNoKey : static_cast<uint16_t>(0x100 + code);
}

void EmptyReplay(EscapeReader& r) {
  r.length = 0;
  r.position = 0;
}

DecodeStep ReadOn() { return DecodeStep{true, kNoKey}; }
DecodeStep Result(uint16_t key) { return DecodeStep{false, key}; }

DecodeStep Ground(EscapeReader& r, uint8_t byte) {
  r.state = DecoderState::kGround;
  if (byte == 13) return ReadOn();  // dropped when another byte follows
  if (byte == 27) {
    r.state = DecoderState::kEscape;
    return ReadOn();
  }
  EmptyReplay(r);
  return Result(byte);
}

// The end of a sequence: the bytes stay for replay when it gave no key.
DecodeStep Final(EscapeReader& r, uint16_t key) {
  r.state = DecoderState::kGround;
  if (key != kNoKey) EmptyReplay(r);
  return Result(key);
}

DecodeStep Csi(KeyboardState& kb, uint8_t byte) {
  EscapeReader& r = kb.reader;
  uint16_t& current = kb.escape_params[r.param_index];
  if (byte < '0') return Ground(r, byte);
  if (byte <= '9') {
    current = static_cast<uint16_t>(current * 10u + (byte - '0'));
    return ReadOn();
  }
  if (byte == ';') {
    r.param_index = 1;
    return ReadOn();
  }
  if (byte <= 0x40) return Ground(r, byte);
  const uint16_t p1 = kb.escape_params[0];
  const uint16_t p2 = kb.escape_params[1];
  if (byte == 'h' && p1 == 4) return Final(r, 0x10E);
  if (byte == 'l' && p1 == 4) return Final(r, 0x105);
  if (byte <= 'y') {
    if (byte == 'H' && (p1 != 0 || p2 != 0)) return Final(r, 0x1C0);
    return Final(r, Special(CsiCode(byte)));
  }
  if (byte == 'z') return Final(r, p1);
  if (byte <= '~') return Final(r, static_cast<uint16_t>(p1 + 0x95Fu - 16u * byte));
  return Final(r, byte);
}

}  // namespace

DecodeStep StartDecode(KeyboardState& keyboard) {
  EscapeReader& r = keyboard.reader;
  if (r.state == DecoderState::kGround && r.position < r.length) {
    const uint8_t byte = r.replay[r.position++];
    if (r.position == r.length) EmptyReplay(r);
    return Result(byte);
  }
  return ReadOn();
}

DecodeStep FeedDecode(KeyboardState& keyboard, uint16_t byte_or_none) {
  if (byte_or_none > 0xFF) return Result(kNoKey);  // nothing to give: state and bytes stay
  EscapeReader& r = keyboard.reader;
  const uint8_t byte = static_cast<uint8_t>(byte_or_none);
  if (r.length < kReplayBytes) r.replay[r.length++] = byte;
  switch (r.state) {
    case DecoderState::kGround:
      return Ground(r, byte);
    case DecoderState::kEscape:
      if (byte == 'O') {
        r.state = DecoderState::kSs3;
        return ReadOn();
      }
      if (byte == '[') {
        r.state = DecoderState::kCsi;
        keyboard.escape_params = {0, 0};
        r.param_index = 0;
        return ReadOn();
      }
      r.state = DecoderState::kGround;
      return Result(kNoKey);
    case DecoderState::kSs3:
      if (byte >= 'M' && byte <= 'z' && Ss3Code(byte) != kNone) {
        return Final(r, Special(Ss3Code(byte)));
      }
      r.state = DecoderState::kGround;
      return Result(kNoKey);
    case DecoderState::kCsi:
      return Csi(keyboard, byte);
  }
  return Result(kNoKey);
}

uint16_t TranslateKey(uint16_t word) {
  uint8_t character = static_cast<uint8_t>(word);
  const uint8_t scan = static_cast<uint8_t>(word >> 8);
  if (character == 0xE0) character = 0;
  if (character != 0 || scan == 0 || word == 0x0100) return character;
  if (scan >= kFirstScan && scan <= kLastScan) return Special(kScanTable[scan - kFirstScan]);
  return kNoKey;
}

}  // namespace runtime
