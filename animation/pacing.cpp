// SPDX-License-Identifier: MIT
#include "animation/animation.h"
#include "base/int16.h"
#include "base/platform.h"

int16_t first_wait = 1;
int32_t last_frame_tick = 0;

void wait_frame(int16_t frame_ms) {
    if (frame_ms < TICK_MS) {
        // Negative frame times wait their 16 bits read as unsigned.
        delay_ms(static_cast<uint16_t>(frame_ms));
        return;
    }
    if (first_wait) {
        last_frame_tick = timer_ticks();
        first_wait = 0;
    }
    const int32_t wait_ticks = frame_ms / TICK_MS;
    while (sub32(timer_ticks(), last_frame_tick) < wait_ticks) {
        timer_pause();
    }
    last_frame_tick = timer_ticks();
}
