// SPDX-License-Identifier: MIT
// PNG files of 8-bit paletted images, written with libpng.
#ifndef TINTWAVE_FORMATS_PNG_WRITER_H
#define TINTWAVE_FORMATS_PNG_WRITER_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "scene/scene.h"

namespace png {

// The whole file: width x height indices, row by row from the top, into a
// palette of 1 to 256 colours, compressed as far as deflate goes. Empty
// when libpng refuses the image.
std::vector<uint8_t> encode(int width, int height, const std::vector<scene::Rgb>& palette,
                            const std::vector<uint8_t>& indices);

}  // namespace png

#endif
