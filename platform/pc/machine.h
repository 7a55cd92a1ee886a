// The emulated PC: one object that owns the state of every service group (memory, DOS, BIOS,
// adapter, keyboard, clock) and the display it sits on. Everything above platform/ holds it by
// reference only and reaches it through the service headers; a test builds a fresh one in a line.
// The display sees the PC only through the screen view the machine fills (ViewOfScreen) and
// hands the user's input to the machine as its DisplayInput.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/display/display_input.h"
#include "platform/display/screen_view.h"
#include "platform/display/snapshot_state.h"
#include "platform/pc/bios_keyboard.h"
#include "platform/pc/bios_timer_state.h"
#include "platform/pc/bios_video_state.h"
#include "platform/pc/dos_files_state.h"
#include "platform/pc/dos_process.h"
#include "platform/pc/dos_process_state.h"
#include "platform/pc/dos_search_state.h"
#include "platform/pc/dos_vectors_state.h"
#include "platform/pc/keyboard_state.h"
#include "platform/pc/real_memory_state.h"
#include "platform/pc/vesa_bios_state.h"
#include "platform/pc/video_adapter.h"
#include "platform/pc/video_adapter_state.h"

namespace platform {

// How the hardware is set up: from the TORV_* variables in the binary, directly in tests.
struct MachineConfig {
  DosVersion dos_version{5, 0};
  // The command tail as DOS passes it (without the length byte and the carriage return).
  std::string command_tail;
  // Host descriptors behind DOS handles 0, 1 and 2. The machine does not close them.
  int stdin_fd = 0;
  int stdout_fd = 1;
  int stderr_fd = 2;
  // The host's current directory is the current directory of drive C: unless this names another.
  std::string current_directory;
  // The terminal as the console's key source; off in tests unless they ask for it.
  bool use_terminal = false;
  // The terminal on standard output shows the text screen, so cursor moves of the active page
  // reach it. The host sets it when standard output is a terminal; off in tests unless they ask.
  bool terminal_display = false;
  // The keyboard BIOS: with the enhanced services (the default) or the plain ones only.
  KeyboardBiosKind keyboard_bios = KeyboardBiosKind::kEnhanced;
  // The display adapter and its BIOS (TORV_ADAPTER, TORV_VESA_*).
  AdapterDescription adapter = SvgaAdapter();
  // The tick count's clock: virtual in tests unless they ask for the host's.
  ClockKind clock = ClockKind::kVirtual;
  // The tick count at power-on; without one, the host clock starts at the ticks since the host's
  // local midnight and the virtual clock at 0.
  std::optional<uint32_t> initial_tick_count;
  // Where the screen goes (TORV_DISPLAY) and where snapshots are written (TORV_SNAPSHOT; empty:
  // none).
  DisplayKind display = DisplayKind::kNone;
  // TORV_DISPLAY was unset: a window that cannot be opened gives way to the next choice.
  bool display_by_default = false;
  // The window opens full screen (TORV_FULLSCREEN=yes).
  bool fullscreen = false;
  std::string snapshot_directory;
  // The pictures the host names by their host paths, in its order: drive D:, whose root lists
  // them in that order under 8.3 names (dos_names.h). Empty: there is no drive D:.
  std::vector<std::string> picture_files;
};

// The tail DOS builds from a typed command line: empty without arguments, otherwise a blank and
// the arguments joined with single blanks. False when it would be longer than 126 characters.
bool BuildCommandTail(const std::vector<std::string>& args, std::string* tail);

struct Machine final : DisplayInput {
  explicit Machine(const MachineConfig& machine_config);
  ~Machine() override;
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  MachineConfig config;
  RealMemoryState memory;
  DosProcessState process;
  DosSearchState search;
  DosVectorsState vectors;
  KeyboardState keyboard;
  BiosVideoState video;
  VideoAdapterState adapter;
  VesaBiosState vesa;
  TimerState timer;
  SnapshotState snapshot;
  std::unique_ptr<Display> display;
  // Why the display the configuration asked for could not be had (the none display stands in).
  std::string display_error;
  // The display's size changed: the next wait refreshes it even without a change of the screen.
  bool display_resized = false;
  // What Terminate does with the exit code (INT 21h AH=4Ch); it must not return. Null: Terminate
  // throws ProgramExit, which the in-process tests catch. The torv executable ends the process
  // there (after GiveBack), so that nothing is unwound and nothing freed that the host frees.
  void (*end_process)(Machine& pc, uint8_t exit_code) = nullptr;

  // Gives back what the machine changed on the host: the display's screen, the terminal's colours
  // and raw mode, the signal handlers of the shell's offsets, the host descriptors of DOS handles.
  // The first call does it; the destructor calls it too.
  void GiveBack();
  bool given_back = false;

  // The last member: its read-ahead blocks' bytes (128 KiB, untouched until a file is read) lie
  // behind all the rest, so that the machine's other state shares its first pages.
  DosFilesState files;

  // The display's input (platform/display/display_input.h): keys and shift states into the
  // keyboard BIOS, a close request ends the program with exit code 0.
  void KeyDown(uint16_t word, const ShiftStates& shifts, bool toggles_insert) override;
  void KeyUp(const ShiftStates& shifts) override;
  [[noreturn]] void CloseRequested() override;
  void Resized() override;
  int KeyTerminal() const override;
  void TerminalBytes(const uint8_t* bytes, size_t count) override;
};

// The screen as the displays see it: the adapter's memory, DAC, layout and change count, the
// cursor of page 0, the picture's name. The pointers stay valid until the next mode set.
ScreenView ViewOfScreen(Machine& pc);

// The program looks at the keyboard (a check or a read, through the BIOS or DOS), reads the tick
// count, or goes on waiting: a snapshot when the graphics screen changed since the last look
// (platform/display/snapshot.h), then the display's events, and a refresh when the screen
// changed (or the display was resized) and the last refresh is at least kRefreshIntervalNs ago.
// A refresh held back by that pacing is due at the deadline RefreshDeadline gives.
void ScreenAtWait(Machine& pc);

// When a refresh held back by the pacing is due (CLOCK_MONOTONIC): the last refresh plus
// kRefreshIntervalNs while the screen shown is not the screen as it stands, else INT64_MAX.
int64_t RefreshDeadline(const Machine& pc);

// The program sleeps in a wait until wake_ns (CLOCK_MONOTONIC), through the display (a window
// handles its events meanwhile). A held-back refresh is shown at its deadline, in the middle of
// the sleep, rather than at the wait's next round.
void SleepInWait(Machine& pc, int64_t wake_ns);

}  // namespace platform
