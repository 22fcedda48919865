// SPDX-License-Identifier: MIT
// The pace of the viewer's showing, from the viewer's own rule for waiting a
// frame out (kept apart from the picture reading so that a user of the
// pace alone needs no more of the core than that rule).
#include <algorithm>
#include <cmath>

#include "animation/animation.h"
#include "base/platform.h"
#include "opening/opening.h"

namespace opening {

namespace {

// A frame time of 0 waits for nothing, so each step lasts one refresh of
// the display.
constexpr int64_t REFRESH_HZ = 60;
// The longest frame time the settings file holds.
constexpr int MAX_FRAME_MS = 32767;

}  // namespace

scene::Fraction viewer_rate(int16_t frame_ms) {
    const FrameWait wait = frame_wait(frame_ms);
    if (wait.ticks > 0) {
        return scene::make_fraction(TIMER_CLOCK_HZ, int64_t{TIMER_TICK_DIVISOR} * wait.ticks);
    }
    if (wait.delay_ms > 0) {
        return scene::make_fraction(1000, wait.delay_ms);
    }
    return scene::make_fraction(REFRESH_HZ, 1);
}

int frame_ms_for_pace(double steps_per_second) {
    // Every frame time the settings file can hold, paced as the viewer
    // paces it: the nearest period wins; among frame times of the same
    // period (a tick's 50 ms), the one nearest the source's own.
    const double period = 1000.0 / steps_per_second;
    const double wanted = std::min(period, static_cast<double>(MAX_FRAME_MS));
    int best = 1;
    double best_error = 0;
    for (int frame_ms = 1; frame_ms <= MAX_FRAME_MS; ++frame_ms) {
        const double shown = 1000.0 / scene::to_double(viewer_rate(static_cast<int16_t>(frame_ms)));
        const double error = std::fabs(shown - period);
        const bool same_period = frame_ms > 1 && std::fabs(error - best_error) < 1e-9;
        if (frame_ms == 1 || (!same_period && error < best_error) ||
            (same_period && std::fabs(frame_ms - wanted) < std::fabs(best - wanted))) {
            best = frame_ms;
            best_error = error;
        }
    }
    return best;
}

}  // namespace opening
