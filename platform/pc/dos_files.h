// DOS file services of the emulated PC (INT 21h), over POSIX files.
//
// Names are DOS names: "\" or "/" separate directories, an optional "C:" prefix names the disk
// drive (whose root is the host's root directory), names match without regard to case, and every
// host name that is not a valid 8.3 name is reached by its short alias (LONGNA~1.GIF). When the
// host names pictures, drive D: holds them (dos_names.h); it is read only: opening for writing,
// creating, deleting and setting attributes there give kAccessDenied. Handles 0, 1 and 2 are the
// process's standard input, output and error; 3 and 4 are the NUL device.
#pragma once

#include <cstdint>

#include "platform/pc/dos_errors.h"

namespace platform {

struct Machine;

inline constexpr uint16_t kDosHandles = 20;

// Device-information word (INT 21h AX=4400h).
namespace device_info {
inline constexpr uint16_t kConsoleInput = 0x01;   // device: standard input device
inline constexpr uint16_t kConsoleOutput = 0x02;  // device: standard output device
inline constexpr uint16_t kNulDevice = 0x04;      // device: NUL
inline constexpr uint16_t kClockDevice = 0x08;
inline constexpr uint16_t kSpecial = 0x10;        // device: fast console output (INT 29h)
inline constexpr uint16_t kRaw = 0x20;            // device: binary (raw) mode
inline constexpr uint16_t kNotEof = 0x40;         // device: not at end of input; file: not written
inline constexpr uint16_t kDevice = 0x80;         // set for a device, clear for a file
inline constexpr uint16_t kDriveMask = 0x3F;      // file: drive number, 0 = A, 2 = C
// The console in cooked mode (0x93): a device that is standard input and output, with fast
// console output.
inline constexpr uint16_t kCookedConsole = kDevice | kSpecial | kConsoleOutput | kConsoleInput;
}  // namespace device_info

// File attributes.
namespace attribute {
inline constexpr uint16_t kReadOnly = 0x01;
inline constexpr uint16_t kHidden = 0x02;
inline constexpr uint16_t kSystem = 0x04;
inline constexpr uint16_t kVolume = 0x08;
inline constexpr uint16_t kDirectory = 0x10;
inline constexpr uint16_t kArchive = 0x20;
}  // namespace attribute

// Access modes of INT 21h AH=3Dh (low bits; the sharing bits above them are passed through).
namespace access_mode {
inline constexpr uint8_t kRead = 0;
inline constexpr uint8_t kWrite = 1;
inline constexpr uint8_t kReadWrite = 2;
}  // namespace access_mode

// Origins of INT 21h AH=42h.
enum class SeekOrigin : uint8_t { kStart = 0, kCurrent = 1, kEnd = 2 };

// What DOS's internal file tables tell about an open handle: the device-information byte, and an
// identity that two handles share exactly when they refer to the same file or device.
struct HandleIdentity {
  uint8_t device_info = 0;   // device-information byte with bit 6 cleared
  uint32_t identity = 0;     // file: stable number of the host file for this run; device: the
                             // first four characters of its name
  uint8_t entry_index = 0;   // file: a second part of the identity; device: 0
  uint32_t file_size = 0;    // file: its size (capped at 0xFFFFFFFF); device: 0
};

// The canonical full name of INT 21h AH=60h: "C:\" and the absolute host path with "\" separators,
// each directory and the name shown by its DOS name (C:\HOME\ANN\MYPICT~1\CAT.GIF).
inline constexpr uint16_t kCanonicalNameBytes = 128;

// INT 21h AH=3Dh: open an existing file.
DosError OpenFile(Machine& pc, const char* name, uint8_t access, uint16_t* handle);
// INT 21h AH=3Ch: create a file, or empty an existing one.
DosError CreateFile(Machine& pc, const char* name, uint16_t attributes, uint16_t* handle);
// INT 21h AH=5Bh: create a new file; fails with kFileExists when it exists.
DosError CreateNewFile(Machine& pc, const char* name, uint16_t attributes, uint16_t* handle);
// INT 21h AH=5Ah: create a file with a unique name in the directory named by path (which ends
// with "\"); the generated name is appended to path, which must have room for 13 more bytes.
DosError CreateTempFile(Machine& pc, char* path, uint16_t attributes, uint16_t* handle);
// INT 21h AH=3Eh.
DosError CloseHandle(Machine& pc, uint16_t handle);
// INT 21h AH=3Fh. On a device that has nothing to give, *read is 0; a read never blocks, except
// on the console: cooked, it gives the next part of a line edited until Enter (the line ends with
// a carriage return and line feed; one line per read); raw, count characters of keys. Either
// waits while a key can come and gives what it has once none can.
DosError ReadHandle(Machine& pc, uint16_t handle, void* buffer, uint16_t count, uint16_t* read);
// INT 21h AH=40h. A count of 0 on a file cuts or extends it to the file pointer.
DosError WriteHandle(Machine& pc, uint16_t handle, const void* data, uint16_t count,
                     uint16_t* written);
// INT 21h AH=42h.
DosError SeekHandle(Machine& pc, uint16_t handle, SeekOrigin origin, int32_t offset,
                    uint32_t* position);
// INT 21h AH=41h.
DosError DeleteFile(Machine& pc, const char* name);
// INT 21h AX=4300h / AX=4301h.
DosError GetAttributes(Machine& pc, const char* name, uint16_t* attributes);
DosError SetAttributes(Machine& pc, const char* name, uint16_t attributes);
// INT 21h AX=4400h / AX=4401h.
DosError GetDeviceInfo(Machine& pc, uint16_t handle, uint16_t* info);
DosError SetDeviceInfo(Machine& pc, uint16_t handle, uint16_t info);
// INT 21h AH=60h: writes the zero-ended canonical name into out (kCanonicalNameBytes bytes).
DosError CanonicalName(Machine& pc, const char* name, char* out);
// What the run-time reads from DOS's system file table for a handle.
DosError GetHandleIdentity(Machine& pc, uint16_t handle, HandleIdentity* out);

}  // namespace platform
