// SPDX-License-Identifier: MIT
// What the screen should show of a fixture picture: its place on the
// screen, the colours of its table after some steps of the animation, and a
// pixel-by-pixel comparison with a screenshot.
#ifndef TINTWAVE_TESTS_PICTURE_CHECK_H
#define TINTWAVE_TESTS_PICTURE_CHECK_H

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "tests/support/x_server.h"

namespace xtest {

// The fixture's colour table as the screen shows it (0xRRGGBB), after
// `steps` forward steps of entries cycle_start..255.
std::array<uint32_t, 256> shown_colours(int cycle_start, int steps, uint32_t seed = 1);

struct Comparison {
    long mismatches = 0;
    std::string first;  // the first wrong pixel, described
};

// Compares shot with the fixture picture on a screen mode_height rows high,
// scaled into place (in shot coordinates); everything outside place must be
// black. Pixels whose centre falls within a hair of a boundary between two
// screen pixels could go either way and are not judged.
Comparison compare_picture(const Image& shot, const Rect& place, int mode_height,
                           const std::array<uint32_t, 256>& colours);

// Takes screenshots until one matches or timeout_s has passed; returns the
// last comparison. The wait is long because a 3840 x 2160 screen drawn by
// software GL on a busy two-core machine takes seconds; a match returns at
// once.
Comparison wait_for_picture(const std::function<Image()>& take, const Rect& place, int mode_height,
                            const std::array<uint32_t, 256>& colours, double timeout_s = 30);

}  // namespace xtest

#endif
