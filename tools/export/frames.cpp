// SPDX-License-Identifier: MIT
#include "tools/export/frames.h"

#include <numeric>

#include "base/platform.h"
#include "platform/adapter/adapter.h"

namespace exporter {

namespace {
// Supplies encoders with pixels, colours and timing from a recorded Cycle. Pixels and colours are
// separate: a screen is enlarged as indices, and each state brings its own colour table. Times
// stay whole nanoseconds until the last step, where they become either rounded starts in a file's
// unit or one reduced frame rate.
constexpr int64_t PIT_HZ = TIMER_CLOCK_HZ;
constexpr int64_t TICK_DIVISOR = TIMER_TICK_DIVISOR;
constexpr int64_t NS_PER_S = 1000000000;
constexpr int ASPECT_HEIGHT = 480;
}  // namespace

void output_size(const Cycle& cycle, const Geometry& geometry, int* width, int* height) {
    *width = cycle.width * geometry.scale;
    *height = (geometry.aspect ? ASPECT_HEIGHT : cycle.height) * geometry.scale;
}

Image scaled_screen(const Cycle& cycle, size_t screen, const Geometry& geometry) {
    Image image;
    output_size(cycle, geometry, &image.width, &image.height);
    image.indices.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    const std::vector<uint8_t>& source = cycle.screens[screen];
    const int rows = geometry.aspect ? ASPECT_HEIGHT : cycle.height;
    for (int row = 0; row < rows; ++row) {
        // For 400 rows, output rows 2 and 3 give 2000 / 960 and 2800 / 960, both source row 2, so
        // six rows show five. Row 479 gives 399, still inside the screen.
        const int source_row = geometry.aspect ? (2 * row + 1) * cycle.height / (2 * ASPECT_HEIGHT) : row;
        const uint8_t* in = source.data() + static_cast<size_t>(source_row) * cycle.width;
        uint8_t* out = image.indices.data() + static_cast<size_t>(row) * geometry.scale * image.width;
        for (int x = 0; x < image.width; ++x) {
            out[x] = in[x / geometry.scale];
        }
        // Only the first row of each group is enlarged from the source; the others are copies of
        // it.
        for (int copy = 1; copy < geometry.scale; ++copy) {
            std::copy(out, out + image.width, out + static_cast<size_t>(copy) * image.width);
        }
    }
    return image;
}

std::array<Rgb, 256> colours_of(const State& state) {
    std::array<Rgb, 256> colours;
    for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) {
            colours[i][c] = dac_to_8bit(state.dac[i * 3 + c]);
        }
    }
    return colours;
}

// Rounds the running total, not each duration, so errors do not add up. Ticks of 54925401 ns in
// units of 10 ms start at 0, 5, 11, 16. No states give the single entry 0.
std::vector<int64_t> rounded_starts(const std::vector<State>& states, int64_t unit_ns) {
    std::vector<int64_t> starts;
    int64_t exact = 0;
    for (const State& state : states) {
        starts.push_back((exact + unit_ns / 2) / unit_ns);
        exact += state.duration_ns;
    }
    starts.push_back((exact + unit_ns / 2) / unit_ns);
    return starts;
}

// Needs at least one state, and lets the first one's duration stand for the whole cycle.
void frame_rate(const Cycle& cycle, int64_t* numerator, int64_t* denominator) {
    const int64_t duration = cycle.states.front().duration_ns;
    // A whole number of ticks, to the nanosecond the clock rounds to.
    const int64_t ticks = (static_cast<__int128>(duration) * PIT_HZ +
                           static_cast<__int128>(TICK_DIVISOR) * NS_PER_S / 2) /
                          (static_cast<__int128>(TICK_DIVISOR) * NS_PER_S);
    const int64_t tick_ns = static_cast<int64_t>(static_cast<__int128>(ticks) * TICK_DIVISOR * NS_PER_S / PIT_HZ);
    // One tick is 54925401 ns once cut to whole nanoseconds; the margin of 2 lets such a duration
    // regain the exact timer fraction.
    if (!cycle.refresh_paced && ticks > 0 && std::abs(duration - tick_ns) <= 2) {
        *numerator = PIT_HZ;
        *denominator = TICK_DIVISOR * ticks;
    } else if (cycle.refresh_paced) {
        *numerator = 60;
        *denominator = 1;
    } else {
        *numerator = NS_PER_S;
        *denominator = duration;
    }
    // One tick reduces to 596591 / 32768, and an unpaced 40 ms to 25 / 1.
    const int64_t common = std::gcd(*numerator, *denominator);
    *numerator /= common;
    *denominator /= common;
}

}  // namespace exporter
