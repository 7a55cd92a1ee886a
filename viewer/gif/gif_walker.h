// The GIF stream walker: the signature test and logical screen of a file opened as unit 1, then
// the block loop over extensions and images up to the end of the stream.
//
// Every field is read at its file position through VMREF, one to three bytes at a time; no
// pointer is held across reads. Nothing at or beyond the file's size (as OPEN found it, taken
// before the first read) is read: a block, an extension or a colour table that would need such
// a byte ends the stream as the trailer does, and image data cut by the file's end is drawn as
// far as it goes. Every step moves FILE_POS forward, so the walk always ends.
#pragma once

#include <cstdint>

#include "viewer/data_areas.h"

namespace viewer {

inline constexpr uint8_t kExtensionIntroducer = 0x21;
inline constexpr uint8_t kImageSeparator = 0x2C;
inline constexpr uint8_t kTrailer = 0x3B;
inline constexpr uint8_t kGraphicControlLabel = 0xF9;
inline constexpr uint8_t kApplicationLabel = 0xFF;
inline constexpr uint8_t kEmptyExtensionLabel = 0x00;  // no sub-blocks: the label ends it
// The logical screen descriptor ends at 13; the global colour table follows it.
inline constexpr uint32_t kGlobalTablePosition = 13;

// The start of a file: the signature test (the not-a-GIF end when the first three bytes are not
// "GIF": text mode, "File <CUR_FILE> is not in GIF format." on the console, STOP with return code
// 1), the logical screen into PIC_WIDTH and PIC_HEIGHT, the mode choice and the centring,
// GCT_SIZE, FILE_POS = 13 + 3 x GCT_SIZE, LOOP_COUNT = RESTART_POS = 0.
void StartFile(runtime::Runtime& rt, graphics::Graphics& g, ViewerState& v);

// The show's mode choice, which StartFile calls (defined with the mode list, viewer/mode_list.cpp):
// the mode for a file whose logical screen is PIC_WIDTH x PIC_HEIGHT: the first entry that holds
// it, else the last. It is set when its number differs from CUR_MODE or ERASE is true; then
// CUR_MODE is the number SetVideoMode returns and MODE_WIDTH, MODE_HEIGHT the entry's size, or,
// when the adapter put another mode in effect, that mode's size (0 x 0 when it is not an 8-bit
// graphics mode, so that nothing is drawn into it).
void ChooseMode(runtime::Runtime& rt, graphics::Graphics& g, ViewerState& v);

enum class StreamEvent : uint8_t {
  kImageDone,    // an image was decoded; the image wait follows, then WalkBlocks again
  kEndOfStream,  // trailer, another block type, bad image data, or the file's end
};

// The block loop from FILE_POS: graphic control (FRAME_DELAY), application (LOOP_COUNT from the
// loop count, DEF_LOOPS for 0, capped at MAX_LOOPS, until RESTART_POS is set; RESTART_POS once),
// other extensions skipped, images (placement, palette from the local or the global table,
// decoding) until one image has been decoded or the stream ends. An image without any colour
// table ends the program with STOP "No Palette specified".
StreamEvent WalkBlocks(runtime::Runtime& rt, graphics::Graphics& g, ViewerState& v);

}  // namespace viewer
