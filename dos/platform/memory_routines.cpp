// The memory and string routines the compiler calls (and the run-time's <cstring> uses), for a
// program without a C library. All of them run within the data segment (DS = ES), with the 16-bit
// string instructions; the byte loops read through volatile pointers so that the compiler does not
// turn them back into calls of these very routines.
#include <cstddef>
#include <cstdint>

#include "dos/platform/interrupts.h"

using platform::Near;

extern "C" {

void* memcpy(void* destination, const void* source, size_t count) {
  uint16_t to = Near(destination);
  uint16_t from = Near(source);
  uint16_t n = static_cast<uint16_t>(count);
  asm volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(n) : : "memory");
  return destination;
}

// Overlapping runs: backwards (with the direction flag set for the copy only) when the
// destination lies above the source.
void* memmove(void* destination, const void* source, size_t count) {
  uint16_t to = Near(destination);
  uint16_t from = Near(source);
  uint16_t n = static_cast<uint16_t>(count);
  if (to <= from || n == 0) {
    asm volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(n) : : "memory");
  } else {
    to = static_cast<uint16_t>(to + n - 1);
    from = static_cast<uint16_t>(from + n - 1);
    asm volatile("std\n\trep movsb\n\tcld" : "+D"(to), "+S"(from), "+c"(n) : : "memory");
  }
  return destination;
}

void* memset(void* destination, int value, size_t count) {
  uint16_t to = Near(destination);
  uint16_t n = static_cast<uint16_t>(count);
  asm volatile("rep stosb" : "+D"(to), "+c"(n) : "a"(static_cast<uint8_t>(value)) : "memory");
  return destination;
}

int memcmp(const void* first, const void* second, size_t count) {
  const auto* a = static_cast<const volatile uint8_t*>(first);
  const auto* b = static_cast<const volatile uint8_t*>(second);
  for (size_t i = 0; i < count; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

void* memchr(const void* area, int value, size_t count) {
  const auto* bytes = static_cast<const volatile uint8_t*>(area);
  const auto wanted = static_cast<uint8_t>(value);
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i] == wanted) return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(bytes + i));
  }
  return nullptr;
}

size_t strlen(const char* text) {
  const volatile char* end = text;
  while (*end != 0) ++end;
  return static_cast<size_t>(end - text);
}

}  // extern "C"
