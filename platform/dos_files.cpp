/*
 * Keeps the table of DOS handles over host descriptors: InitDosFiles fills entries 0 to 4,
 * WriteHandle writes through the entry its handle selects, and ShutdownDosFiles resets every entry
 * to closed. Writing before InitDosFiles has run is refused as an invalid handle, because a
 * default entry is kClosed.
 */
#include "platform/dos_files.h"

#include <errno.h>
#include <unistd.h>

#include "platform/machine.h"

namespace platform {

void InitDosFiles(Machine& pc) {
  const int fds[3] = {pc.config.stdin_fd, pc.config.stdout_fd, pc.config.stderr_fd};
  for (uint16_t h = 0; h < 3; ++h) {
    pc.files.handles[h] = DosHandleEntry{HostKind::kCharDevice, fds[h], false, device_info::kDevice};
  }
  for (uint16_t h = 3; h < 5; ++h) {
    pc.files.handles[h] = DosHandleEntry{HostKind::kNul, -1, false,
                                         device_info::kDevice | device_info::kNulDevice};
  }
}

void ShutdownDosFiles(Machine& pc) {
  for (DosHandleEntry& entry : pc.files.handles) {
    if (entry.owns_fd && entry.fd >= 0) close(entry.fd);
    entry = DosHandleEntry{};
  }
}

// INT 21h AH=40h: write to a file or device.
DosError WriteHandle(Machine& pc, uint16_t handle, const void* data, uint16_t count,
                     uint16_t* written) {
  *written = 0;
  if (handle >= kDosHandles || pc.files.handles[handle].kind == HostKind::kClosed) {
    return DosError::kInvalidHandle;
  }
  DosHandleEntry& entry = pc.files.handles[handle];
  if (entry.kind == HostKind::kNul) {
    *written = count;
    return DosError::kNone;
  }
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  uint16_t done = 0;
  while (done < count) {
    const ssize_t n = write(entry.fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done = static_cast<uint16_t>(done + n);
  }
  *written = done;
  // A short write still succeeds: 300 of 512 bytes gives kNone with *written at 300. A count of 0
  // skips the loop and succeeds too.
  return done == count || done > 0 ? DosError::kNone : DosError::kWriteFault;
}

}  // namespace platform
