#include "platform/pc/machine.h"

#include <unistd.h>

#include <cstdint>

#include "platform/display/snapshot.h"
#include "platform/display/terminal.h"
#include "platform/pc/bios_video.h"

namespace platform {

Machine::Machine(const MachineConfig& machine_config) : config(machine_config) {
  // The display first: when a window chosen by default cannot be opened, the terminal (or none)
  // takes its place, and with it the terminal becomes the console again.
  display = MakeDisplay(config.display, config.fullscreen, config.stdout_fd, *this, &display_error);
  if (!display && config.display_by_default) {
    config.display = DefaultDisplay(false, isatty(config.stdout_fd) != 0);
    config.use_terminal = isatty(config.stdin_fd) != 0;
    config.terminal_display = isatty(config.stdout_fd) != 0;
    display_error.clear();
    display =
        MakeDisplay(config.display, config.fullscreen, config.stdout_fd, *this, &display_error);
  }
  if (!display) {
    display = MakeDisplay(DisplayKind::kNone, false, config.stdout_fd, *this, &display_error);
  }
  InitRealMemory(*this);
  InitTimer(*this);
  InitDosProcess(*this);
  InitDosFiles(*this);
  InitDosSearch(*this);
  InitDosVectors(*this);
  InitVideoAdapter(*this);
  InitVesaBios(*this);
  InitBiosVideo(*this);
  InitKeyboard(*this);
  snapshot = SnapshotState{};
  snapshot.directory = config.snapshot_directory;
}

Machine::~Machine() { GiveBack(); }

void Machine::GiveBack() {
  if (given_back) return;
  given_back = true;
  // The display goes first: it gives back the screen it changed before the terminal's settings.
  if (display) display->Finish(ViewOfScreen(*this));
  display.reset();
  ResetTerminalColours();
  ShutdownKeyboard(*this);
  ShutdownDosFiles(*this);
}

void Machine::KeyDown(uint16_t word, const ShiftStates& shifts, bool toggles_insert) {
  SetShiftStates(*this, shifts, toggles_insert);
  if (word != 0) KeyArrived(*this, word);
}

void Machine::KeyUp(const ShiftStates& shifts) { SetShiftStates(*this, shifts, false); }

void Machine::CloseRequested() {
  // Closing the display ends the program at once: the machine's end gives everything back.
  Terminate(*this, 0);
}

void Machine::Resized() { display_resized = true; }

int Machine::KeyTerminal() const {
  return keyboard.terminal_raw && !keyboard.terminal_gone ? keyboard.terminal_fd : -1;
}

void Machine::TerminalBytes(const uint8_t* bytes, size_t count) {
  FeedConsoleBytes(*this, bytes, count);
}

ScreenView ViewOfScreen(Machine& pc) {
  const ScreenLayout& layout = AdapterLayout(pc);
  const CursorInfo cursor = GetCursorPosition(pc, 0);
  ScreenView view;
  view.format = layout.format;
  view.width = layout.width;
  view.height = layout.height;
  view.bytes_per_line = layout.bytes_per_line;
  view.memory = VideoMemory(pc);
  view.memory_bytes = VideoMemoryBytes(pc);
  view.dac = &AdapterDac(pc);
  view.generation = ScreenGeneration(pc);
  view.cursor_row = cursor.row;
  view.cursor_column = cursor.column;
  view.cursor_shape = cursor.shape;
  view.picture_name = pc.files.last_picture_name.c_str();
  return view;
}

void ScreenAtWait(Machine& pc) {
  if (!pc.snapshot.directory.empty()) {
    SnapshotAtWait(pc.snapshot, ViewOfScreen(pc), pc.config.stderr_fd);
  }
  if (!pc.display) return;
  Display& display = *pc.display;
  display.PumpEvents();
  const uint64_t generation = ScreenGeneration(pc);
  if (display.refreshed_once && display.shown_generation == generation && !pc.display_resized) {
    return;
  }
  const int64_t now = MonotonicNs();
  if (display.refreshed_once && now - display.refreshed_ns < kRefreshIntervalNs) return;
  display.Refresh(ViewOfScreen(pc));
  display.shown_generation = generation;
  display.refreshed_ns = now;
  display.refreshed_once = true;
  pc.display_resized = false;
}

int64_t RefreshDeadline(const Machine& pc) {
  if (!pc.display) return INT64_MAX;
  const Display& display = *pc.display;
  // Never refreshed: the next look refreshes at once, so nothing is held back.
  if (!display.refreshed_once) return INT64_MAX;
  if (display.shown_generation == ScreenGeneration(pc) && !pc.display_resized) return INT64_MAX;
  return display.refreshed_ns + kRefreshIntervalNs;
}

void SleepInWait(Machine& pc, int64_t wake_ns) {
  for (;;) {
    const int64_t due = RefreshDeadline(pc);
    if (due >= wake_ns) break;
    pc.display->SleepUntil(due);
    // Past the deadline, this look refreshes, and the next deadline (if any) lies later.
    ScreenAtWait(pc);
  }
  pc.display->SleepUntil(wake_ns);
}

}  // namespace platform
