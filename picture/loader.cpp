// SPDX-License-Identifier: MIT
// Reading and checking the picture file.
#include "base/platform.h"
#include "base/run.h"
#include "picture/picture.h"

namespace {

uint8_t next_byte(FILE* stream) { return static_cast<uint8_t>(fgetc(stream)); }

// The size of the open file, or -1 when it cannot be told. It is measured in
// the stream's own offset type, so a file far beyond 32 bits still reads as
// too long instead of wrapping into the accepted window.
long measure_size(FILE* stream) {
    if (fseek(stream, 0, SEEK_END) != 0) {
        return -1;
    }
    long size = ftell(stream);
    fseek(stream, 0, SEEK_SET);
    return size;
}

}  // namespace

int16_t read_picture_header(FILE* stream, long size, const RunOptions* options, CycleParams* params,
                            DacPalette* palette) {
    if (size < MIN_FILE_SIZE) {
        return PICTURE_TOO_SHORT;
    }
    if (size > MAX_FILE_SIZE) {
        return PICTURE_TOO_LONG;
    }

    // Six bytes are tested; every mismatch only marks the file, so a file
    // with several faults gets one message.
    bool invalid = false;
    for (int16_t offset = 0; offset < CYCLE_START_OFFSET; ++offset) {
        const uint8_t value = next_byte(stream);
        switch (offset) {
            case 0: invalid |= value != 0x42; break;
            case 1: invalid |= value != 0x4D; break;
            case 18: invalid |= value != 0x40; break;
            case 19: invalid |= value != 0x01; break;
            case 22: invalid |= value != 0x90; break;
            case 23: invalid |= value != 0x01; break;
            default: break;
        }
    }
    if (invalid) {
        return PICTURE_INVALID;
    }

    params->cycle_start = next_byte(stream);
    params->loop_mode = next_byte(stream);
    if (options->cycle_override != -1) {
        params->cycle_start = options->cycle_override;
    }
    if (options->loop_override != -1) {
        params->loop_mode = options->loop_override;
    }
    next_byte(stream);
    next_byte(stream);

    for (int16_t i = 0; i < 256; ++i) {
        const uint8_t blue = next_byte(stream);
        const uint8_t green = next_byte(stream);
        const uint8_t red = next_byte(stream);
        next_byte(stream);
        palette->entries[i][0] = static_cast<uint8_t>(red >> 2);
        palette->entries[i][1] = static_cast<uint8_t>(green >> 2);
        palette->entries[i][2] = static_cast<uint8_t>(blue >> 2);
    }
    return PICTURE_OK;
}

FILE* load_picture(const char* name, const RunOptions* options, CycleParams* params,
                   DacPalette* palette, int32_t* file_size) {
    FILE* stream = name ? open_regular_file(name) : nullptr;
    if (!stream) {
        printf("%s: cannot open %s\n", PROGRAM_NAME, text_or_null(name));
        exit_run(1);
    }

    const long size = measure_size(stream);
    switch (read_picture_header(stream, size, options, params, palette)) {
        case PICTURE_TOO_SHORT:
            printf("File too short\n");
            exit_run(1);
        case PICTURE_TOO_LONG:
            printf("File too long\n");
            exit_run(1);
        case PICTURE_INVALID:
            printf("Invalid input file\n");
            exit_run(1);
        default:
            break;
    }
    *file_size = static_cast<int32_t>(size);
    return stream;
}
