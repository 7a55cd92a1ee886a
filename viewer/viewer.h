// The viewer's main program: its options, its shared variables, its argument table and the main
// sequence.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "graphics/vesa_modes.h"
#include "runtime/console/arg_parser.h"
#include "runtime/types.h"
#include "viewer/gif/lzw_decoder_state.h"

namespace runtime {
struct Runtime;
}
namespace graphics {
struct Graphics;
}

namespace viewer {

using VideoMode = graphics::VideoMode;

inline constexpr uint16_t kMaxModes = 64;

// The usable video modes; entry n (numbered from 1) is entries[n - 1].
struct ModeList {
  std::array<VideoMode, kMaxModes> entries{};
  uint16_t count = 0;
};

// File units of the show: the console, the GIF file being shown, the marker file.
inline constexpr uint8_t kConsoleUnit = 0;
inline constexpr uint8_t kPictureUnit = 1;
inline constexpr uint8_t kMarkerUnit = 2;
// The picture's address of a file offset. Every offset read lies below the data's end, at most
// 2^25, so it needs no cut to the offset bits.
inline constexpr runtime::VmAddress kPictureBase = runtime::MakeVmAddress(kPictureUnit, 0);
constexpr runtime::VmAddress PictureAddress(uint32_t offset) { return kPictureBase | offset; }
// The 80 x 25 colour text mode: the report's, the failure ends' and the end of the show.
inline constexpr uint16_t kTextMode = 3;

inline constexpr uint16_t kFileNameBytes = 66;
inline constexpr uint16_t kRowBufferBytes = 1280;
inline constexpr uint16_t kPaletteEntries = 256;

// The viewer's argument table: program name, then its nine options in the order positional
// values fill them. Every variable is storage 1, an offset into ViewerState.
inline constexpr uint16_t kViewerOptions = 9;
inline constexpr const char kViewerProgramName[] = "TORV";

constexpr std::array<runtime::ArgumentDeclaration, kViewerOptions> ViewerArguments(
    const std::array<size_t, kViewerOptions>& offsets) {
  using runtime::DataArgument;
  using runtime::TypeCode;
  return {
      DataArgument("PFNAME", offsets[0], TypeCode::kZeroEnded, kFileNameBytes),
      DataArgument("FILE_DELAY", offsets[1], TypeCode::kUnsigned, 2),
      DataArgument("DEF_LOOPS", offsets[2], TypeCode::kUnsigned, 2),
      DataArgument("MAX_LOOPS", offsets[3], TypeCode::kUnsigned, 2),
      DataArgument("VGA", offsets[4], TypeCode::kBoolean, 1),
      DataArgument("VESA", offsets[5], TypeCode::kBoolean, 1),
      DataArgument("MAXWIDE", offsets[6], TypeCode::kUnsigned, 2),
      DataArgument("NOWAIT", offsets[7], TypeCode::kBoolean, 1),
      DataArgument("ERASE", offsets[8], TypeCode::kBoolean, 1),
  };
}

inline constexpr uint16_t kViewerArgumentTableBytes =
    runtime::ArgumentTableBytes(kViewerProgramName, ViewerArguments({}));

// The viewer's data: options at their initial values, then the shared variables (all zero at
// start), then the argument table, which the parser marks as it gives values.
struct ViewerState {
  ViewerState();

  // Options (the command line).
  std::array<uint8_t, kFileNameBytes> PFNAME{};  // zero-ended; no extension
  uint16_t FILE_DELAY = 65535;  // seconds on the command line, hundredths after start-up
  uint16_t DEF_LOOPS = 3;
  uint16_t MAX_LOOPS = 5;
  uint8_t VGA = 0xFF;
  uint8_t VESA = 0xFF;
  uint16_t MAXWIDE = 1024;      // pixels; capped at kRowBufferBytes after start-up
  uint8_t NOWAIT = 0;           // parsed and stored; nothing reads it
  uint8_t ERASE = 0xFF;

  // Shared variables of the show.
  ::viewer::ModeList ModeList;
  std::array<uint8_t, kFileNameBytes> CUR_FILE{};  // zero-ended when shorter than 66
  uint16_t CUR_MODE = 0;
  uint16_t MODE_WIDTH = 0;
  uint16_t MODE_HEIGHT = 0;
  uint16_t PIC_WIDTH = 0;
  uint16_t PIC_HEIGHT = 0;
  uint16_t SHOW_WIDTH = 0;
  uint16_t SHOW_HEIGHT = 0;
  uint16_t X_OFFSET = 0;
  uint16_t Y_OFFSET = 0;
  uint16_t FRAME_LEFT = 0;
  uint16_t FRAME_TOP = 0;
  uint32_t FILE_POS = 0;
  uint16_t GCT_SIZE = 0;
  int32_t FRAME_DELAY = 0;   // hundredths of a second; carries over from image to image
  int32_t LOOP_COUNT = 0;    // plays still to give; 0 = not looping
  uint32_t RESTART_POS = 0;  // 0 = none
  int16_t KEY = 0;           // negative: no key was waiting
  std::array<uint8_t, kPaletteEntries * 3> PALETTE{};  // red, green, blue per entry
  std::array<uint8_t, kRowBufferBytes> ROW_BUFFER{};

  // The low word of the BIOS tick count at the last tick a wait saw, and whether there was one.
  uint16_t last_tick = 0;
  bool tick_seen = false;

  std::array<uint8_t, kViewerArgumentTableBytes> argument_table{};

  // The LZW decoder's tables and registers, and the end of the current file's data.
  DecoderState decoder;
};

static_assert(std::is_standard_layout_v<ViewerState>,
              "argument table offsets are offsetof into ViewerState");

inline constexpr std::array<runtime::ArgumentDeclaration, kViewerOptions> kViewerArguments =
    ViewerArguments({offsetof(ViewerState, PFNAME), offsetof(ViewerState, FILE_DELAY),
                     offsetof(ViewerState, DEF_LOOPS), offsetof(ViewerState, MAX_LOOPS),
                     offsetof(ViewerState, VGA), offsetof(ViewerState, VESA),
                     offsetof(ViewerState, MAXWIDE), offsetof(ViewerState, NOWAIT),
                     offsetof(ViewerState, ERASE)});
static_assert(runtime::ArgumentDeclarationsValid(kViewerProgramName, kViewerArguments));
static_assert(runtime::ArgumentTableBytes(kViewerProgramName, kViewerArguments) ==
              kViewerArgumentTableBytes);

inline constexpr std::array<uint8_t, kViewerArgumentTableBytes> kViewerArgumentTable =
    runtime::BuildArgumentTable<kViewerArgumentTableBytes>(kViewerProgramName, kViewerArguments);

inline ViewerState::ViewerState() : argument_table(kViewerArgumentTable) {}

// The bytes of PFNAME before its first zero byte, at most its size.
uint16_t FileNameLength(const ViewerState& v);

// A 16-bit unsigned WRITE or STOP item over value: a unit number, a return code, a size.
runtime::ItemDescriptor UnsignedItem(uint16_t* value);

// CUR_FILE as a WRITE item: its 66 bytes, ended by a zero byte when shorter.
runtime::ItemDescriptor CurFileItem(ViewerState& v);

// Steps 1-4 of the show: StartUp over the viewer's table, FILE_DELAY from seconds to hundredths
// (modulo 65536), MAXWIDE capped at kRowBufferBytes, and the name test, which ends the program
// through STOP when PFNAME is empty. Returns with the options ready for the show.
void ReadOptions(runtime::Runtime& rt, ViewerState& v);

// Runs the show on the run-time rt and the graphics record g (built over rt); ends the program
// itself, through EndShow, STOP or IOFAIL.
[[noreturn]] void ViewerMain(runtime::Runtime& rt, graphics::Graphics& g, ViewerState& v);

}  // namespace viewer
