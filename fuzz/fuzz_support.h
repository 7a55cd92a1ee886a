// Support shared by the fuzz targets: a fresh emulated PC per input over one scratch disk, the
// program's end caught as the host catches it, and a reader that takes fields from the fuzzer's
// bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/pc/machine.h"
#include "platform/pc/video_adapter.h"
#include "runtime/runtime.h"

namespace torv_fuzz {

// The scratch disk: a directory of its own below a temporary base directory, made once per
// process and the process's current directory from then on. Beside it lies a sentinel directory
// that nothing may ever touch.
class ScratchDisk {
 public:
  static ScratchDisk& Get();

  const std::string& path() const { return disk_; }  // the host path, no symbolic links in it
  const std::string& base() const { return base_; }
  const std::vector<std::string>& components() const { return components_; }
  // Writes a file below the disk (name relative to it).
  void Write(const std::string& name, const std::string& bytes) const;
  // Aborts when the sentinel beside the disk was changed.
  void CheckSentinel() const;

 private:
  ScratchDisk();
  std::string base_;
  std::string disk_;
  std::string sentinel_;
  std::vector<std::string> components_;
  long sentinel_mtime_ = 0;
};

// Where standard input comes from for one machine.
enum class Input : uint8_t { kNull, kFile, kPipe };

// One emulated PC and run-time over the scratch disk, standard output and error discarded.
class FuzzPc {
 public:
  // The card is a plain VGA with its 256 KB unless a target needs the VESA modes, so that a
  // fresh machine for every input costs little.
  explicit FuzzPc(Input input = Input::kNull, const std::string& stdin_bytes = {},
                  const std::string& command_tail = {}, bool svga = false);
  ~FuzzPc();
  FuzzPc(const FuzzPc&) = delete;
  FuzzPc& operator=(const FuzzPc&) = delete;

  std::unique_ptr<platform::Machine> pc;
  std::unique_ptr<runtime::Runtime> rt;

 private:
  int stdin_fd_ = -1;
};

// Runs body; true when it ended the program (platform::ProgramExit), with *code its exit code.
bool RunToExit(const std::function<void()>& body, int* code = nullptr);

// Takes fields from the fuzzer's bytes, front to back; past the end every field reads 0.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  size_t left() const { return at_ < size_ ? size_ - at_ : 0; }
  uint8_t U8() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t U16() { return static_cast<uint16_t>(U8() | U8() << 8); }
  uint32_t U32() { return static_cast<uint32_t>(U16()) | static_cast<uint32_t>(U16()) << 16; }
  // Up to n bytes (fewer at the end).
  std::string Take(size_t n);
  std::string Rest() { return Take(left()); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Aborts with a message: a finding.
[[noreturn]] void Fail(const char* what, const std::string& detail = {});

}  // namespace torv_fuzz
