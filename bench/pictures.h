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
// FNV-1a over the palette indices of every image of a file as stored (rows in file order).
uint64_t PixelChecksum(const std::string& name);

}  // namespace torv_bench
