// SPDX-License-Identifier: MIT
#include "animation/animation.h"
#include "base/int16.h"
#include "base/platform.h"

// Paces frames by short delays or by whole timer ticks counted from the previous tick wait, so
// time spent between two waits counts toward the frame.
int16_t first_wait = 1;
int32_t last_frame_tick = 0;

void wait_frame(int16_t frame_ms) {
    const FrameWait wait = frame_wait(frame_ms);
    if (wait.ticks == 0) {
        delay_ms(wait.delay_ms);
        return;
    }
    if (first_wait) {
        // No earlier wait exists yet, so the first one counts from now.
        last_frame_tick = timer_ticks();
        first_wait = 0;
    }
    const int32_t wait_ticks = wait.ticks;
    while (sub32(timer_ticks(), last_frame_tick) < wait_ticks) {
        timer_pause();
    }
    last_frame_tick = timer_ticks();
}
