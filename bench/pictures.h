// The benchmark's pictures, made with the project's GIF writer: a large still and a long
// animation, the same bytes for the in-process decoder benchmark and the whole-run script.
#pragma once

#include <cstdint>
#include <string>

namespace torv_bench {

// 2048 x 2048, 256 colours: smooth gradients with dithering noise, as a scanned photograph.
std::string LargeStill();
// 200 frames of 320 x 240, 64 colours, delay 0, no loop extension: a pattern that moves.
std::string LongAnimation();
// The speed goals' three files. 4000 x 3000 of uniform random indices over 256 colours: the
// LZW worst case, codes of 12 bits and a table cleared every 3,840 codes or so.
std::string NoiseStill();
// 2000 x 2000, 256 colours: smooth gradients with noise, as a photograph.
std::string PhotoStill();
// 100 frames of 640 x 480, 256 colours, delay 0: a moving pattern.
std::string Animation640();
// The small and long-string workloads, each against the fastest decoders: 20 frames of 640 x 480
// in one colour each; 20 frames of moving stripes 16 wide in two colours; 60 frames of 640 x 480
// in two colours (soft shapes ordered-dithered, as a photograph in two colours); stills of
// 1024 x 1024 and 512 x 512, noise and gradients; a 1 x 1 still (start-up and exit); and 1,000
// frames of the long animation's pattern (the cost of a frame, apart from start-up).
std::string SolidFrames();
std::string StripeFrames();
std::string TwoColourFrames();
std::string Noise1MStill();
std::string Gradient1MStill();
std::string Noise025MStill();
std::string Gradient025MStill();
std::string DotStill();
std::string ThousandFrames();
// FNV-1a over the palette indices of every image of a file as stored (rows in file order).
uint64_t PixelChecksum(const std::string& name);

}  // namespace torv_bench
