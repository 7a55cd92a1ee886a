// A temporary directory holding one file, the current directory while a benchmark runs; it is
// removed, and the old current directory restored, at the end.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace torv_bench {

class BenchDisk {
 public:
  BenchDisk(const std::string& name, const void* bytes, size_t count) {
    char dir[] = "/tmp/torv-bench-XXXXXX";
    if (mkdtemp(dir) != nullptr) path_ = dir;
    old_cwd_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
    if (std::FILE* file = std::fopen(name.c_str(), "wb")) {
      std::fwrite(bytes, 1, count, file);
      std::fclose(file);
    }
  }
  ~BenchDisk() {
    std::filesystem::current_path(old_cwd_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  BenchDisk(const BenchDisk&) = delete;
  BenchDisk& operator=(const BenchDisk&) = delete;

 private:
  std::string path_;
  std::string old_cwd_;
};

}  // namespace torv_bench
