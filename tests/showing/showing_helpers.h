// SPDX-License-Identifier: MIT
// Small helpers shared by the in-process showing tests.
#ifndef TINTWAVE_TESTS_SHOWING_HELPERS_H
#define TINTWAVE_TESTS_SHOWING_HELPERS_H

#include <string>
#include <vector>

#include "tests/showing/scripted_platform.h"
#include "tests/support/fixture.h"
#include "tests/support/process.h"

namespace showing {

// A picture file in a fresh directory.
inline std::string picture_file(const fixture::Options& options = {}) {
    const std::string path = process::temp_dir() + "/picture.bmp";
    fixture::write_file(path, fixture::picture(options));
    return path;
}

// The colour table the adapter should get for the file's palette after d
// forward rotation steps of entries cycle_start..255 (6-bit values).
inline std::vector<uint8_t> rotated_palette(uint32_t seed, int cycle_start, int d) {
    std::vector<uint8_t> table(768);
    const int n = 256 - cycle_start;
    for (int k = 0; k < 256; ++k) {
        int source = k;
        if (k >= cycle_start && n > 0) {
            source = cycle_start + (((k - cycle_start + d) % n) + n) % n;
        }
        uint8_t blue, green, red;
        fixture::colour_at(source, seed, &blue, &green, &red);
        table[3 * k] = red >> 2;
        table[3 * k + 1] = green >> 2;
        table[3 * k + 2] = blue >> 2;
    }
    return table;
}

// Keys all waiting from the start.
inline std::vector<scripted::Key> keys_at(int64_t at_ns, const std::string& codes) {
    std::vector<scripted::Key> keys;
    for (char c : codes) {
        keys.push_back({at_ns, static_cast<int16_t>(static_cast<uint8_t>(c))});
    }
    return keys;
}

}  // namespace showing

#endif
