// Real-mode memory of the emulated PC: the 1 MiB conventional-memory image, the 64 KiB just above it
// that FFFF:xxxx reaches, and the BIOS data area inside it. Code above platform/ reaches this memory
// only through these primitives, never through a pointer it computes itself.
#pragma once

#include <cstdint>

namespace platform {

struct Machine;

// 1 MiB plus the 64 KiB that segment FFFF reaches: every segment:offset pair, and every run of up
// to 64 KiB starting below 1 MiB, lies inside the image.
inline constexpr uint32_t kRealMemoryBytes = 0x110000;
inline constexpr uint16_t kBiosDataSegment = 0x0040;

constexpr uint32_t LinearAddress(uint16_t segment, uint16_t offset) {
  return (static_cast<uint32_t>(segment) << 4) + offset;
}

uint8_t ReadRealByte(Machine& pc, uint16_t segment, uint16_t offset);
uint16_t ReadRealWord(Machine& pc, uint16_t segment, uint16_t offset);
void WriteRealByte(Machine& pc, uint16_t segment, uint16_t offset, uint8_t value);
void WriteRealWord(Machine& pc, uint16_t segment, uint16_t offset, uint16_t value);
void CopyFromReal(Machine& pc, void* destination, uint16_t segment, uint16_t offset,
                  uint16_t count);
void CopyToReal(Machine& pc, uint16_t segment, uint16_t offset, const void* source,
                uint16_t count);
void FillReal(Machine& pc, uint16_t segment, uint16_t offset, uint8_t value, uint16_t count);

// A pointer to count bytes of real memory at a linear address below 1 MiB (count at most 64 KiB,
// which always fits the image). The pointer stays valid for the life of the machine; writing
// through a pointer into a video window marks the screen changed.
uint8_t* RealPointer(Machine& pc, uint32_t linear, uint32_t count);

}  // namespace platform
