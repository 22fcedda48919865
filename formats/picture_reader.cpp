// SPDX-License-Identifier: MIT
// Telling the input formats apart by their first bytes.
#include <cstring>

#include "formats/source_image.h"

namespace formats {

// Each test checks the size before it touches the bytes, so a short or empty buffer falls through
// to null instead of being read past its end.
const char* sniff_format(const uint8_t* data, size_t size) {
    static const uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The form type at offset 8 is not compared, so every FORM of at least 12 bytes gets this
    // name, PBM included.
    if (size >= 12 && std::memcmp(data, "FORM", 4) == 0) {
        return "ilbm";
    }
    if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0)) {
        return "gif";
    }
    if (size >= 8 && std::memcmp(data, png_signature, 8) == 0) {
        return "png";
    }
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
        return "bmp";
    }
    return nullptr;
}

SourceImage read_picture(const uint8_t* data, size_t size) {
    const char* format = sniff_format(data, size);
    if (!format) {
        fail("not a picture this program reads (IFF ILBM or PBM, GIF, PNG or BMP)");
    }
    if (std::strcmp(format, "ilbm") == 0) {
        return read_ilbm(data, size);
    }
    if (std::strcmp(format, "gif") == 0) {
        return read_gif(data, size);
    }
    if (std::strcmp(format, "png") == 0) {
        return read_png(data, size);
    }
    // Only "bmp" is left here, because fail throws on null. A new name in sniff_format needs its
    // own branch above.
    return read_bmp(data, size);
}

}  // namespace formats
