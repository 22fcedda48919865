// SPDX-License-Identifier: MIT
// How long a frame time waits: apart from the waiting itself, so that a
// reader of the viewer's pictures takes the viewer's pace without the
// platform's timer.
#include "animation/animation.h"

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
