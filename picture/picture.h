// SPDX-License-Identifier: MIT
// The animated picture file: a 320 x 400, 8-bit uncompressed bitmap whose
// important-colours field carries the animation parameters.
#ifndef TINTWAVE_PICTURE_PICTURE_H
#define TINTWAVE_PICTURE_PICTURE_H

#include <stdint.h>

#include "base/stdio_port.h"

const int16_t IMAGE_WIDTH = 320;
const int16_t IMAGE_HEIGHT = 400;
const int32_t CYCLE_START_OFFSET = 50;
const int32_t LOOP_MODE_OFFSET = 51;
const int32_t COLOUR_TABLE_OFFSET = 54;
const int32_t PIXEL_DATA_OFFSET = 1078;
const int32_t MIN_FILE_SIZE = 129078;
const int32_t MAX_FILE_SIZE = 130078;
const int16_t COPY_CHUNK_SIZE = 2048;

// The animation parameters: colour-table entries cycle_start..255 are cycled
// (0 = no animation, 256 = an empty range); loop_mode 0 rotates
// continuously, above 0 goes back and forth.
struct CycleParams {
    int16_t cycle_start;
    int16_t loop_mode;
};

struct RunOptions;
struct DacPalette;

// What the checks of a picture file find.
enum PictureFault { PICTURE_OK = 0, PICTURE_TOO_SHORT, PICTURE_TOO_LONG, PICTURE_INVALID };

// The loader's checks and reading on a stream at the start of a file of
// size bytes: with PICTURE_OK, params (overrides applied) and palette entries
// 0..255 are filled and the stream stands at the first pixel byte. Prints
// nothing and never ends the run.
int16_t read_picture_header(FILE* stream, long size, const RunOptions* options, CycleParams* params,
                            DacPalette* palette);

// Opens and checks the picture file, fills params (overrides applied) and
// palette entries 0..255, and returns the stream positioned at the first
// pixel byte. *file_size receives the measured size. Every failure ends the
// run with its message.
FILE* load_picture(const char* name, const RunOptions* options, CycleParams* params,
                   DacPalette* palette, int32_t* file_size);

// Copies source to output with the parameters in bytes 50 and 51, reversed
// when reverse is set and cycle_start is above 0. Returns 1 when the whole
// file (file_size bytes) was read and written, 0 otherwise.
int16_t write_parameter_file(FILE* source, FILE* output, int16_t cycle_start,
                             int16_t loop_mode, int16_t reverse, int32_t file_size);

#endif
