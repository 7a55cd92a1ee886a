// State of the DOS file services (internal to platform/).
#pragma once

#include <array>
#include <cstdint>

#include "platform/dos_files.h"

namespace platform {

enum class HostKind : uint8_t { kClosed, kFile, kConsole, kNul, kCharDevice };

struct DosHandleEntry {
  HostKind kind = HostKind::kClosed;
  int fd = -1;
  bool owns_fd = false;  // the standard handles' descriptors belong to the host process
  uint16_t device_info = 0;
};

struct DosFilesState {
  std::array<DosHandleEntry, kDosHandles> handles{};
};

void InitDosFiles(Machine& pc);
void ShutdownDosFiles(Machine& pc);

}  // namespace platform
