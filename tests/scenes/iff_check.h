// SPDX-License-Identifier: MIT
// What the IFF tests read files with: netpbm's ilbmtoppm for the pixels,
// and a walk over the file's chunks for the headers and ranges.
#ifndef TINTWAVE_TESTS_SCENES_IFF_CHECK_H
#define TINTWAVE_TESTS_SCENES_IFF_CHECK_H

#include <cstdint>
#include <string>
#include <vector>

#include "samples/iff_writer.h"

namespace iff_check {

bool have_ilbmtoppm();

// ilbmtoppm's reading: red, green, blue a pixel, top row first. With a mask
// path, its mask too (1 opaque), one byte a pixel. Empty with an error
// message when ilbmtoppm refuses the file.
struct Rgb {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    std::vector<uint8_t> mask;
    std::string error;
};
Rgb ilbmtoppm(const std::string& path, bool with_mask = false);

// What a picture must look like: its colour table applied to its pixels.
std::vector<uint8_t> expected_rgb(const iff::Picture& picture);

// Where the two pictures first differ, or an empty string.
std::string first_difference(const Rgb& read, const iff::Picture& picture);

struct Chunk {
    std::string id;
    std::vector<uint8_t> data;
};
// The FORM's type ("ILBM", "PBM ") and its chunks in order.
struct Form {
    std::string type;
    std::vector<Chunk> chunks;
};
Form read_form(const std::vector<uint8_t>& file);

inline int be16(const std::vector<uint8_t>& d, size_t at) { return d[at] << 8 | d[at + 1]; }
inline uint32_t be32(const std::vector<uint8_t>& d, size_t at) {
    return static_cast<uint32_t>(be16(d, at)) << 16 | static_cast<uint32_t>(be16(d, at + 2));
}

}  // namespace iff_check

#endif
