// SPDX-License-Identifier: MIT
// Writing a copy of the picture file with new animation parameters.
#include "base/platform.h"
#include "picture/picture.h"

namespace {

uint8_t copy_buffer[COPY_CHUNK_SIZE];

// Reverses the order of colour-table entries cycle_start..254 (blue, green
// and red move; the fourth byte stays). Entry 255 stays in place.
void reverse_colour_table(uint8_t* block, size_t length, int16_t cycle_start) {
    int16_t k = cycle_start;
    int16_t l = 254;
    while (k < l) {
        const int32_t a = COLOUR_TABLE_OFFSET + 4 * static_cast<int32_t>(k);
        const int32_t b = COLOUR_TABLE_OFFSET + 4 * static_cast<int32_t>(l);
        if (static_cast<size_t>(b + 3) <= length) {
            for (int16_t c = 0; c < 3; ++c) {
                const uint8_t saved = block[a + c];
                block[a + c] = block[b + c];
                block[b + c] = saved;
            }
        }
        ++k;
        --l;
    }
}

// Reflects the cycled range onto itself: v becomes cycle_start + 255 - v.
void reflect_pixels(uint8_t* block, size_t start, size_t length, int16_t cycle_start) {
    for (size_t j = start; j < length; ++j) {
        if (block[j] >= cycle_start) {
            block[j] = static_cast<uint8_t>(cycle_start + 255 - block[j]);
        }
    }
}

}  // namespace

int16_t write_parameter_file(FILE* source, FILE* output, int16_t cycle_start,
                             int16_t loop_mode, int16_t reverse, int32_t file_size) {
    const bool reversing = reverse && cycle_start > 0;
    fseek(source, 0, SEEK_SET);
    int32_t copied = 0;
    int16_t block_number = 0;
    for (;;) {
        const size_t length = fread(copy_buffer, 1, COPY_CHUNK_SIZE, source);
        if (length == 0) {
            break;
        }
        size_t remap_start = 0;
        if (block_number == 0) {
            if (length > static_cast<size_t>(LOOP_MODE_OFFSET)) {
                copy_buffer[CYCLE_START_OFFSET] = static_cast<uint8_t>(cycle_start & 0xFF);
                copy_buffer[LOOP_MODE_OFFSET] = static_cast<uint8_t>(loop_mode & 0xFF);
            }
            if (reversing) {
                reverse_colour_table(copy_buffer, length, cycle_start);
            }
            remap_start = PIXEL_DATA_OFFSET;
        }
        if (reversing) {
            reflect_pixels(copy_buffer, remap_start, length, cycle_start);
        }
        if (fwrite(copy_buffer, 1, length, output) != length) {
            return 0;
        }
        copied += static_cast<int32_t>(length);
        ++block_number;
    }
    // A read error, or a file that shrank since it was checked, leaves an
    // incomplete copy: that is a failed write, not a written file.
    if (ferror(source) || copied < file_size) {
        return 0;
    }
    return 1;
}
