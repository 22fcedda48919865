// SPDX-License-Identifier: MIT
// The whole of a picture file, for the icon maker and the tests' renderer
// of the samples (picture_to_png).
#ifndef TINTWAVE_SAMPLES_PICTURE_BYTES_H
#define TINTWAVE_SAMPLES_PICTURE_BYTES_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace picture_bytes {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 400;
constexpr size_t PIXELS = 1078;
constexpr size_t MINIMUM = PIXELS + static_cast<size_t>(WIDTH) * HEIGHT;

// Reads the file at path into bytes; false when it cannot be opened.
inline bool read(const char* path, std::vector<uint8_t>& bytes) {
    FILE* in = std::fopen(path, "rb");
    if (!in) return false;
    int c;
    while ((c = std::fgetc(in)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(in);
    return true;
}

}  // namespace picture_bytes

#endif
