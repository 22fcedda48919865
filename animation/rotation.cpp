// SPDX-License-Identifier: MIT
#include "animation/animation.h"
#include "base/run.h"

namespace {
// Shifts colours by one index within the table, with entry 256 as the place where the colour that
// wraps round is parked. Both directions copy in an order that reads each entry before it is
// overwritten.
void copy_entry(DacPalette* palette, int16_t to, int16_t from) {
    palette->entries[to][0] = palette->entries[from][0];
    palette->entries[to][1] = palette->entries[from][1];
    palette->entries[to][2] = palette->entries[from][2];
}
}  // namespace

void rotate_palette(DacPalette* palette, int16_t cycle_start, int16_t direction) {
    if (cycle_start == 0) {
        return;
    }
    const int16_t scratch = 256;
    if (direction == 0) {
        copy_entry(palette, scratch, cycle_start);
        // The last pass, k = 255, brings the parked colour back from 256.
        for (int16_t k = cycle_start; k < 256; ++k) {
            copy_entry(palette, k, static_cast<int16_t>(k + 1));
        }
    } else {
        for (int16_t i = 255; i >= cycle_start; --i) {
            copy_entry(palette, static_cast<int16_t>(i + 1), i);
        }
        copy_entry(palette, cycle_start, scratch);
    }
}
