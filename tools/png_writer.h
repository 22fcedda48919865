// A small PNG writer: 8-bit paletted images in stored (uncompressed)
// deflate blocks, so it needs no compression library.
#ifndef TINTWAVE_TOOLS_PNG_WRITER_H
#define TINTWAVE_TOOLS_PNG_WRITER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace png {

using Rgb = std::array<uint8_t, 3>;

uint32_t crc32(const uint8_t* data, std::size_t size, uint32_t crc = 0);
uint32_t adler32(const uint8_t* data, std::size_t size);

// The whole file: width x height indices, row by row from the top, into a
// palette of 1 to 256 colours.
std::vector<uint8_t> encode(int width, int height, const std::vector<Rgb>& palette,
                            const std::vector<uint8_t>& indices);

}  // namespace png

#endif
