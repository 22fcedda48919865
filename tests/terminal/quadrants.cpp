// SPDX-License-Identifier: MIT
#include "tests/terminal/quadrants.h"

#include "tests/support/fixture.h"

namespace quadrants {

// Indices 250 to 255 have six different colours, so a cycle step of one entry is visible in the
// blocks that use them. Every index not listed is the same dark grey.
uint32_t colour(int index) {
    switch (index) {
        case 10: return RED;
        case 20: return WHITE;
        case 250: return 0x00FF00;
        case 251: return 0x0000FF;
        case 252: return 0xFFFF00;
        case 253: return 0x00FFFF;
        case 254: return 0xFF00FF;
        case 255: return 0x828282;
        default: return 0x414141;
    }
}

// The halves split at the midpoints: at 320 x 400, (159, 199) is still index 10, (160, 199) is 250
// and (159, 200) is 251.
int index_at(int x, int y) {
    const bool right = x >= fixture::WIDTH / 2;
    const bool bottom = y >= fixture::HEIGHT / 2;
    return bottom ? (right ? 20 : 251) : (right ? 250 : 10);
}

std::vector<uint8_t> file(int cycle_start) {
    std::vector<uint8_t> bytes = fixture::picture({.cycle_start = static_cast<uint8_t>(cycle_start)});
    for (int i = 0; i < 256; ++i) {
        const uint32_t c = colour(i);
        // A BMP palette entry is stored blue, green, red, so the low byte goes first; entry 250
        // starts at byte 1054.
        bytes[54 + 4 * i] = static_cast<uint8_t>(c);
        bytes[55 + 4 * i] = static_cast<uint8_t>(c >> 8);
        bytes[56 + 4 * i] = static_cast<uint8_t>(c >> 16);
    }
    for (int y = 0; y < fixture::HEIGHT; ++y) {
        // BMP rows run bottom-up, so picture row 0 is written as the last row of the pixel data.
        const size_t row = fixture::PIXELS + static_cast<size_t>(fixture::HEIGHT - 1 - y) * fixture::WIDTH;
        for (int x = 0; x < fixture::WIDTH; ++x) {
            bytes[row + x] = static_cast<uint8_t>(index_at(x, y));
        }
    }
    return bytes;
}

}  // namespace quadrants
