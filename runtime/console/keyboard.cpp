#include "runtime/console/keyboard.h"

#include "platform/pc/bios_keyboard.h"
#include "platform/pc/dos_files.h"
#include "platform/pc/dos_vectors.h"
#include "platform/pc/real_memory.h"
#include "runtime/files/record_input.h"
#include "runtime/files/units.h"
#include "runtime/runtime.h"

namespace runtime {

namespace {

// A plain scan code without a remap becomes the word 0xFF00, which TranslateKey turns into no key
// because 0xFF lies beyond its table.
constexpr uint8_t kNone = 0xFF;

// The plain services number F11 and F12 and their Shift, Ctrl and Alt forms from 0x98 on.
constexpr uint8_t RemapPlainScan(uint8_t scan) {
  switch (scan) {
    case 0x98: return 0x85;
    case 0x99: return 0x86;
    case 0xA2: return 0x87;
    case 0xA3: return 0x88;
    case 0xAC: return 0x89;
    case 0xAD: return 0x8A;
    case 0xB6: return 0x8B;
    case 0xB7: return 0x8C;
    default: return kNone;
  }
}

}  // namespace

uint16_t PollKey(Runtime& rt) {
  platform::Machine& pc = rt.pc;
  KeyboardState& kb = rt.keyboard;
  if (kb.services == KeyServices::kUndecided) {
    // Keys typed before this call, wherever they wait, go with the buffer's contents.
    platform::TakeTypedKeys(pc);
    const uint16_t head =
        platform::ReadRealWord(pc, platform::kBiosDataSegment, platform::bda::kKeyBufferHead);
    platform::WriteRealWord(pc, platform::kBiosDataSegment, platform::bda::kKeyBufferTail, head);
    // With the buffer empty, this word is the next one to be read, so getting it back proves the
    // enhanced read works. A failed store skips that read.
    const bool stored = platform::StoreKeystroke(pc, kNoKey) == 0;
    if (stored && platform::ReadEnhancedKeystroke(pc) == kNoKey) {
      kb.services = KeyServices::kEnhanced;
    } else {
      kb.services = KeyServices::kPlain;
      // The test word is still in the buffer when the enhanced read did not take it; it is
      // nobody's key.
      platform::WriteRealWord(pc, platform::kBiosDataSegment, platform::bda::kKeyBufferTail,
                              platform::ReadRealWord(pc, platform::kBiosDataSegment,
                                                     platform::bda::kKeyBufferHead));
    }
  }
  uint16_t waiting = 0;
  if (kb.services == KeyServices::kEnhanced) {
    if (platform::CheckEnhancedKeystroke(pc, &waiting)) return platform::ReadEnhancedKeystroke(pc);
  } else if (platform::CheckKeystroke(pc, &waiting)) {
    uint16_t word = platform::ReadKeystroke(pc);
    const uint8_t scan = static_cast<uint8_t>(word >> 8);
    // F11 arrives as 0x9800 and leaves as 0x8500, the enhanced form, which TranslateKey makes
    // 0x18A.
    if ((word & 0xFF) == 0 && scan >= 0x98 && scan <= 0xB7) {
      word = static_cast<uint16_t>(RemapPlainScan(scan) << 8);
    }
    return word;
  }
  platform::DosIdle(pc);
  return kNoKey;
}

uint16_t GetShiftState(Runtime& rt) { return platform::GetExtendedShiftFlags(rt.pc); }

uint16_t ReadKey(Runtime& rt, uint16_t unit) {
  if (UnitDeviceInfo(rt, unit) == platform::device_info::kCookedConsole) {
    const uint16_t word = PollKey(rt);
    return word == kNoKey ? kNoKey : TranslateKey(word);
  }
  // Redirected bytes come from the run-time's own pages of a file, unseen by DOS: the PC is told
  // of the look (its snapshots and display follow the keyboard's looks).
  platform::LookAtRedirectedKeys(rt.pc);
  DecodeStep step = StartDecode(rt.keyboard);
  while (step.need_byte) {
    uint8_t byte = 0;
    ItemDescriptor variable;
    variable.address = &byte;
    variable.type = 0;
    variable.size = 1;
    variable.count = 1;
    uint16_t count = 1;
    const IoCode code = GET(rt, unit, variable, &count, 0, kDefaultLabels);
    step = FeedDecode(rt.keyboard, code == IoCode::kOk && count == 1 ? byte : kNoKey);
  }
  return step.key;
}

}  // namespace runtime
