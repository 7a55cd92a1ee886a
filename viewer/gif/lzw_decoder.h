// Row placement and the LZW decoder: the picture centred in the mode once per file, each image
// positioned and clipped to the mode, and the image data decoded from its sub-blocks into rows of
// palette indices that go to the screen one by one as they complete (plain or interlaced order).
//
// The decoder reads the file through VMREF, one paged read of eight bytes per few codes in the
// common case, and keeps nothing of the compressed data. It reads no byte at or beyond DecoderState::data_end and
// writes nothing outside its tables, ROW_BUFFER and the screen rectangle of SHOW_WIDTH x
// SHOW_HEIGHT at FRAME_LEFT, FRAME_TOP.
#pragma once

#include <cstdint>

#include "viewer/data_areas.h"

namespace viewer {

// Centring, once per file after the mode choice: SHOW_WIDTH, SHOW_HEIGHT = the logical screen
// (PIC_WIDTH, PIC_HEIGHT) cut to the mode (MODE_WIDTH, MODE_HEIGHT); X_OFFSET, Y_OFFSET = half
// the margins, the odd pixel going to the right and bottom margins.
void CentrePicture(ViewerState& v);

// Image placement, for every image (its size in PIC_WIDTH, PIC_HEIGHT): FRAME_LEFT, FRAME_TOP =
// left, top + the centring offsets (16-bit sums); SHOW_WIDTH, SHOW_HEIGHT = the image cut at the
// mode's right and bottom edges, 0 when it starts beyond them. SHOW_WIDTH is also never more than
// ROW_BUFFER holds.
void PlaceImage(ViewerState& v, uint16_t left, uint16_t top);

enum class ImageEnd : uint8_t {
  kFinished,  // end code, a zero size byte, or the file's end: FILE_POS after the image data
  kBadData,   // a code beyond the next code, a code after the last row, a minimum code size
              // above 11, or no minimum code size byte: the stream ends
};

// Decodes the image data at FILE_POS (its minimum code size byte), plain or interlaced, drawing
// every completed row whose row is below SHOW_HEIGHT with PutByteRow. After kFinished, FILE_POS
// has passed the size byte after the sub-block where decoding stopped (in well-formed data the
// terminator, so FILE_POS is at the next block).
ImageEnd DecodeImage(runtime::Runtime& rt, graphics::Graphics& g, ViewerState& v,
                     bool interlaced);

}  // namespace viewer
