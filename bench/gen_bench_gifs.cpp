// Writes the benchmark's pictures into a directory: still.gif (2048 x 2048) and anim.gif (200
// frames of 320 x 240), and prints the FNV-1a checksum of each file's pixels, against which the
// giflib decode is checked. Usage: gen_bench_gifs DIR; gen_bench_gifs DIR speed writes the
// speed goals' noise.gif, photo.gif, anim640.gif and the small and long-string workloads
// (solid, stripes, twotone, noise1m, grad1m, noise025, grad025, dot, frames1k) instead;
// gen_bench_gifs DIR long the two long inputs zerowide.gif (4.7 MB, an image 0 wide over a full table) and
// delays.gif (10,000 frames of delay 65535), without checksums.
#include <cinttypes>
#include <cstdio>
#include <span>
#include <string>

#include "bench/pictures.h"
#include "tests/support/long_inputs.h"

namespace {

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: gen_bench_gifs DIR [speed]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::string set = argc == 3 ? argv[2] : "";
  if (set == "long") {
    const bool ok = WriteFile(dir + "/zerowide.gif", torv_test::ZeroWidthFullTable(4700000)) &&
                    WriteFile(dir + "/delays.gif", torv_test::LongDelays(10000, 65535));
    if (!ok) std::fprintf(stderr, "gen_bench_gifs: cannot write into %s\n", dir.c_str());
    return ok ? 0 : 1;
  }
  // With a second argument "speed": the speed goals' three files instead (bench/speed.sh).
  const bool speed = set == "speed";
  struct Picture {
    const char* name;
    std::string (*make)();
  };
  const Picture show[] = {{"still", torv_bench::LargeStill}, {"anim", torv_bench::LongAnimation}};
  const Picture goals[] = {{"noise", torv_bench::NoiseStill},
                           {"photo", torv_bench::PhotoStill},
                           {"anim640", torv_bench::Animation640},
                           {"solid", torv_bench::SolidFrames},
                           {"stripes", torv_bench::StripeFrames},
                           {"twotone", torv_bench::TwoColourFrames},
                           {"noise1m", torv_bench::Noise1MStill},
                           {"grad1m", torv_bench::Gradient1MStill},
                           {"noise025", torv_bench::Noise025MStill},
                           {"grad025", torv_bench::Gradient025MStill},
                           {"dot", torv_bench::DotStill},
                           {"frames1k", torv_bench::ThousandFrames}};
  for (const Picture& p : speed ? std::span<const Picture>(goals) : std::span<const Picture>(show)) {
    if (!WriteFile(dir + "/" + p.name + ".gif", p.make())) {
      std::fprintf(stderr, "gen_bench_gifs: cannot write into %s\n", dir.c_str());
      return 1;
    }
    std::printf("%s.gif %016" PRIx64 "\n", p.name, torv_bench::PixelChecksum(p.name));
  }
  return 0;
}
