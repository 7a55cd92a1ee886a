#include "viewer/slide_show.h"

#include "graphics/graphics.h"
#include "graphics/vesa_modes.h"
#include "platform/pc/bios_timer.h"
#include "platform/pc/dos_files.h"
#include "platform/pc/real_memory.h"
#include "runtime/console/format_output.h"
#include "runtime/console/keyboard.h"
#include "runtime/console/startup.h"
#include "runtime/console/text_screen.h"
#include "runtime/files/dir_search.h"
#include "runtime/files/units.h"
#include "runtime/runtime.h"
#include "viewer/viewer.h"

namespace viewer {

namespace {

inline constexpr uint16_t kSearchBlock = 0;

// FNAME2 for NextFile: the end of the matches is the caller's (EndShow), any other failure IOFAIL.
inline constexpr runtime::IoLabels kNextMatchLabels{nullptr, runtime::Label::kCaller,
                                                    runtime::Label::kIoFail};

// A match is the pattern's directory part and an 8.3 name, zero-ended.
using MatchText = char[runtime::kMaxResultBytes];

// CUR_FILE = match when it fits its 66 bytes (ended by a zero byte when shorter). A longer name
// is never cut, since the cut name would be another file's: false, and CUR_FILE is unchanged.
bool TakeMatch(ViewerState& v, const MatchText& match) {
  uint16_t length = 0;
  while (length < runtime::kMaxResultBytes && match[length] != 0) ++length;
  if (length > kFileNameBytes) return false;
  v.CUR_FILE.fill(0);
  for (uint16_t i = 0; i < length; ++i) v.CUR_FILE[i] = static_cast<uint8_t>(match[i]);
  return true;
}

// One line of the report: the cursor to (row, column 20), then the format over the items.
void ReportLine(runtime::Runtime& rt, uint16_t row, runtime::CountedText format,
                const runtime::ItemList& items) {
  constexpr uint16_t kReportColumn = 20;
  uint16_t unit = kConsoleUnit;
  runtime::MoveCursor(rt, kConsoleUnit, row, kReportColumn);
  runtime::WRITE(rt, UnsignedItem(&unit), format, items);
}

// The low word of the BIOS tick count, through the real-memory primitives.
uint16_t ReadTickWord(runtime::Runtime& rt) {
  return platform::ReadRealWord(rt.pc, platform::kBiosDataSegment, platform::kTickCountOffset);
}

}  // namespace

void FirstKeyRead(runtime::Runtime& rt, ViewerState& v) {
  v.KEY = static_cast<int16_t>(runtime::ReadKey(rt, kConsoleUnit));
}

uint16_t BuildPattern(const ViewerState& v, uint8_t* pattern) {
  const uint16_t length = FileNameLength(v);
  runtime::JoinFileName(pattern, runtime::CountedText{v.PFNAME.data(), length},
                        runtime::Counted(kPictureExtension));
  return static_cast<uint16_t>(length + 1 + sizeof(kPictureExtension) - 1);
}

void FirstFile(runtime::Runtime& rt, graphics::Graphics& g, ViewerState& v) {
  uint8_t pattern[kPatternBytes];
  const uint16_t length = BuildPattern(v, pattern);
  MatchText match{};
  uint16_t kind = 0;
  // Normal files only (no system, hidden or directory entries), with the pattern's directory.
  if (runtime::FNAME1(rt, kSearchBlock, match, &kind, runtime::CountedText{pattern, length}, 0, 0,
                      0, 1, runtime::OwnLabels()) != runtime::IoCode::kOk) {
    FileNotFound(rt, g);
  }
  // Matches too long for CUR_FILE are passed over as if they had not been found.
  while (!TakeMatch(v, match)) {
    if (runtime::FNAME2(rt, kSearchBlock, match, &kind, 1, runtime::OwnLabels()) !=
        runtime::IoCode::kOk) {
      FileNotFound(rt, g);
    }
  }
}

void OpenCurrentFile(runtime::Runtime& rt, graphics::Graphics& g, ViewerState& v) {
  char name[kFileNameBytes + 1] = {};
  for (uint16_t i = 0; i < kFileNameBytes; ++i) name[i] = static_cast<char>(v.CUR_FILE[i]);
  if (runtime::OPEN(rt, kPictureUnit, name, platform::access_mode::kRead, 0,
                    static_cast<uint8_t>(runtime::OpenType::kExisting),
                    runtime::OwnLabels()) != runtime::IoCode::kOk) {
    FileNotFound(rt, g);
  }
}

void FileNotFound(runtime::Runtime& rt, graphics::Graphics& g) {
  graphics::SetVideoMode(g, kTextMode);
  runtime::STOP(rt, "Specified file not found");
}

void WaitTimerTick(runtime::Runtime& rt, ViewerState& v) {
  // A read of an unchanged count is itself a wait for the next tick on this machine, so the
  // count is compared with the tick the last call returned at rather than with a fresh first
  // read (which would make each tick of a wait two). Only inequality is asked of the low word,
  // so its wrap from 0xFFFF to 0 is a tick like any other.
  if (!v.tick_seen) {
    v.last_tick = ReadTickWord(rt);
    v.tick_seen = true;
  }
  uint16_t now = ReadTickWord(rt);
  while (now == v.last_tick) now = ReadTickWord(rt);
  v.last_tick = now;
}

void WaitDelay(runtime::Runtime& rt, ViewerState& v, int32_t delay_cs) {
  // Milliseconds over the 55-ms tick, to the nearest tick: a 32-bit product that wraps as the
  // machine's multiplication does, and a division that truncates toward zero.
  int32_t ticks = static_cast<int32_t>(static_cast<uint32_t>(delay_cs) * 10u + 27u) / 55;
  v.KEY = static_cast<int16_t>(runtime::kNoKey);  // a negative delay polls nothing
  while (ticks >= 0) {
    v.KEY = static_cast<int16_t>(runtime::ReadKey(rt, kConsoleUnit));
    if (v.KEY >= 0) return;
    // No key. Where none can come before the wait's last poll (redirected input has ended, and
    // the console has no source of keys), the emulated PC's virtual clock takes the ticks up to
    // it at once, since the polls between would all find none; elsewhere nothing is skipped.
    if (ticks > 1 && v.tick_seen) {
      const uint16_t reads = ticks < 0xFFFF ? static_cast<uint16_t>(ticks) : uint16_t{0xFFFF};
      ticks -= platform::SkipIdleTicks(rt.pc, reads);
    }
    WaitTimerTick(rt, v);
    --ticks;
  }
}

ShowStep ImageWait(runtime::Runtime& rt, ViewerState& v) {
  WaitDelay(rt, v, v.FRAME_DELAY);
  if (v.KEY < 0) return ShowStep::kWalking;
  if (v.KEY == kEnterKey) return ShowStep::kNextFile;
  if (v.KEY == kInfoKey) return ShowStep::kShowInfo;
  return ShowStep::kEndShow;
}

ShowStep FileDelayWait(runtime::Runtime& rt, ViewerState& v) {
  WaitDelay(rt, v, static_cast<int32_t>(v.FILE_DELAY));
  if (v.KEY < 0) return ShowStep::kNextFile;
  if (v.KEY == kInfoKey) return ShowStep::kShowInfo;
  if (v.KEY == kEnterKey) return ShowStep::kNextFile;
  return ShowStep::kEndShow;
}

ShowStep EndOfStream(ViewerState& v) {
  if (v.RESTART_POS == 0) return ShowStep::kFileDelayWait;
  v.FILE_POS = v.RESTART_POS;
  if (v.LOOP_COUNT >= 2) {
    --v.LOOP_COUNT;
    return ShowStep::kWalking;
  }
  // The last play: no FILE_DELAY wait and no key read.
  return ShowStep::kNextFile;
}

ShowStep NextFile(runtime::Runtime& rt, ViewerState& v) {
  MatchText match{};
  uint16_t kind = 0;
  do {
    if (runtime::FNAME2(rt, kSearchBlock, match, &kind, 1, kNextMatchLabels) !=
        runtime::IoCode::kOk) {
      return ShowStep::kEndShow;
    }
  } while (!TakeMatch(v, match));
  // The next match is found before the file just shown is closed.
  runtime::CLOSE(rt, kPictureUnit, 0);
  return ShowStep::kFileStep;
}

ShowStep ShowInfo(runtime::Runtime& rt, graphics::Graphics& g, ViewerState& v) {
  graphics::SetVideoMode(g, kTextMode);

  const runtime::ItemDescriptor name = CurFileItem(v);
  const runtime::ItemDescriptor picture[] = {UnsignedItem(&v.PIC_WIDTH),
                                             UnsignedItem(&v.PIC_HEIGHT)};
  const runtime::ItemDescriptor mode[] = {UnsignedItem(&v.CUR_MODE)};
  const runtime::ItemDescriptor video[] = {UnsignedItem(&v.MODE_WIDTH),
                                           UnsignedItem(&v.MODE_HEIGHT)};
  const runtime::ItemDescriptor shown[] = {UnsignedItem(&v.SHOW_WIDTH),
                                           UnsignedItem(&v.SHOW_HEIGHT)};

  // Labels 18 characters wide, colons in column 35, values from column 38.
  ReportLine(rt, 10, runtime::Counted("'      File Name:  'A"), runtime::ItemList{1, &name});
  ReportLine(rt, 11, runtime::Counted("'      File Size:  'I'x'I"), runtime::ItemList{2, picture});
  ReportLine(rt, 15, runtime::Counted("'     Video Mode:  'Z"), runtime::ItemList{1, mode});
  ReportLine(rt, 16, runtime::Counted("'     Video Size:  'I'x'I'x256'"),
             runtime::ItemList{2, video});
  ReportLine(rt, 19, runtime::Counted("' Displayed Area:  'I'x'I"), runtime::ItemList{2, shown});

  v.CUR_MODE = kTextMode;
  return ShowStep::kFileDelayWait;
}

}  // namespace viewer
