#include "platform/real_memory.h"

#include <cstring>

#include "platform/machine.h"

namespace platform {

namespace {

// Real mode wraps offsets within their segment; the image holds every segment's 64 KiB.
uint8_t* At(Machine& pc, uint16_t segment, uint16_t offset) {
  return pc.memory.image.get() + LinearAddress(segment, offset);
}

}  // namespace

void InitRealMemory(Machine& pc) {
  pc.memory.image = std::make_unique<uint8_t[]>(kRealMemoryBytes);
  std::memset(pc.memory.image.get(), 0, kRealMemoryBytes);
}

uint8_t ReadRealByte(Machine& pc, uint16_t segment, uint16_t offset) {
  return *At(pc, segment, offset);
}

uint16_t ReadRealWord(Machine& pc, uint16_t segment, uint16_t offset) {
  return static_cast<uint16_t>(ReadRealByte(pc, segment, offset) |
                               ReadRealByte(pc, segment, static_cast<uint16_t>(offset + 1)) << 8);
}

void WriteRealByte(Machine& pc, uint16_t segment, uint16_t offset, uint8_t value) {
  *At(pc, segment, offset) = value;
}

void WriteRealWord(Machine& pc, uint16_t segment, uint16_t offset, uint16_t value) {
  WriteRealByte(pc, segment, offset, static_cast<uint8_t>(value));
  WriteRealByte(pc, segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

void CopyFromReal(Machine& pc, void* destination, uint16_t segment, uint16_t offset,
                  uint16_t count) {
  std::memcpy(destination, At(pc, segment, offset), count);
}

void CopyToReal(Machine& pc, uint16_t segment, uint16_t offset, const void* source,
                uint16_t count) {
  std::memcpy(At(pc, segment, offset), source, count);
}

void FillReal(Machine& pc, uint16_t segment, uint16_t offset, uint8_t value, uint16_t count) {
  std::memset(At(pc, segment, offset), value, count);
}

uint8_t* RealPointer(Machine& pc, uint32_t linear, uint32_t count) {
  // Callers pass linear < 1 MiB and count <= 64 KiB, which the image always holds; a linear
  // address above 1 MiB wraps as real mode does, so no pointer ever leaves the image.
  (void)count;
  return pc.memory.image.get() + (linear & 0xFFFFF);
}

}  // namespace platform
