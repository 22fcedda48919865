// SPDX-License-Identifier: MIT
// The pace of the viewer's showing, from the viewer's own rule for waiting a
// frame out (kept apart from the picture reading so that a user of the
// pace alone needs no more of the core than that rule).
#include "animation/animation.h"
#include "base/platform.h"
#include "opening/opening.h"

namespace opening {

namespace {

// A frame time of 0 waits for nothing, so each step lasts one refresh of
// the display.
constexpr int64_t REFRESH_HZ = 60;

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

}  // namespace opening
