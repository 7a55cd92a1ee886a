#include "platform/pc/vesa_bios.h"

#include <cstring>

#include "platform/pc/bios_video.h"
#include "platform/pc/bios_video_state.h"
#include "platform/pc/machine.h"
#include "platform/pc/real_memory.h"
#include "platform/pc/vesa_bios_state.h"
#include "platform/pc/video_adapter.h"

namespace platform {

namespace {

constexpr uint16_t kVesaFailed = 0x014F;
constexpr uint16_t kNoVesaBios = 0x0000;
constexpr uint16_t kVbeVersion = 0x0200;
constexpr uint16_t kKeepMemory = 0x8000;      // set-mode bit 15
constexpr uint16_t kLinearFrameBuffer = 0x4000;  // set-mode bit 14: this card has none
constexpr uint16_t kModeNumberMask = 0x3FFF;
// The mode byte the BIOS data area holds while a VESA mode is in effect: no BIOS mode has it.
constexpr uint8_t kVesaModeByte = 0x7F;

// Where the BIOS's ROM area keeps its strings and its mode list (offsets in segment C000h).
constexpr uint16_t kRomStrings = 0x0100;
constexpr uint16_t kRomModeList = 0x0200;

// Mode attributes: bit 0 supported, 1 the optional fields are filled, 2 the BIOS writes text
// in it, 3 colour, 4 graphics. No linear frame buffer (bit 7), windows available (bit 6 clear).
constexpr uint16_t kTextModeAttributes = 0x000F;
constexpr uint16_t kGraphicsModeAttributes = 0x001F;
// Window A shows the segment, readable and writable; window B is present and moves, but the
// segment shows window A, so B is neither readable nor writable through it.
constexpr uint8_t kWindowAAttributes = 0x07;
constexpr uint8_t kWindowBAttributes = 0x01;
constexpr uint8_t kMemoryModelText = 0;
constexpr uint8_t kMemoryModelPackedPixel = 4;
constexpr uint8_t kMemoryModelDirectColour = 6;

void Put16(uint8_t* buffer, uint16_t offset, uint16_t value) {
  buffer[offset] = static_cast<uint8_t>(value);
  buffer[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void PutFar(uint8_t* buffer, uint16_t offset, uint16_t segment, uint16_t pointer_offset) {
  Put16(buffer, offset, pointer_offset);
  Put16(buffer, static_cast<uint16_t>(offset + 2), segment);
}

const AdapterDescription& Card(const Machine& pc) { return pc.config.adapter; }

const AdapterMode* FindMode(const Machine& pc, uint16_t number) {
  for (const AdapterMode& mode : Card(pc).modes) {
    if (mode.number == number) return &mode;
  }
  return nullptr;
}

// Writes a zero-ended string into the ROM area and returns its offset.
uint16_t RomString(Machine& pc, uint16_t* at, const char* text) {
  const uint16_t start = *at;
  const uint16_t length = static_cast<uint16_t>(std::strlen(text) + 1);
  CopyToReal(pc, kVideoBiosSegment, start, text, length);
  *at = static_cast<uint16_t>(start + length);
  return start;
}

uint8_t CharHeight(const AdapterMode& mode) {
  if (mode.text) return mode.height <= 30 ? 16 : 8;
  if (mode.height >= 400) return 16;
  return mode.height >= 350 ? 14 : 8;
}

PixelFormat FormatOf(const AdapterMode& mode) {
  if (mode.text) return PixelFormat::kText;
  switch (mode.bits_per_pixel) {
    case 8: return PixelFormat::kIndexed8;
    case 15: return PixelFormat::kRgb555;
    case 16: return PixelFormat::kRgb565;
    case 24: return PixelFormat::kRgb888;
    default: return PixelFormat::kRgbx8888;
  }
}

struct Field {
  uint8_t size;
  uint8_t position;
};
struct ColourFields {
  Field red, green, blue, reserved;
};

ColourFields FieldsOf(PixelFormat format) {
  switch (format) {
    case PixelFormat::kRgb555: return {{5, 10}, {5, 5}, {5, 0}, {1, 15}};
    case PixelFormat::kRgb565: return {{5, 11}, {6, 5}, {5, 0}, {0, 0}};
    case PixelFormat::kRgb888: return {{8, 16}, {8, 8}, {8, 0}, {0, 0}};
    case PixelFormat::kRgbx8888: return {{8, 16}, {8, 8}, {8, 0}, {8, 24}};
    default: return {};
  }
}

}  // namespace

void InitVesaBios(Machine& pc) {
  pc.vesa = VesaBiosState{};
  if (!Card(pc).has_vesa_bios) return;
  // The ROM's own signature and size (in 512-byte blocks: 32 KB), as a video BIOS starts.
  const uint8_t rom_header[3] = {0x55, 0xAA, 0x40};
  CopyToReal(pc, kVideoBiosSegment, 0, rom_header, sizeof rom_header);
  uint16_t at = kRomStrings;
  pc.vesa.oem_string_offset = RomString(pc, &at, "TORV virtual adapter");
  pc.vesa.mode_list_offset = kRomModeList;
  uint16_t offset = kRomModeList;
  for (const AdapterMode& mode : Card(pc).modes) {
    WriteRealWord(pc, kVideoBiosSegment, offset, mode.number);
    offset = static_cast<uint16_t>(offset + 2);
  }
  WriteRealWord(pc, kVideoBiosSegment, offset, kVesaModeListEnd);
}

// INT 10h AX=4F00h: return VBE controller information.
uint16_t VesaControllerInfo(Machine& pc, uint8_t* buffer) {
  if (!Card(pc).has_vesa_bios) return kNoVesaBios;
  std::memset(buffer, 0, kVesaInfoBytes);
  std::memcpy(buffer + vbe_info::kSignature, "VESA", 4);
  Put16(buffer, vbe_info::kVersion, kVbeVersion);
  PutFar(buffer, vbe_info::kOemStringPtr, kVideoBiosSegment, pc.vesa.oem_string_offset);
  // Capabilities 0: a DAC of fixed 6-bit width, a VGA-compatible controller.
  PutFar(buffer, vbe_info::kVideoModePtr, kVideoBiosSegment, pc.vesa.mode_list_offset);
  Put16(buffer, vbe_info::kTotalMemory, static_cast<uint16_t>(Card(pc).memory_kb / 64));
  // Without a "VBE2" signature the rest of the block is reserved: zeros, not the 2.0 OEM fields.
  return kVesaSuccess;
}

// INT 10h AX=4F01h: return VBE mode information.
uint16_t VesaModeInfo(Machine& pc, uint16_t mode, uint8_t* buffer) {
  if (!Card(pc).has_vesa_bios) return kNoVesaBios;
  const AdapterMode* m = FindMode(pc, mode & kModeNumberMask);
  if (m == nullptr) return kVesaFailed;
  const AdapterDescription& card = Card(pc);
  const PixelFormat format = FormatOf(*m);
  std::memset(buffer, 0, kVesaInfoBytes);
  Put16(buffer, mode_info::kModeAttributes, m->text ? kTextModeAttributes : kGraphicsModeAttributes);
  buffer[mode_info::kWinAAttributes] = kWindowAAttributes;
  buffer[mode_info::kWinBAttributes] = kWindowBAttributes;
  // A text mode's buffer is the fixed 32 KB at B800h; graphics go through the A000h window.
  const uint16_t window_kb = m->text ? 32 : card.window_kb;
  const uint16_t granularity_kb = m->text ? 32 : card.granularity_kb;
  const uint16_t segment = m->text ? 0xB800 : 0xA000;
  Put16(buffer, mode_info::kWinGranularity, granularity_kb);
  Put16(buffer, mode_info::kWinSize, window_kb);
  Put16(buffer, mode_info::kWinASegment, segment);
  Put16(buffer, mode_info::kWinBSegment, segment);
  // WinFuncPtr stays 0: windows are moved through function 4F05h only.
  Put16(buffer, mode_info::kBytesPerScanLine, ModeBytesPerLine(*m));
  Put16(buffer, mode_info::kXResolution, m->width);
  Put16(buffer, mode_info::kYResolution, m->height);
  buffer[mode_info::kXCharSize] = 8;
  buffer[mode_info::kYCharSize] = CharHeight(*m);
  buffer[mode_info::kNumberOfPlanes] = 1;
  buffer[mode_info::kBitsPerPixel] = m->text ? 4 : m->bits_per_pixel;
  buffer[mode_info::kNumberOfBanks] = 1;
  buffer[mode_info::kMemoryModel] = m->text                       ? kMemoryModelText
                                    : format == PixelFormat::kIndexed8 ? kMemoryModelPackedPixel
                                                                       : kMemoryModelDirectColour;
  const uint32_t screen_bytes = ModeBytes(*m);
  const uint32_t memory_bytes = m->text ? kTextBufferBytes : card.memory_kb * 1024;
  const uint32_t pages = memory_bytes / screen_bytes;
  buffer[mode_info::kNumberOfImagePages] = static_cast<uint8_t>(pages > 256 ? 255 : pages - 1);
  buffer[mode_info::kReserved1] = 1;
  const ColourFields fields = FieldsOf(format);
  buffer[mode_info::kRedMaskSize] = fields.red.size;
  buffer[mode_info::kRedFieldPosition] = fields.red.position;
  buffer[mode_info::kGreenMaskSize] = fields.green.size;
  buffer[mode_info::kGreenFieldPosition] = fields.green.position;
  buffer[mode_info::kBlueMaskSize] = fields.blue.size;
  buffer[mode_info::kBlueFieldPosition] = fields.blue.position;
  buffer[mode_info::kRsvdMaskSize] = fields.reserved.size;
  buffer[mode_info::kRsvdFieldPosition] = fields.reserved.position;
  return kVesaSuccess;
}

// INT 10h AX=4F02h: set VBE mode.
uint16_t VesaSetMode(Machine& pc, uint16_t mode) {
  if (!Card(pc).has_vesa_bios) return kNoVesaBios;
  if (mode & kLinearFrameBuffer) return kVesaFailed;
  const bool keep_memory = (mode & kKeepMemory) != 0;
  const uint16_t number = mode & kModeNumberMask;
  if (number < 0x100) {
    // A standard BIOS mode, set as INT 10h AH=00h sets it.
    if (!IsBiosVideoMode(static_cast<uint8_t>(number))) return kVesaFailed;
    SetBiosVideoMode(pc, static_cast<uint8_t>(number | (keep_memory ? 0x80 : 0)));
    return kVesaSuccess;
  }
  const AdapterMode* m = FindMode(pc, number);
  if (m == nullptr) return kVesaFailed;
  ScreenLayout layout;
  layout.format = FormatOf(*m);
  layout.width = m->width;
  layout.height = m->height;
  layout.bytes_per_line = ModeBytesPerLine(*m);
  if (m->text) {
    layout.aperture_linear = kColourTextLinear;
    layout.aperture_bytes = kTextBufferBytes;
    layout.windowed = false;
  } else {
    // Only the window's own size of the segment shows video memory.
    layout.aperture_linear = kWindowApertureLinear;
    layout.aperture_bytes = Card(pc).window_kb * 1024u;
    layout.windowed = true;
  }
  SetAdapterLayout(pc, layout, keep_memory);
  pc.vesa.current_mode = number;
  const uint8_t char_height = CharHeight(*m);
  const uint16_t columns = m->text ? m->width : static_cast<uint16_t>(m->width / 8);
  const uint16_t rows = m->text ? m->height : static_cast<uint16_t>(m->height / char_height);
  const uint32_t screen_bytes = ModeBytes(*m);
  SetBiosDataForMode(pc, kVesaModeByte, static_cast<uint8_t>(columns > 255 ? 255 : columns),
                     static_cast<uint8_t>(rows > 255 ? 255 : rows), char_height,
                     static_cast<uint16_t>(screen_bytes > 0xFFFF ? 0xFFFF : screen_bytes));
  return kVesaSuccess;
}

// INT 10h AX=4F03h: return current VBE mode.
uint16_t VesaCurrentMode(Machine& pc, uint16_t* mode) {
  if (!Card(pc).has_vesa_bios) return kNoVesaBios;
  *mode = pc.vesa.current_mode != 0 ? pc.vesa.current_mode : GetVideoMode(pc).mode;
  return kVesaSuccess;
}

// INT 10h AX=4F05h BH=00h: set memory window position.
uint16_t VesaSetWindow(Machine& pc, uint8_t window, uint16_t position) {
  if (!Card(pc).has_vesa_bios) return kNoVesaBios;
  return SetAdapterWindow(pc, window, position) ? kVesaSuccess : kVesaFailed;
}

// INT 10h AX=4F05h BH=01h: get memory window position.
uint16_t VesaGetWindow(Machine& pc, uint8_t window, uint16_t* position) {
  if (!Card(pc).has_vesa_bios) return kNoVesaBios;
  if (window > 1) return kVesaFailed;
  *position = AdapterWindow(pc, window);
  return kVesaSuccess;
}

}  // namespace platform
