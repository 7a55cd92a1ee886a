// VESA BIOS 2.0 of the emulated PC (INT 10h AH=4Fh), over the virtual adapter. Every function
// returns AX as the BIOS leaves it: 0x004F on success; the low byte is 0x4F whenever the function
// is supported, the high byte is the status (0 success, 1 failed). Without a VESA BIOS (the `vga`
// card) every function returns 0x0000 (AL not 0x4F: not supported).
#pragma once

#include <cstdint>

namespace platform {

struct Machine;

inline constexpr uint16_t kVesaSuccess = 0x004F;
inline constexpr uint8_t kVesaSupported = 0x4F;  // low byte of AX when the function exists
inline constexpr uint16_t kVesaInfoBytes = 256;  // both information blocks, as a 2.0 BIOS fills them
inline constexpr uint16_t kVesaModeListEnd = 0xFFFF;

// Controller information (function 00h), offsets in the 256-byte block.
namespace vbe_info {
inline constexpr uint16_t kSignature = 0;       // "VESA"
inline constexpr uint16_t kVersion = 4;         // 0x0200
inline constexpr uint16_t kOemStringPtr = 6;    // far pointer
inline constexpr uint16_t kCapabilities = 10;   // 32 bits
inline constexpr uint16_t kVideoModePtr = 14;   // far pointer (offset, then segment) to the list
inline constexpr uint16_t kTotalMemory = 18;    // in 64 KB units
}  // namespace vbe_info

// Mode information (function 01h), offsets in the 256-byte block.
namespace mode_info {
inline constexpr uint16_t kModeAttributes = 0;   // bit 4: graphics
inline constexpr uint16_t kWinAAttributes = 2;
inline constexpr uint16_t kWinBAttributes = 3;
inline constexpr uint16_t kWinGranularity = 4;   // KB
inline constexpr uint16_t kWinSize = 6;          // KB
inline constexpr uint16_t kWinASegment = 8;
inline constexpr uint16_t kWinBSegment = 10;
inline constexpr uint16_t kWinFuncPtr = 12;
inline constexpr uint16_t kBytesPerScanLine = 16;
inline constexpr uint16_t kXResolution = 18;
inline constexpr uint16_t kYResolution = 20;
inline constexpr uint16_t kXCharSize = 22;       // byte
inline constexpr uint16_t kYCharSize = 23;       // byte
inline constexpr uint16_t kNumberOfPlanes = 24;  // byte
inline constexpr uint16_t kBitsPerPixel = 25;    // byte
inline constexpr uint16_t kNumberOfBanks = 26;   // byte
inline constexpr uint16_t kMemoryModel = 27;     // byte: 4 packed pixel, 6 direct colour
inline constexpr uint16_t kBankSize = 28;        // byte
inline constexpr uint16_t kNumberOfImagePages = 29;  // byte: pages - 1
inline constexpr uint16_t kReserved1 = 30;           // byte, 1
inline constexpr uint16_t kRedMaskSize = 31;
inline constexpr uint16_t kRedFieldPosition = 32;
inline constexpr uint16_t kGreenMaskSize = 33;
inline constexpr uint16_t kGreenFieldPosition = 34;
inline constexpr uint16_t kBlueMaskSize = 35;
inline constexpr uint16_t kBlueFieldPosition = 36;
inline constexpr uint16_t kRsvdMaskSize = 37;
inline constexpr uint16_t kRsvdFieldPosition = 38;
inline constexpr uint16_t kDirectColorModeInfo = 39;
inline constexpr uint16_t kPhysBasePtr = 40;  // 32 bits: 0, this card has no linear frame buffer
}  // namespace mode_info

// INT 10h AX=4F00h: return controller information into the 256 bytes at buffer (no "VBE2"
// signature is given, so exactly 256 bytes are written, never more). VideoModePtr is a far
// pointer into real memory (the BIOS's own copy of its mode list), read with the real-memory
// primitives.
uint16_t VesaControllerInfo(Machine& pc, uint8_t* buffer);
// INT 10h AX=4F01h: return mode information of mode (CX) into the 256 bytes at buffer.
uint16_t VesaModeInfo(Machine& pc, uint16_t mode, uint8_t* buffer);
// INT 10h AX=4F02h: set mode (BX). Standard BIOS numbers below 0x100 are accepted too and then
// have no mode information (4F01h fails for them). Bit 15 (keep video memory) is honoured.
uint16_t VesaSetMode(Machine& pc, uint16_t mode);
// INT 10h AX=4F03h: current mode into *mode.
uint16_t VesaCurrentMode(Machine& pc, uint16_t* mode);
// INT 10h AX=4F05h BH=00h: set window (BL 0 = A, 1 = B) to position (DX, granularity units).
uint16_t VesaSetWindow(Machine& pc, uint8_t window, uint16_t position);
// INT 10h AX=4F05h BH=01h: get the window's position into *position.
uint16_t VesaGetWindow(Machine& pc, uint8_t window, uint16_t* position);

}  // namespace platform
