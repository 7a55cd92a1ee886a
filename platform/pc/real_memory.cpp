#include "platform/pc/real_memory.h"

#include <cstring>

#include "platform/pc/bios_timer.h"
#include "platform/pc/bios_timer_state.h"
#include "platform/pc/machine.h"
#include "platform/pc/video_adapter.h"

namespace platform {

namespace {

// The timer's four bytes at 0040:006C, whose reads are reads of the tick count.
constexpr uint32_t kTickLow = LinearAddress(kBiosDataSegment, kTickCountOffset);
constexpr uint32_t kTickHigh = kTickLow + 4;

// Memory that is the image alone: no timer byte, no address an aperture may show. Nearly every
// access takes this test and nothing more.
bool PlainRange(uint32_t linear, uint32_t count) {
  const uint32_t end = linear + count;
  if (end <= kTickLow) return true;
  if (linear < kTickHigh) return false;
  return end <= kAdapterLinearLow || linear >= kAdapterLinearHigh;
}

bool TouchesTicks(uint32_t linear, uint32_t count) {
  return linear < kTickHigh && linear + count > kTickLow;
}

// Before a read of [linear, linear + count): a read that takes in the count's low byte is a read
// of the tick count (it may wait); one of its other bytes only brings the count up to date.
void BeforeRead(Machine& pc, uint32_t linear, uint32_t count) {
  if (!TouchesTicks(linear, count)) return;
  if (linear <= kTickLow && linear + count > kTickLow) {
    ReadTickCount(pc);
  } else {
    RefreshTickCount(pc);
  }
}

// Before a write: the count's bytes that the write leaves alone are brought up to date.
void BeforeWrite(Machine& pc, uint32_t linear, uint32_t count) {
  if (TouchesTicks(linear, count)) RefreshTickCount(pc);
}

void AfterWrite(Machine& pc, uint32_t linear, uint32_t count) {
  if (TouchesTicks(linear, count)) TickCountWritten(pc);
}

// Calls part(host, n) for the consecutive parts of [linear, linear + count) that lie in the image
// or in the aperture of the mode in effect; true when some part was video memory, which a write
// marks as written.
template <typename Part>
bool ForEachPart(Machine& pc, uint32_t linear, uint32_t count, bool write, Part part) {
  bool video = false;
  while (count > 0) {
    uint32_t n = count;
    uint8_t* host = ApertureBytes(pc, linear);
    if (host != nullptr) {
      const uint32_t end = pc.adapter.aperture_end;
      if (linear + n > end) n = end - linear;
      video = true;
      if (write) MarkVideoWritten(pc, host, n);
    } else {
      host = pc.memory.image.get() + linear;
      const uint32_t begin = pc.adapter.aperture_begin;
      if (linear < begin && linear + n > begin) n = begin - linear;
    }
    part(host, n);
    linear += n;
    count -= n;
  }
  return video;
}

// A run of count bytes at segment:offset, in at most two linear pieces: real mode wraps the
// offset within its segment.
template <typename Piece>
void ForEachPiece(uint16_t segment, uint16_t offset, uint32_t count, Piece piece) {
  const uint32_t first = count < 0x10000u - offset ? count : 0x10000u - offset;
  piece(LinearAddress(segment, offset), first, 0u);
  if (count > first) piece(LinearAddress(segment, 0), count - first, first);
}

}  // namespace

void InitRealMemory(Machine& pc) {
  pc.memory.image = TakeZeroedBytes(kRealMemoryBytes);
}

uint8_t ReadRealByte(Machine& pc, uint16_t segment, uint16_t offset) {
  const uint32_t linear = LinearAddress(segment, offset);
  if (PlainRange(linear, 1)) return pc.memory.image[linear];
  BeforeRead(pc, linear, 1);
  const uint8_t* host = ApertureBytes(pc, linear);
  return host != nullptr ? *host : pc.memory.image[linear];
}

uint16_t ReadRealWord(Machine& pc, uint16_t segment, uint16_t offset) {
  const uint32_t linear = LinearAddress(segment, offset);
  if (offset != 0xFFFF && PlainRange(linear, 2)) {
    return static_cast<uint16_t>(pc.memory.image[linear] | pc.memory.image[linear + 1] << 8);
  }
  uint8_t bytes[2];
  CopyFromReal(pc, bytes, segment, offset, 2);
  return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

void WriteRealByte(Machine& pc, uint16_t segment, uint16_t offset, uint8_t value) {
  const uint32_t linear = LinearAddress(segment, offset);
  if (PlainRange(linear, 1)) {
    pc.memory.image[linear] = value;
    return;
  }
  CopyToReal(pc, segment, offset, &value, 1);
}

void WriteRealWord(Machine& pc, uint16_t segment, uint16_t offset, uint16_t value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  const uint32_t linear = LinearAddress(segment, offset);
  if (offset != 0xFFFF && PlainRange(linear, 2)) {
    pc.memory.image[linear] = bytes[0];
    pc.memory.image[linear + 1] = bytes[1];
    return;
  }
  CopyToReal(pc, segment, offset, bytes, 2);
}

void CopyFromReal(Machine& pc, void* destination, uint16_t segment, uint16_t offset,
                  uint16_t count) {
  uint8_t* out = static_cast<uint8_t*>(destination);
  ForEachPiece(segment, offset, count, [&](uint32_t linear, uint32_t n, uint32_t done) {
    if (PlainRange(linear, n)) {
      std::memcpy(out + done, pc.memory.image.get() + linear, n);
      return;
    }
    BeforeRead(pc, linear, n);
    uint32_t at = done;
    ForEachPart(pc, linear, n, false, [&](const uint8_t* host, uint32_t part) {
      std::memcpy(out + at, host, part);
      at += part;
    });
  });
}

void CopyToReal(Machine& pc, uint16_t segment, uint16_t offset, const void* source,
                uint16_t count) {
  const uint8_t* in = static_cast<const uint8_t*>(source);
  ForEachPiece(segment, offset, count, [&](uint32_t linear, uint32_t n, uint32_t done) {
    if (PlainRange(linear, n)) {
      std::memcpy(pc.memory.image.get() + linear, in + done, n);
      return;
    }
    BeforeWrite(pc, linear, n);
    uint32_t at = done;
    const bool video = ForEachPart(pc, linear, n, true, [&](uint8_t* host, uint32_t part) {
      std::memcpy(host, in + at, part);
      at += part;
    });
    if (video) MarkScreenChanged(pc);
    AfterWrite(pc, linear, n);
  });
}

void FillReal(Machine& pc, uint16_t segment, uint16_t offset, uint8_t value, uint16_t count) {
  ForEachPiece(segment, offset, count, [&](uint32_t linear, uint32_t n, uint32_t) {
    if (PlainRange(linear, n)) {
      std::memset(pc.memory.image.get() + linear, value, n);
      return;
    }
    BeforeWrite(pc, linear, n);
    const bool video = ForEachPart(
        pc, linear, n, true, [&](uint8_t* host, uint32_t part) { std::memset(host, value, part); });
    if (video) MarkScreenChanged(pc);
    AfterWrite(pc, linear, n);
  });
}

uint8_t* RealPointer(Machine& pc, uint32_t linear, uint32_t count) {
  // Callers pass linear < 1 MiB and count <= 64 KiB, which the image always holds; a linear
  // address above 1 MiB wraps as real mode does, so no pointer ever leaves the image. A pointer
  // into an aperture points into video memory, and any 64 KiB from it stays inside the adapter's
  // allocation.
  (void)count;
  linear &= 0xFFFFF;
  if (linear >= kAdapterLinearLow && linear < kAdapterLinearHigh) {
    if (uint8_t* host = ApertureBytes(pc, linear)) {
      MarkScreenChanged(pc);
      MarkVideoWritten(pc, host, kWindowApertureBytes);
      return host;
    }
  }
  return pc.memory.image.get() + linear;
}

}  // namespace platform
