#include "viewer/gif/gif_walker.h"

#include "graphics/palette.h"
#include "graphics/vesa_modes.h"
#include "runtime/console/format_output.h"
#include "runtime/console/startup.h"
#include "runtime/files/units.h"
#include "runtime/files/vmref.h"
#include "runtime/runtime.h"
#include "runtime/types.h"
#include "viewer/gif/lzw_decoder.h"
#include "viewer/viewer.h"

namespace viewer {

namespace {

// Logical screen descriptor.
constexpr uint32_t kScreenWidthPosition = 6;
constexpr uint32_t kScreenHeightPosition = 8;
constexpr uint32_t kScreenFlagsPosition = 10;
// Packed fields of the screen and image descriptors.
constexpr uint8_t kColorTableFlag = 0x80;
constexpr uint8_t kInterlaceFlag = 0x40;
constexpr uint8_t kTableSizeMask = 0x07;
constexpr uint16_t kImageDescriptorBytes = 9;
constexpr uint16_t kColorBytes = 3;
// A loop sub-block: size 3, identifier 1, a 16-bit count.
constexpr uint8_t kLoopSubBlockSize = 3;
constexpr uint8_t kLoopSubBlockId = 1;
// Graphic control and loop sub-blocks: the 16-bit value two bytes after the size byte.
constexpr uint32_t kValueAfterSize = 2;

// count bytes from offset lie inside the file's data.
bool Have(const ViewerState& v, uint32_t offset, uint32_t count) {
  const uint32_t end = v.decoder.data_end;
  return offset <= end && count <= end - offset;
}

uint8_t ReadByte(runtime::Runtime& rt, uint32_t offset) {
  return *runtime::VMREF(rt, PictureAddress(offset), 1);
}

uint16_t ReadWord(runtime::Runtime& rt, uint32_t offset) {
  const uint8_t* p = runtime::VMREF(rt, PictureAddress(offset), 2);
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// A header field that may lie beyond a truncated file: its bytes there count as 0 and are not
// read.
uint16_t HeaderWord(runtime::Runtime& rt, const ViewerState& v, uint32_t offset) {
  if (Have(v, offset, 2)) return ReadWord(rt, offset);
  return Have(v, offset, 1) ? ReadByte(rt, offset) : 0;
}

uint16_t TableEntries(uint8_t flags) {
  return static_cast<uint16_t>(1u << ((flags & kTableSizeMask) + 1));
}

[[noreturn]] void NotAGif(runtime::Runtime& rt, graphics::Graphics& g, ViewerState& v) {
  graphics::SetVideoMode(g, kTextMode);  // CUR_MODE keeps its value
  uint16_t unit = kConsoleUnit;
  const runtime::ItemDescriptor name = CurFileItem(v);
  runtime::WRITE(rt, UnsignedItem(&unit), runtime::Counted("'File 'A' is not in GIF format.'"),
                 runtime::ItemList{1, &name});
  uint16_t return_code = 1;
  runtime::STOP(rt, UnsignedItem(&return_code));
}

// Sub-blocks from FILE_POS up to and including the terminator. False when the file ends first.
bool SkipSubBlocks(runtime::Runtime& rt, ViewerState& v) {
  for (;;) {
    if (!Have(v, v.FILE_POS, 1)) return false;
    const uint8_t size = ReadByte(rt, v.FILE_POS);
    v.FILE_POS += size + 1u;
    if (size == 0) return true;
  }
}

// The application extension's sub-blocks: every one of size 3 whose first byte is 1 gives the
// loop count, until a restart position is set. Extensions after that position are read again at
// every play, and a count they set anew would never run out. False when the file ends first.
bool ApplicationExtension(runtime::Runtime& rt, ViewerState& v) {
  const bool take_count = v.RESTART_POS == 0;
  for (;;) {
    if (!Have(v, v.FILE_POS, 1)) return false;
    const uint8_t size = ReadByte(rt, v.FILE_POS);
    if (take_count && size == kLoopSubBlockSize && Have(v, v.FILE_POS, size + 1u) &&
        ReadByte(rt, v.FILE_POS + 1) == kLoopSubBlockId) {
      uint16_t plays = ReadWord(rt, v.FILE_POS + kValueAfterSize);
      if (plays == 0) plays = v.DEF_LOOPS;
      v.LOOP_COUNT = plays < v.MAX_LOOPS ? plays : v.MAX_LOOPS;
    }
    v.FILE_POS += size + 1u;
    if (size == 0) break;
  }
  if (v.LOOP_COUNT != 0 && v.RESTART_POS == 0) v.RESTART_POS = v.FILE_POS;
  return true;
}

// The graphic control extension: the delay from the first sub-block, whatever its size byte
// says, then the rest up to the terminator. False when the file ends first.
bool GraphicControlExtension(runtime::Runtime& rt, ViewerState& v) {
  if (!Have(v, v.FILE_POS, kValueAfterSize + 2)) return false;
  const uint8_t size = ReadByte(rt, v.FILE_POS);
  v.FRAME_DELAY = ReadWord(rt, v.FILE_POS + kValueAfterSize);
  v.FILE_POS += size + 1u;
  return size == 0 || SkipSubBlocks(rt, v);
}

// The image step from the descriptor after the separator. False when the stream ends.
bool ImageStep(runtime::Runtime& rt, graphics::Graphics& g, ViewerState& v) {
  if (!Have(v, v.FILE_POS, kImageDescriptorBytes)) return false;
  const uint32_t at = v.FILE_POS;
  const uint16_t left = ReadWord(rt, at);
  const uint16_t top = ReadWord(rt, at + 2);
  v.PIC_WIDTH = ReadWord(rt, at + 4);
  v.PIC_HEIGHT = ReadWord(rt, at + 6);
  const uint8_t flags = ReadByte(rt, at + 8);
  v.FILE_POS += kImageDescriptorBytes;
  PlaceImage(v, left, top);
  const bool interlaced = (flags & kInterlaceFlag) != 0;

  uint16_t entries = 0;
  uint32_t table = 0;
  if ((flags & kColorTableFlag) != 0) {
    entries = TableEntries(flags);
    table = v.FILE_POS;
    if (!Have(v, table, static_cast<uint32_t>(kColorBytes) * entries)) return false;
    v.FILE_POS += static_cast<uint32_t>(kColorBytes) * entries;
  } else if (v.GCT_SIZE != 0) {
    // Within the file: FILE_POS started past the global table.
    entries = v.GCT_SIZE;
    table = kGlobalTablePosition;
  } else {
    runtime::STOP(rt, "No Palette specified");
  }
  for (uint16_t i = 0; i < entries; ++i) {
    const uint8_t* rgb = runtime::VMREF(
        rt, PictureAddress(table + static_cast<uint32_t>(kColorBytes) * i),
        runtime::VM_SOURCE | kColorBytes);
    v.PALETTE[kColorBytes * i] = rgb[0];
    v.PALETTE[kColorBytes * i + 1] = rgb[1];
    v.PALETTE[kColorBytes * i + 2] = rgb[2];
  }
  graphics::LoadPalette(g, v.PALETTE.data(), 0, entries, graphics::kOrderRgb);

  return DecodeImage(rt, g, v, interlaced) == ImageEnd::kFinished;
}

}  // namespace

void StartFile(runtime::Runtime& rt, graphics::Graphics& g, ViewerState& v) {
  // The file's own size, before any read raises the recorded size.
  const uint32_t size = runtime::UnitRecordedSize(rt, kPictureUnit);
  v.decoder.data_end = size < runtime::kVmLimit ? size : runtime::kVmLimit;

  const uint8_t* signature = runtime::VMREF(rt, PictureAddress(0),
                                            runtime::VM_LOCK | runtime::VM_DEST | 3);
  if (!Have(v, 0, 3) || signature[0] != 'G' || signature[1] != 'I' || signature[2] != 'F') {
    NotAGif(rt, g, v);
  }

  v.PIC_WIDTH = HeaderWord(rt, v, kScreenWidthPosition);
  v.PIC_HEIGHT = HeaderWord(rt, v, kScreenHeightPosition);
  ChooseMode(rt, g, v);
  CentrePicture(v);

  const uint8_t flags =
      Have(v, kScreenFlagsPosition, 1) ? ReadByte(rt, kScreenFlagsPosition) : 0;
  v.GCT_SIZE = (flags & kColorTableFlag) != 0 ? TableEntries(flags) : 0;
  v.FILE_POS = kGlobalTablePosition + static_cast<uint32_t>(kColorBytes) * v.GCT_SIZE;
  v.LOOP_COUNT = 0;
  v.RESTART_POS = 0;
}

StreamEvent WalkBlocks(runtime::Runtime& rt, graphics::Graphics& g, ViewerState& v) {
  for (;;) {
    if (!Have(v, v.FILE_POS, 1)) return StreamEvent::kEndOfStream;
    const uint8_t type = ReadByte(rt, v.FILE_POS);
    ++v.FILE_POS;
    if (type == kImageSeparator) {
      return ImageStep(rt, g, v) ? StreamEvent::kImageDone : StreamEvent::kEndOfStream;
    }
    if (type != kExtensionIntroducer) return StreamEvent::kEndOfStream;

    if (!Have(v, v.FILE_POS, 1)) return StreamEvent::kEndOfStream;
    const uint8_t label = ReadByte(rt, v.FILE_POS);
    ++v.FILE_POS;
    bool whole = true;
    switch (label) {
      case kApplicationLabel:
        whole = ApplicationExtension(rt, v);
        break;
      case kGraphicControlLabel:
        whole = GraphicControlExtension(rt, v);
        break;
      case kEmptyExtensionLabel:
        break;
      default:
        whole = SkipSubBlocks(rt, v);
        break;
    }
    if (!whole) return StreamEvent::kEndOfStream;
  }
}

}  // namespace viewer
