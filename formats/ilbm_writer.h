// SPDX-License-Identifier: MIT
// IFF picture files as paint programs write them: FORM ILBM (1 to 8
// interleaved bitplanes) and FORM PBM (one byte a pixel), each with its
// colour table and colour-cycling range chunks (CRNG, CCRT, DRNG), the body
// ByteRun1-packed or stored as it is. Every field is written as given, so
// the same encoder writes the scenes' files (formats/scene_writer.h), the
// sample scenes and the tests' odd files.
//
// Chunks are big-endian and padded to even length. The file's chunks come
// in this order: BMHD, CMAP, CAMG (when given), the ranges in the order
// given, any extra chunks, BODY.
#ifndef TINTWAVE_FORMATS_ILBM_WRITER_H
#define TINTWAVE_FORMATS_ILBM_WRITER_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/iff.h"
#include "scene/scene.h"

namespace iff {

// CRNG: entries low..high turn one place a step; rate 16384 is 60 steps a
// second. Forward moves every colour one entry up: the colour at low goes to
// low + 1, the one at high to low. The flags are CRNG_ACTIVE and
// CRNG_REVERSE.
struct Crng {
    int low = 0;
    int high = 0;
    int rate = 0;
    int flags = CRNG_ACTIVE;
};

// CCRT: entries start..end, direction 1 forward, -1 backward, 0 still; each
// step lasts seconds + microseconds.
struct Ccrt {
    int direction = 1;
    int start = 0;
    int end = 0;
    uint32_t seconds = 0;
    uint32_t microseconds = 0;
};

// DRNG: cells min..max, each holding either a colour of its own or a
// colour-table entry (register); the colours move from cell to cell, so the
// registers need not be neighbours in the table. Rate as CRNG's; the flag
// is DRNG_ACTIVE.
struct DrngColour {
    int cell = 0;
    scene::Rgb colour;
};
struct DrngRegister {
    int cell = 0;
    int index = 0;
};
struct Drng {
    int min = 0;
    int max = 0;
    int rate = 0;
    int flags = DRNG_ACTIVE;
    std::vector<DrngColour> colours;
    std::vector<DrngRegister> registers;
};

// One range chunk, of the kind given when it was made.
struct Range {
    enum class Kind { crng, ccrt, drng } kind;
    Crng crng;
    Ccrt ccrt;
    Drng drng;
    Range(const Crng& r) : kind(Kind::crng), crng(r) {}
    Range(const Ccrt& r) : kind(Kind::ccrt), ccrt(r) {}
    Range(const Drng& r) : kind(Kind::drng), drng(r) {}
};

// Any chunk, written as given before BODY (for readers' tests of odd files).
struct Chunk {
    std::string id;  // four characters
    std::vector<uint8_t> data;
};

enum class Form { ilbm, pbm };
enum class Masking : uint8_t {
    none = MASKING_NONE,
    plane = MASKING_PLANE,
    transparent_colour = MASKING_TRANSPARENT_COLOUR,
    lasso = MASKING_LASSO,
};

// The file as it is to be written: what it must give back to any reader.
struct File {
    Form form = Form::ilbm;
    int width = 0;
    int height = 0;
    int planes = 8;  // ILBM 1..8; PBM 8
    bool compress = true;
    Masking masking = Masking::none;
    int transparent_colour = 0;
    uint8_t x_aspect = 1;
    uint8_t y_aspect = 1;
    int page_width = 0;   // 0: the picture's width
    int page_height = 0;  // 0: its height
    std::optional<uint32_t> camg;
    std::vector<scene::Rgb> palette;  // the CMAP, at most 2^planes entries
    std::vector<uint8_t> pixels;  // colour indices, top row first
    std::vector<uint8_t> mask;    // with Masking::plane: 1 opaque, 0 clear; empty: all opaque
    std::vector<Range> ranges;
    std::vector<Chunk> extra;
};

// The file's bytes. Throws std::invalid_argument, naming the fault, for a
// file that cannot be stored as given: a size outside 1..32767, planes
// outside 1..8 (8 for PBM), a pixel index beyond the planes, pixel or mask
// data of the wrong size, a colour table longer than the planes allow, a
// DRNG of more than 255 cells of a kind. Range fields are written as given,
// unchecked beyond their field widths.
std::vector<uint8_t> encode(const File& file);

}  // namespace iff

#endif
