// Real-mode memory under DOS. The data segment is reached by near pointers; every other segment
// (the BIOS data area, the video windows, the program segment prefix, the memory form of a paged
// view address) through ES, or DS for a copy out of it, loaded for one instruction sequence and
// put back before the compiler's code runs again. Offsets wrap within their segment as the 16-bit
// string instructions make them.
#include "platform/pc/real_memory.h"

#include "dos/platform/machine.h"

namespace platform {

uint8_t ReadRealByte(Machine&, uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile("pushw %%es\n\tmovw %w1, %%es\n\tmovb %%es:(%k2), %0\n\tpopw %%es"
               : "=q"(value)
               : "r"(segment), "r"(static_cast<uint32_t>(offset))
               : "memory");
  return value;
}

uint16_t ReadRealWord(Machine& pc, uint16_t segment, uint16_t offset) {
  return static_cast<uint16_t>(ReadRealByte(pc, segment, offset) |
                               ReadRealByte(pc, segment, static_cast<uint16_t>(offset + 1)) << 8);
}

void WriteRealByte(Machine&, uint16_t segment, uint16_t offset, uint8_t value) {
  asm volatile("pushw %%es\n\tmovw %w0, %%es\n\tmovb %2, %%es:(%k1)\n\tpopw %%es"
               :
               : "r"(segment), "r"(static_cast<uint32_t>(offset)), "q"(value)
               : "memory");
}

void WriteRealWord(Machine& pc, uint16_t segment, uint16_t offset, uint16_t value) {
  // Both bytes at once when the word does not wrap: the keyboard buffer's pointers are read by
  // the keyboard interrupt, which must never see half of a new value.
  if (offset != 0xFFFF) {
    asm volatile("pushw %%es\n\tmovw %w0, %%es\n\tmovw %w2, %%es:(%k1)\n\tpopw %%es"
                 :
                 : "r"(segment), "r"(static_cast<uint32_t>(offset)), "r"(value)
                 : "memory");
    return;
  }
  WriteRealByte(pc, segment, offset, static_cast<uint8_t>(value));
  WriteRealByte(pc, segment, 0, static_cast<uint8_t>(value >> 8));
}

void CopyFromReal(Machine&, void* destination, uint16_t segment, uint16_t offset,
                  uint16_t count) {
  uint16_t source = offset;
  uint16_t target = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(destination));
  asm volatile("pushw %%ds\n\tmovw %w3, %%ds\n\trep movsb\n\tpopw %%ds"
               : "+S"(source), "+D"(target), "+c"(count)
               : "r"(segment)
               : "memory");
}

void CopyToReal(Machine&, uint16_t segment, uint16_t offset, const void* source,
                uint16_t count) {
  uint16_t from = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(source));
  uint16_t target = offset;
  asm volatile("pushw %%es\n\tmovw %w3, %%es\n\trep movsb\n\tpopw %%es"
               : "+S"(from), "+D"(target), "+c"(count)
               : "r"(segment)
               : "memory");
}

void FillReal(Machine&, uint16_t segment, uint16_t offset, uint8_t value, uint16_t count) {
  uint16_t target = offset;
  asm volatile("pushw %%es\n\tmovw %w2, %%es\n\trep stosb\n\tpopw %%es"
               : "+D"(target), "+c"(count)
               : "r"(segment), "a"(value)
               : "memory");
}

// Inside the data segment the pointer is the near pointer itself. Any other run is copied into
// the bounce buffer, which stands for it until the next call or the end of the program, when it
// is written back (so writes through it reach real memory then, and reads of the same memory by
// other means in between see the old bytes). A run longer than the buffer gives nullptr.
uint8_t* RealPointer(Machine& pc, uint32_t linear, uint32_t count) {
  WriteBackBounce(pc);
  linear &= 0xFFFFF;
  const uint32_t data_base = static_cast<uint32_t>(pc.data_segment) << 4;
  if (linear >= data_base && linear + count <= data_base + 0x10000) {
    return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(linear - data_base));
  }
  if (count > kBounceBytes) return nullptr;
  pc.bounce_segment = static_cast<uint16_t>(linear >> 4);
  pc.bounce_offset = static_cast<uint16_t>(linear & 0x0F);
  pc.bounce_count = static_cast<uint16_t>(count);
  CopyFromReal(pc, pc.bounce.data(), pc.bounce_segment, pc.bounce_offset, pc.bounce_count);
  return pc.bounce.data();
}

void WriteBackBounce(Machine& pc) {
  if (pc.bounce_count == 0) return;
  CopyToReal(pc, pc.bounce_segment, pc.bounce_offset, pc.bounce.data(), pc.bounce_count);
  pc.bounce_count = 0;
}

}  // namespace platform
