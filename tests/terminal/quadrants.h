// SPDX-License-Identifier: MIT
// The test picture of the terminal display: four large blocks of distinct
// colours, two of them cycled, so the place and the colours of each show.
//
//   top left: index 10 (red)      top right: index 250 (cycled)
//   bottom left: index 251 (cycled) bottom right: index 20 (white)
#ifndef TINTWAVE_TESTS_TERMINAL_QUADRANTS_H
#define TINTWAVE_TESTS_TERMINAL_QUADRANTS_H

#include <cstdint>
#include <string>
#include <vector>

namespace quadrants {

constexpr int CYCLE_START = 250;
// Colours whose components survive the adapter's 6-bit colour table exactly.
constexpr uint32_t RED = 0xFF0000, WHITE = 0xFFFFFF;
// The colour of each index as the file gives it (0xRRGGBB).
uint32_t colour(int index);
// The index at picture pixel (x, y) of 320 x 400, counted from the top.
int index_at(int x, int y);
// The picture file, with the given first cycled index.
std::vector<uint8_t> file(int cycle_start = CYCLE_START);

}  // namespace quadrants

#endif
