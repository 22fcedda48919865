// SPDX-License-Identifier: MIT
// The player tests' scenes, written as ILBM by netpbm's ppmtoilbm with CRNG
// ranges put in, and an independent model of how their colours move: the
// colour each entry shows at a time, with and without blend, and the times
// at which a whole picture of sampled colours can be seen.
#ifndef TINTWAVE_TESTS_PLAY_PLAY_SCENES_H
#define TINTWAVE_TESTS_PLAY_PLAY_SCENES_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/iff.h"
#include "tests/support/process.h"

namespace play_test {

struct CrngRange {
    int low, high;
    int rate;  // CRNG units: 16384 is 60 steps a second
    bool reverse;
    double steps_per_second() const { return rate * 60.0 / 16384.0; }
};

struct TestScene {
    int width = 0, height = 0;
    std::vector<iff::Colour> palette;  // 256 distinct colours
    std::vector<uint8_t> pixels;
    std::vector<CrngRange> ranges;
    // The pixel shape written into the file; 0 : 0 keeps ppmtoilbm's (square).
    int aspect_x = 0, aspect_y = 0;

    // The ILBM file, made in dir.
    std::vector<uint8_t> ilbm(const std::string& dir) const;
    // The colour entry i shows at time t (seconds), as 0xRRGGBB.
    uint32_t shown(int i, double t, bool blend) const;
    uint32_t colour(int i) const { return palette[i][0] << 16 | palette[i][1] << 8 | palette[i][2]; }
};

// 64 x 48 pixels, each 1 : 2 (so the picture is shown 2 : 3): four bands of
// twelve rows, each band showing the 48 entries of its range in its first
// 48 columns and a still colour of its own in the rest. The ranges run at
// about 0.5, 1, 1.5 (the other way) and 2 steps a second; variant changes
// every colour, so two scenes tell apart.
TestScene banded_scene(int variant = 0);

// The picture's colours as seen: one 0xRRGGBB a pixel.
using Seen = std::vector<uint32_t>;

// The times in [0, until) (seconds, in steps of 20 us) at which the scene
// shows exactly what is seen; empty when it never does.
std::vector<double> times_showing(const TestScene& scene, const Seen& seen, bool blend, double until);

// A worlds file of 32 x 16 square pixels in eight blocks of 8 x 8, entries
// 1 to 4 in the upper row of blocks and 5 to 8 in the lower. Its timeline
// has "night" at 00:00 and "day" at 12:00, so the colours fade all day:
// entry i at T seconds since midnight is floor(a + (b - a) f) of night's a
// and day's b, f = T / 43200 before noon and (86400 - T) / 43200 after.
// Night cycles entries 5 to 8 at 15 steps a second; day cycles nothing.
struct DayScene {
    int width = 32, height = 16;
    std::vector<uint8_t> pixels;
    std::vector<iff::Colour> night, day;  // entries 0..8

    DayScene();
    std::string json() const;
    // Entry i's colour at T (any whole second, taken round the clock),
    // before the cycles move it, as 0xRRGGBB.
    uint32_t colour(int i, int64_t seconds) const;
    // Whether the picture seen (a colour a pixel) is the scene at T: the
    // still entries exactly, and the cycled ones some turn of their colours.
    bool shows(const std::vector<uint32_t>& seen, int64_t seconds) const;
    // The whole seconds from `from` to `to` at which it is.
    std::vector<int64_t> times_of_day(const std::vector<uint32_t>& seen, int64_t from, int64_t to) const;
};

// Writes the scene's file as dir/name and gives its path.
std::string write_scene(const TestScene& scene, const std::string& dir, const std::string& name);

// The built player, and a run of it with the arguments.
std::string player_path();
process::Result run_player(const std::vector<std::string>& args, std::map<std::string, std::string> env = {},
                           double timeout_s = 30);

}  // namespace play_test

#endif
