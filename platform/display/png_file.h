// PNG files of pictures in memory, written with libpng: 8-bit indexed colour with a palette, and
// 8-bit RGB. Each returns an empty string on success, otherwise what went wrong ("cannot create
// DIR/000001.png: No such file or directory"); a file that could not be written whole is removed.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// width x height palette indices, row after row (width bytes a row); palette_rgb holds
// palette_entries (1-256) red, green, blue triples.
std::string WriteIndexedPng(const std::string& path, uint32_t width, uint32_t height,
                            const uint8_t* indices, const uint8_t* palette_rgb,
                            uint16_t palette_entries);
// width x height pixels of red, green, blue bytes, row after row (3 x width bytes a row).
std::string WriteRgbPng(const std::string& path, uint32_t width, uint32_t height,
                        const uint8_t* rgb);

}  // namespace platform
