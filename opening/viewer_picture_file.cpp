// SPDX-License-Identifier: MIT
// The viewer's file layout (picture/picture.h) filled in, and the colour
// levels it stores: what the converter and the viewer picture's writer
// both write.
#include <cstring>

#include "base/run.h"
#include "opening/opening.h"
#include "picture/picture.h"

namespace opening {

namespace {

constexpr int COLOURS = 256;
constexpr uint32_t INFO_HEADER_BYTES = 40;

void put16(std::vector<uint8_t>& file, size_t at, uint32_t value) {
    file[at] = static_cast<uint8_t>(value);
    file[at + 1] = static_cast<uint8_t>(value >> 8);
}

void put32(std::vector<uint8_t>& file, size_t at, uint32_t value) {
    put16(file, at, value & 0xFFFF);
    put16(file, at + 2, value >> 16);
}

}  // namespace

uint8_t viewer_component(uint8_t value) {
    const int level = (value * 63 + 127) / 255;
    return dac_to_8bit(static_cast<uint8_t>(level));
}

std::vector<uint8_t> viewer_picture_file(const std::vector<uint8_t>& pixels, const scene::Palette& palette,
                                         int cycle_start, int loop_mode) {
    const size_t pixel_bytes = static_cast<size_t>(IMAGE_WIDTH) * IMAGE_HEIGHT;
    std::vector<uint8_t> file(static_cast<size_t>(PIXEL_DATA_OFFSET) + pixel_bytes, 0);
    file[0] = 'B';
    file[1] = 'M';
    put32(file, 2, static_cast<uint32_t>(file.size()));
    put32(file, 10, PIXEL_DATA_OFFSET);
    put32(file, 14, INFO_HEADER_BYTES);
    put32(file, 18, IMAGE_WIDTH);
    put32(file, 22, IMAGE_HEIGHT);
    put16(file, 26, 1);  // planes
    put16(file, 28, 8);  // bits a pixel
    put32(file, 34, static_cast<uint32_t>(pixel_bytes));
    put32(file, 46, COLOURS);
    // The animation parameters, in the low half of the important-colours
    // count.
    file[CYCLE_START_OFFSET] = static_cast<uint8_t>(cycle_start);
    file[LOOP_MODE_OFFSET] = static_cast<uint8_t>(loop_mode);
    for (int i = 0; i < COLOURS; ++i) {
        file[COLOUR_TABLE_OFFSET + 4 * i] = palette[i].b;
        file[COLOUR_TABLE_OFFSET + 4 * i + 1] = palette[i].g;
        file[COLOUR_TABLE_OFFSET + 4 * i + 2] = palette[i].r;
    }
    // Rows bottom up.
    for (int row = 0; row < IMAGE_HEIGHT; ++row) {
        std::memcpy(&file[PIXEL_DATA_OFFSET + static_cast<size_t>(row) * IMAGE_WIDTH],
                    &pixels[static_cast<size_t>(IMAGE_HEIGHT - 1 - row) * IMAGE_WIDTH], IMAGE_WIDTH);
    }
    return file;
}

}  // namespace opening
