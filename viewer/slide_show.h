// Slide-show control: finding and opening the files of the pattern, the waits between images and
// files with the keys that end them, the restart of looping animations, and the picture report.
//
// Every step runs over the run-time rt, the graphics record g and the viewer's data v, and says
// which step of the show comes next; the main sequence (viewer.cpp) runs the steps in a loop.
// The steps that end the program (the file-not-found step, EndShow) never return.
#pragma once

#include <cstdint>

#include "viewer/data_areas.h"

namespace viewer {

// The steps of a show once its first file has been found.
enum class ShowStep : uint8_t {
  kFileStep,       // open CUR_FILE as unit 1 and start walking it
  kWalking,        // the block loop, up to the end of an image or of the stream
  kImageWait,      // FRAME_DELAY after an image
  kEndOfStream,    // restart a looping animation, or go to the FILE_DELAY wait
  kFileDelayWait,  // FILE_DELAY after a file, and after the report
  kShowInfo,       // the text report on the current picture
  kNextFile,       // the next match of the pattern
  kEndShow,        // the marker test and the exit splash; ends the program
};

inline constexpr uint16_t kEnterKey = 13;
inline constexpr uint16_t kInfoKey = 63;  // "?"

// The extension always appended to PFNAME.
inline constexpr char kPictureExtension[] = "GIF";
// Room for the pattern: all 66 bytes of PFNAME, ".", "GIF" and the zero byte.
inline constexpr uint16_t kPatternBytes = 66 + 1 + 3 + 1;

// The key read before the mode list: its first ReadKey empties the type-ahead buffer, so keys
// typed before the start are dropped. KEY receives the code, which nothing reads.
void FirstKeyRead(runtime::Runtime& rt, ViewerState& v);

// Writes the search pattern into pattern (kPatternBytes): PFNAME up to its zero byte (at most 66
// characters), ".GIF" and a zero byte. Returns its length without the zero byte.
uint16_t BuildPattern(const ViewerState& v, uint8_t* pattern);

// The first file: the pattern's first match (normal files only) into CUR_FILE. Ends the program
// with the file-not-found step when nothing matches or the search fails.
void FirstFile(runtime::Runtime& rt, graphics::Graphics& g, ViewerState& v);

// The open of the file step: CUR_FILE, with a zero byte after its 66 bytes, as unit 1, read only.
// Ends the program with the file-not-found step when it cannot be opened. The walk follows.
void OpenCurrentFile(runtime::Runtime& rt, graphics::Graphics& g, ViewerState& v);

// The file-not-found step: text mode 3 (CUR_MODE kept), then STOP "Specified file not found".
[[noreturn]] void FileNotFound(runtime::Runtime& rt, graphics::Graphics& g);

// Returns at the next change of the low word of the BIOS tick count (0040:006C) after the one
// the previous call returned at.
void WaitTimerTick(runtime::Runtime& rt, ViewerState& v);

// Waits delay_cs hundredths of a second, rounded to the nearest 55-ms tick, polling the keyboard
// once a tick: at most t + 1 ticks with t = (delay_cs x 10 + 27) / 55 in signed 32-bit
// arithmetic. KEY holds the key that ended the wait, or a negative value when none came.
void WaitDelay(runtime::Runtime& rt, ViewerState& v, int32_t delay_cs);

// The wait after an image: WaitDelay with FRAME_DELAY, then the walk goes on (no key), or
// NextFile (Enter), ShowInfo ("?") or EndShow (any other key).
ShowStep ImageWait(runtime::Runtime& rt, ViewerState& v);

// The wait after a file and after the report: WaitDelay with FILE_DELAY, then NextFile (no key,
// Enter), ShowInfo ("?") or EndShow (any other key).
ShowStep FileDelayWait(runtime::Runtime& rt, ViewerState& v);

// The end of a stream: a looping animation with plays left starts again at RESTART_POS; its last
// play goes straight to NextFile; a file without a restart position goes to the FILE_DELAY wait.
ShowStep EndOfStream(ViewerState& v);

// The next match of the pattern into CUR_FILE, then CLOSE of unit 1 and the file step; EndShow
// when nothing more matches (unit 1 stays open). Other failures go to IOFAIL.
ShowStep NextFile(runtime::Runtime& rt, ViewerState& v);

// The report in text mode 3: file name, picture size, video mode and size, displayed area; then
// CUR_MODE = 3 (so the next picture sets its mode again) and the FILE_DELAY wait.
ShowStep ShowInfo(runtime::Runtime& rt, graphics::Graphics& g, ViewerState& v);

}  // namespace viewer
