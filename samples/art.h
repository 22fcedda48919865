// SPDX-License-Identifier: MIT
// Drawing helpers for the sample pictures. Everything is integer arithmetic,
// so every build draws the same bytes.
#ifndef TINTWAVE_SAMPLES_ART_H
#define TINTWAVE_SAMPLES_ART_H

#include <cstdint>
#include <string>
#include <vector>

namespace art {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 400;

// A picture being drawn: colour indices by row from the top, and a colour
// table of 6-bit components, the way the adapter holds them.
struct Canvas {
    uint8_t pixel[HEIGHT][WIDTH] = {};
    uint8_t colour[256][3] = {};
    uint8_t cycle_start = 0;
    uint8_t loop_mode = 0;

    void set(int x, int y, int index) {
        if (x >= 0 && x < WIDTH && y >= 0 && y < HEIGHT) {
            pixel[y][x] = static_cast<uint8_t>(index);
        }
    }
    void set_colour(int index, int red, int green, int blue);
    // Entries first..last (inclusive) from one colour to another, evenly.
    void ramp(int first, int last, const int from[3], const int to[3]);
};

// The file: BMP, 320 x 400, 8 bits, bottom row first, parameters in the
// low half of the important-colours count.
std::vector<uint8_t> encode_bmp(const Canvas& canvas);

// Sine of an angle in 1024ths of a turn, scaled to -4096..4096.
int isin(int angle);
inline int icos(int angle) { return isin(angle + 256); }
uint32_t isqrt(uint32_t value);

// Well-mixed 32-bit hash of a few integers.
uint32_t hash(int32_t a, int32_t b = 0, int32_t c = 0);
// Smooth value noise, 0..4095, with lattice cells of the given size.
int noise1(int x, int cell, int seed);
int noise2(int x, int y, int cell, int seed);
// Several octaves of noise2, halving the cell each time, 0..4095.
int fractal2(int x, int y, int cell, int octaves, int seed);

// The threshold of an ordered 4 x 4 dither at a pixel, 0..15: for mixing
// two areas, or two neighbouring colours.
inline int dither_level(int x, int y) {
    static const int matrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return matrix[y & 3][x & 3];
}
// A value in 16ths of a colour step becomes an index offset: value / 16, or
// one more at a share of the pixels that grows with the remainder.
inline int dither(int value16, int x, int y) { return value16 / 16 + ((value16 % 16) > dither_level(x, y) ? 1 : 0); }

inline int clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }
// a + (b - a) * t / scale
inline int lerp(int a, int b, int t, int scale) { return a + (b - a) * t / scale; }
// Level t of an even ramp from one level to another in the given number of
// steps, rounded to the nearest.
inline int ramp_level(int from, int to, int t, int steps) {
    return (2 * (from * (steps - t) + to * t) + steps) / (2 * steps);
}

}  // namespace art

#endif
