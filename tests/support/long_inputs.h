// Inputs that are small on disk and long to show when a decoder or a wait spends time on what
// nobody sees, made with GifWriter for the hostile tests and the benchmarks alike.
#pragma once

#include <cstddef>
#include <string>

namespace torv_test {

// An image 0 pixels wide (and 480 high) in a 640 x 480 screen, minimum code size 2, whose codes
// build the whole table as one run of index 0 (each code the next code, so entry 4095 stands for
// 4,091 bytes) and then repeat code 4095, with no clear code, until the file holds about bytes
// bytes; then an end code, a 2 x 2 image that shows, and the trailer.
std::string ZeroWidthFullTable(size_t bytes);

// frames 1 x 1 images in a 1 x 1 screen, each after a graphic control with delay_cs hundredths.
std::string LongDelays(size_t frames, uint16_t delay_cs);

}  // namespace torv_test
