// SPDX-License-Identifier: MIT
// Test pictures, made by the tests themselves: 320 x 400, 8-bit BMP files
// with the animation parameters in bytes 50 and 51.
#ifndef TINTWAVE_TESTS_FIXTURE_H
#define TINTWAVE_TESTS_FIXTURE_H

#include <cstdint>
#include <string>
#include <vector>

namespace fixture {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 400;
constexpr size_t PIXELS = 1078;
constexpr size_t MIN_SIZE = 129078;

struct Options {
    uint8_t cycle_start = 200;
    uint8_t loop_mode = 0;
    size_t trailing = 0;     // bytes after the pixel rows
    uint32_t seed = 1;       // varies palette and pixels
};

// A valid picture. Pixel (x, y) counted from the top is pixel_at(x, y); the
// colour table's entry i is (blue, green, red) = colour_at(i).
std::vector<uint8_t> picture(const Options& options = {});
uint8_t pixel_at(int x, int y, uint32_t seed = 1);
void colour_at(int index, uint32_t seed, uint8_t* blue, uint8_t* green, uint8_t* red);

std::vector<uint8_t> read_file(const std::string& path);
void write_file(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace fixture

#endif
