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
    std::array<Rgb, 256> palette;  // as stored: each component the nearest 6-bit level, widened
    int cycle_start = 0;           // 0: a still picture
    int loop_mode = 0;
    double steps_per_second = 0;   // the source's pace, 0 when unknown
    std::vector<std::string> notes;  // what the user should know, one line each
};

// Refuses (ConvertError) a range that cannot be kept.
Converted convert_picture(const SourceImage& source, const Settings& settings);

// The 8-bit component stored for an 8-bit source value: the viewer shows
// the top six bits, so this carries the 6-bit level nearest the value.
uint8_t stored_component(uint8_t value);

// The whole file in the viewer's layout, parameters included.
std::vector<uint8_t> viewer_file(const Converted& converted);

// The frame time (milliseconds, as the settings file holds it) at which the
// viewer comes nearest to the pace.
int frame_ms_for_pace(double steps_per_second);

}  // namespace convert

#endif
