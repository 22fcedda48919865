// SPDX-License-Identifier: MIT
// PNG files of 8-bit paletted images on Windows, written by the imaging
// component's PNG encoder (Debian has no Windows build of libpng): the same
// pixels and palette as the Linux writer's, compressed as the system's
// encoder compresses them.
#include "formats/png_writer.h"
#include "platform/windows/windows_wic.h"

namespace png {

std::vector<uint8_t> encode(int width, int height, const std::vector<scene::Rgb>& palette,
                            const std::vector<uint8_t>& indices) {
    if (width <= 0 || height <= 0 || indices.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        return {};
    }
    return wic::encode_indexed(GUID_ContainerFormatPng, width, height, palette, indices.data());
}

}  // namespace png
