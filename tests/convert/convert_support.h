// SPDX-License-Identifier: MIT
// The convert tests' own pictures, the independent encoders they are written
// with, and the screen a converted picture shows after k viewer steps.
#ifndef TINTWAVE_TESTS_CONVERT_SUPPORT_H
#define TINTWAVE_TESTS_CONVERT_SUPPORT_H

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/iff.h"
#include "tests/support/process.h"

namespace convert_test {

using Colour = std::array<uint8_t, 3>;

// A palette picture, as the test knows it: the truth a converted file is
// judged against.
struct Source {
    int width = 0;
    int height = 0;
    std::vector<Colour> palette;
    std::vector<uint8_t> pixels;  // top row first
};

// Palette entries low..high cycle; forward moves each colour one entry up.
struct Range {
    int low = 0;
    int high = 0;
    bool reverse = false;
};

// Distinct colours (red runs through every value, so rounding is seen at
// each level) and pixels that change every column pair (or every column).
Source pattern(int width, int height, int colours, uint32_t seed, bool pair_columns = false);

// IFF chunk writing: ppmtoilbm's file with chunks put before BODY.
using iff::append;
using iff::ccrt;
using iff::chunk;
using iff::crng;
using iff::find_chunk;
using iff::insert_before_body;
using iff::put_be32;

// netpbm's ppmtoilbm, with the source's palette in its own order.
std::vector<uint8_t> ilbm_from_netpbm(const Source& source, bool compress, const std::string& dir);
// Pillow: writes the source as a FORMAT of pillow_tool.py.
std::string pillow_encode(const Source& source, const std::string& format, const std::string& path);
// Pillow's reading of any palette picture.
Source pillow_decode(const std::string& path);
void write_raw(const Source& source, const std::string& path);
// Pillow's reading of every frame of an animation (GIF, WebP), composed as
// a player shows it: red, green, blue, top row first.
struct Frames {
    int width = 0;
    int height = 0;
    std::vector<std::vector<uint8_t>> rgb;
};
Frames pillow_frames(const std::string& path);
// Pillow's reading of an animation's timing: "loop L" (or "loop none"),
// then each frame's duration in milliseconds, a line each.
std::string pillow_timing(const std::string& path);

process::Result run_convert(const std::vector<std::string>& args);

// A converted file as the viewer's own loader reads it.
struct Shown {
    int cycle_start = 0;
    int loop_mode = 0;
    std::array<Colour, 257> palette{};  // 6-bit levels, as the adapter gets them
    std::vector<uint8_t> stored;         // 320 x 400, top row first
    void step();                         // one forward rotate_palette step
    Colour at(int x, int y) const;
};
Shown load_shown(const std::string& path);

// The 6-bit level nearest an 8-bit value, worked out in floating point.
Colour level(const Colour& c);

// The 6-bit level source pixel p shows after `steps` of its range's own
// cycling (a null range: still).
Colour source_after(const Source& source, const Range* range, int steps, size_t p);

// Which source pixel stored pixel (x, y) shows; -1 for none.
using Mapping = std::function<int(int x, int y)>;
Mapping exact_mapping(const Source& source);

// Compares every pixel of the screen, for each of one full cycle's steps,
// with the source after as many of its own steps.
::testing::AssertionResult plays_like(const std::string& converted, const Source& source,
                                      const Range* range, const Mapping& mapping);

bool have_tools();

}  // namespace convert_test

#endif
