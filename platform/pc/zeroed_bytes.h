// Host memory that starts zeroed without being touched: calloc takes a large area as fresh pages
// from the host, which read as zero until written, so the part of video memory or of the real-mode
// image that is never written costs neither a clearing pass nor a page fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

namespace platform {

struct FreeZeroedBytes {
  void operator()(uint8_t* bytes) const { std::free(bytes); }
};

using ZeroedBytes = std::unique_ptr<uint8_t[], FreeZeroedBytes>;

// count bytes, all zero; throws std::bad_alloc when the host has none to give.
inline ZeroedBytes TakeZeroedBytes(size_t count) {
  auto* bytes = static_cast<uint8_t*>(std::calloc(count, 1));
  if (bytes == nullptr) throw std::bad_alloc();
  return ZeroedBytes(bytes);
}

}  // namespace platform
