// SPDX-License-Identifier: MIT
#include "animation/animation.h"
#include "base/int16.h"
#include "base/platform.h"
#include "base/run.h"
#include "display/display.h"
#include "picture/picture.h"

// Each frame is waited out first, then the colour table turns one step and goes to the adapter.
// The step counter decides when the direction flips and when a cycle ends; keys are looked at only
// before the turn.
void run_animation(const RunOptions* options, const CycleParams* params, DacPalette* palette) {
    const int16_t cycle_start = params->cycle_start;
    int16_t half_cycle = wrap16(255 - cycle_start);
    int16_t full_cycle = half_cycle;
    if (cycle_start == 0) {
        half_cycle = 1;
    }
    if (params->loop_mode > 0) {
        // With looping, a cycle is half_cycle steps out and as many back: cycle_start 250 gives 5
        // down, then 5 up.
        full_cycle = mul16(half_cycle, 2);
    }
    int16_t frame_count = 0;
    int16_t direction = 0;
    for (;;) {
        if (key_available() && !options->step_mode) {
            read_key();
            return;
        }
        wait_frame(options->frame_ms);
        if (options->step_mode && read_key() != 's') {
            return;
        }
        rotate_palette(palette, cycle_start,
                       options->reverse ? static_cast<int16_t>(1 - direction) : direction);
        upload_palette(palette);
        frame_count = add16(frame_count, 1);
        if (frame_count >= half_cycle) {
            direction = 1;
        }
        // Without looping both tests pass on the same step, so direction is 0 again.
        if (frame_count >= full_cycle) {
            direction = 0;
            frame_count = 0;
            if (options->once) {
                return;
            }
        }
    }
}
