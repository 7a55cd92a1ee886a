// State of the DOS file services (internal to platform/).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc/dos_files.h"
#include "platform/pc/dos_names.h"

namespace platform {

enum class HostKind : uint8_t { kClosed, kFile, kConsole, kNul, kCharDevice };

struct DosHandleEntry {
  HostKind kind = HostKind::kClosed;
  int fd = -1;
  bool owns_fd = false;  // the standard handles' descriptors belong to the host process
  uint16_t device_info = 0;
  uint32_t identity = 0;  // HandleIdentity::identity
  // A standard handle's file that the host opened for writing only gets a second descriptor of
  // its own for DOS reads, taken at the handle's file pointer (DOS's redirections create files
  // for reading and writing). -1: reads use fd.
  int read_fd = -1;
  // A file opened through DOS keeps its DOS file pointer here and reads through the read-ahead
  // buffers, writes with pwrite at the pointer: a seek is only recorded. Standard handles keep
  // using the host descriptor's own offset, which they may share with the shell (false).
  bool keeps_pointer = false;
  // The DOS file pointer of a handle that keeps it (bytes; a read may carry it past 2^32 on a
  // host file that large, as the descriptor's offset went before).
  int64_t position = 0;
  // A standard handle on a file whose descriptor, and with it the file offset, is the shell's:
  // the ends of its writes are kept so that an end of the program the run-time does not see (a
  // signal, the critical-error handler's abort) hands the offset back at the end of its output.
  bool shares_offset = false;
};

// The read-ahead buffers that serve DOS reads of files opened through DOS, as a DOS disk cache
// does: a read the buffers hold costs no system call; a miss fills a whole aligned block with one
// pread. Shared by all handles and replaced least recently used. Any DOS write, truncation, close,
// open or create of a file drops that file's blocks, and a delete drops them all, so reads through
// every handle see each change at once. A block filled short (the file's end) holds only what was
// read; a read past it asks the host again, so a file that grows is seen.
inline constexpr uint32_t kReadAheadBlockBytes = 32 * 1024;
inline constexpr uint16_t kReadAheadBlocks = 4;

// What block i holds; its bytes are ReadAheadCache::data[i].
struct ReadAheadBlock {
  uint32_t file = 0;   // HostFileSerial of the file; 0: the block is empty
  int64_t start = 0;   // file offset of the block's first byte, a multiple of kReadAheadBlockBytes
  uint32_t valid = 0;  // bytes of data read from the file
  uint32_t last_use = 0;
};

struct ReadAheadCache {
  // The blocks' records lie together, apart from their bytes, so that setting them up touches
  // one page, not one a block.
  std::array<ReadAheadBlock, kReadAheadBlocks> blocks;
  uint32_t use_clock = 0;
  uint32_t fills = 0;  // preads that filled or topped up a block, for tests and measurements
  // Only the valid bytes are ever read: left uninitialised, the blocks' pages cost nothing until
  // a file is read.
  std::array<std::array<uint8_t, kReadAheadBlockBytes>, kReadAheadBlocks> data;
};

// A host file or directory: (device, inode).
using HostFileKey = std::pair<uint64_t, uint64_t>;

// The DOS names handed out in one host directory, both ways.
struct DirectoryNames {
  std::map<std::string, std::string> dos_of_host;
  std::map<std::string, std::string> host_of_dos;
  // Per alias stem (the alias with number 1), the number the next alias search starts at: every
  // number below it is taken. Cleared when a name is given back.
  std::map<std::string, uint32_t> next_alias_number;
};

// DOS's line buffer of the console device: 127 characters, then the carriage return and the
// line feed a cooked read adds.
inline constexpr uint16_t kConsoleLineChars = 127;
inline constexpr uint16_t kConsoleLineBytes = kConsoleLineChars + 2;

// The console device's input between reads. A cooked read edits one line until Enter and gives
// it out, over as many reads as its callers' counts need; a raw read gives a key without a
// character (a cursor or function key) as 0 and then its scan code.
struct ConsoleInput {
  std::array<uint8_t, kConsoleLineBytes> line{};
  uint16_t length = 0;  // bytes of the line, carriage return and line feed included
  uint16_t given = 0;   // bytes of it already read
  uint8_t pending_scan = 0;
  bool scan_pending = false;
};

struct DosFilesState {
  std::array<DosHandleEntry, kDosHandles> handles{};
  // Numbers of host files for their identity, handed out from 1 the first time a file is seen.
  std::map<HostFileKey, uint32_t> file_serials;
  // Names shown per host directory, for the rest of the run.
  std::map<HostFileKey, DirectoryNames> names;
  // Host device of /dev/null (st_rdev), to know the NUL device when it is reached by a path.
  uint64_t null_rdev = 0;
  bool null_rdev_known = false;
  uint32_t temp_counter = 0;
  // Drive D:, the pictures the host names, in its order (empty: no drive D:).
  std::vector<PictureFile> pictures;
  // Each picture's place in pictures, by its DOS name.
  std::map<std::string, size_t> picture_by_name;
  // The name the program gave when it last opened a ".GIF" file for reading (a picture of D: by
  // its host name): the picture being shown, for the window's title.
  std::string last_picture_name;
  ConsoleInput console;
  ReadAheadCache read_ahead;
};

void InitDosFiles(Machine& pc);
void ShutdownDosFiles(Machine& pc);

// Moves the shell's descriptor of every standard handle on a file that the program wrote to the
// end of the furthest bytes written through the standard handles on that file. Called where the
// program ends without the run-time's own ends: on a signal that ends the process, and by the
// critical-error handler's abort. Only lseek: safe in a signal handler.
void HandBackSharedOffsets();

// The stable number of a host file, for identities and search records.
uint32_t HostFileSerial(Machine& pc, HostFileKey key);

}  // namespace platform
