// SPDX-License-Identifier: MIT
#include "tests/support/picture_check.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "tests/support/fixture.h"

namespace xtest {

namespace {

// An 8-bit table value as it reaches the screen: cut to the DAC's 6 bits,
// then widened again with its top bits repeated.
uint32_t through_dac(uint8_t value) {
    // The repeated top bits let full intensity stay full: 255 is cut to 63 and widened to 252 | 3
    // = 255. A value between loses its low bits: 200 becomes 50, then 200 | 3 = 203.
    const uint32_t v = value >> 2;
    return (v << 2) | (v >> 4);
}

bool near_boundary(double position) {
    // Only the distance to the nearest whole number counts: 12.99 and 13.01 are both near a
    // boundary, 12.5 is not.
    const double fraction = position - std::floor(position);
    return fraction < 0.02 || fraction > 0.98;
}

}  // namespace

// With cycle_start 200 the range has 56 entries. After one step entry 200 shows original colour
// 201, and entry 255 wraps round to (55 + 1) % 56 = 0, colour 200. Entries below cycle_start keep
// their own colour. steps must be 0 or more, since a negative remainder would point below the
// range.
std::array<uint32_t, 256> shown_colours(int cycle_start, int steps, uint32_t seed) {
    std::array<uint32_t, 256> original;
    for (int i = 0; i < 256; ++i) {
        uint8_t blue, green, red;
        fixture::colour_at(i, seed, &blue, &green, &red);
        original[i] = through_dac(red) << 16 | through_dac(green) << 8 | through_dac(blue);
    }
    std::array<uint32_t, 256> shown = original;
    const int count = 256 - cycle_start;
    for (int i = cycle_start; i < 256 && count > 0; ++i) {
        // One forward step moves every colour one entry down.
        shown[i] = original[cycle_start + (i - cycle_start + steps) % count];
    }
    return shown;
}

Comparison compare_picture(const Image& shot, const Rect& place, int mode_height,
                           const std::array<uint32_t, 256>& colours) {
    Comparison result;
    auto wrong = [&](int x, int y, uint32_t expected) {
        // Each wrong pixel is counted, but only the first in row order is described.
        if (result.mismatches++ == 0) {
            char text[160];
            std::snprintf(text, sizeof text, "pixel (%d, %d) is %06x, expected %06x", x, y, shot.at(x, y),
                          expected);
            result.first = text;
        }
    };
    // An empty image has to count as a mismatch here, because the loops below would visit no pixel
    // and report a perfect match.
    if (shot.width == 0) {
        result.mismatches = 1;
        result.first = "no screenshot";
        return result;
    }
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const bool inside = x >= place.x && x < place.x + place.width && y >= place.y &&
                                y < place.y + place.height;
            if (!inside) {
                // A ring one pixel wide around the picture is left unjudged; beyond it the screen
                // must be black.
                const bool edge = x >= place.x - 1 && x <= place.x + place.width && y >= place.y - 1 &&
                                  y <= place.y + place.height;
                if (!edge && shot.at(x, y) != 0) wrong(x, y, 0);
                continue;
            }
            // The pixel's centre is mapped back to the unscaled screen of 640 columns. In a place
            // 1280 wide, the pixel at offset 3 gives 3.5 * 640 / 1280 = 1.75, which is screen
            // column 1 and picture column 0.
            const double u = (x - place.x + 0.5) * 640.0 / place.width;
            const double v = (y - place.y + 0.5) * mode_height / place.height;
            if (near_boundary(u) || near_boundary(v)) continue;
            const int column = static_cast<int>(u);
            const int row = static_cast<int>(v);
            // Each picture pixel covers two screen columns; rows past the
            // picture hold index 0.
            const int index = row < fixture::HEIGHT ? fixture::pixel_at(column / 2, row) : 0;
            if (shot.at(x, y) != colours[index]) wrong(x, y, colours[index]);
        }
    }
    return result;
}

Comparison wait_for_picture(const std::function<Image()>& take, const Rect& place, int mode_height,
                            const std::array<uint32_t, 256>& colours, double timeout_s) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    for (;;) {
        Comparison result = compare_picture(take(), place, mode_height, colours);
        // The deadline is checked after a comparison, so at least one screenshot is judged even
        // with a timeout of 0, and a slow one may end past the deadline.
        if (result.mismatches == 0 || std::chrono::steady_clock::now() > deadline) return result;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace xtest
