// SPDX-License-Identifier: MIT
// IFF pictures as the samples and the tests draw them: the file of
// formats/ilbm_writer.h with drawing helpers, and the file written so that
// no partial one is left.
#ifndef TINTWAVE_SAMPLES_IFF_WRITER_H
#define TINTWAVE_SAMPLES_IFF_WRITER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/ilbm_writer.h"

namespace iff {

// A picture as it is drawn, before it is encoded (formats/ilbm_writer.h's
// encode): what the file must give back to any reader.
struct Picture : File {
    Picture() = default;
    Picture(Form form, int width, int height, int planes);

    void set(int x, int y, int index) {
        if (x >= 0 && x < width && y >= 0 && y < height) {
            pixels[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(index);
        }
    }
    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // 8-bit components, clamped; the table grows to hold the entry.
    void set_colour(int index, int red, int green, int blue);
    // Entries first..last (inclusive) from one colour to another, evenly.
    void ramp(int first, int last, const std::array<int, 3>& from, const std::array<int, 3>& to);
};

// Writes the bytes to a new file beside the path, then renames it over the
// path, so no partial file is left. Returns an empty string, or the reason.
std::string write_file(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace iff

#endif
