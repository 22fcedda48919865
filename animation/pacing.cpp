// SPDX-License-Identifier: MIT
#include "animation/animation.h"
#include "base/int16.h"
#include "base/platform.h"

int16_t first_wait = 1;
int32_t last_frame_tick = 0;

FrameWait frame_wait(int16_t frame_ms) {
    FrameWait wait;
    if (frame_ms < TICK_MS) {
        // Negative frame times wait their 16 bits read as unsigned.
        wait.delay_ms = static_cast<uint16_t>(frame_ms);
        wait.ticks = 0;
    } else {
        wait.delay_ms = 0;
        wait.ticks = frame_ms / TICK_MS;
    }
    return wait;
}

void wait_frame(int16_t frame_ms) {
    const FrameWait wait = frame_wait(frame_ms);
    if (wait.ticks == 0) {
        delay_ms(wait.delay_ms);
        return;
    }
    if (first_wait) {
        last_frame_tick = timer_ticks();
        first_wait = 0;
    }
    const int32_t wait_ticks = wait.ticks;
    while (sub32(timer_ticks(), last_frame_tick) < wait_ticks) {
        timer_pause();
    }
    last_frame_tick = timer_ticks();
}
