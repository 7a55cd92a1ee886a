// Writes the benchmark's pictures into a directory: still.gif (2048 x 2048) and anim.gif (200
// frames of 320 x 240), and prints the FNV-1a checksum of each file's pixels, against which the
// giflib decode is checked. Usage: gen_bench_gifs DIR
#include <cinttypes>
#include <cstdio>
#include <string>

#include "bench/pictures.h"

namespace {

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_bench_gifs DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  if (!WriteFile(dir + "/still.gif", torv_bench::LargeStill()) ||
      !WriteFile(dir + "/anim.gif", torv_bench::LongAnimation())) {
    std::fprintf(stderr, "gen_bench_gifs: cannot write into %s\n", dir.c_str());
    return 1;
  }
  std::printf("still.gif %016" PRIx64 "\n", torv_bench::PixelChecksum("still"));
  std::printf("anim.gif %016" PRIx64 "\n", torv_bench::PixelChecksum("anim"));
  return 0;
}
