// SPDX-License-Identifier: MIT
// Turning a picture into the viewer's one layout: 320 x 400 stored pixels,
// 256 colours, the cycled range at the top of the colour table.
#ifndef TINTWAVE_CONVERT_CONVERSION_H
#define TINTWAVE_CONVERT_CONVERSION_H

#include <array>
#include <string>
#include <vector>

#include "formats/source_image.h"

namespace convert {

// The readers and their picture type, under the converter's names.
using namespace formats;
using ConvertError = FormatError;

constexpr int OUT_WIDTH = 320;
constexpr int OUT_HEIGHT = 400;

struct Settings {
    bool has_range = false;  // --range A-B
    int range_low = 0;
    int range_high = 0;
    bool loop = false;       // --loop: back and forth
    bool reverse = false;    // --reverse
};

struct Converted {
    std::vector<uint8_t> pixels;   // OUT_WIDTH x OUT_HEIGHT, top row first
    std::array<Rgb, 256> palette;  // as stored: each component the nearest 6-bit level (opening::viewer_component)
    int cycle_start = 0;           // 0: a still picture
    int loop_mode = 0;
    double steps_per_second = 0;   // the source's pace, 0 when unknown
    std::vector<std::string> notes;  // what the user should know, one line each
};

// Refuses (ConvertError) a range that cannot be kept.
Converted convert_picture(const SourceImage& source, const Settings& settings);

// The whole file in the viewer's layout, parameters included
// (opening::viewer_picture_file).
std::vector<uint8_t> viewer_file(const Converted& converted);

}  // namespace convert

#endif
