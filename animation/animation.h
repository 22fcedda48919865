// SPDX-License-Identifier: MIT
// The animation: one rotation step of the colour table, the frame pace, and
// the loop that drives both until the showing ends.
#ifndef TINTWAVE_ANIMATION_ANIMATION_H
#define TINTWAVE_ANIMATION_ANIMATION_H

#include <stdint.h>

struct DacPalette;
struct RunOptions;
struct CycleParams;

const int16_t TICK_MS = 50;
const int16_t POLL_SPIN_COUNT = 1000;

// One step of entries cycle_start..255: direction 0 moves every colour one
// index down (the first to 255), any other direction one index up.
void rotate_palette(DacPalette* palette, int16_t cycle_start, int16_t direction);

// Frame pacing state: set until the first tick-paced wait, and the tick
// count at the end of the previous tick-paced wait.
extern int16_t first_wait;
extern int32_t last_frame_tick;

// How a frame of frame_ms is waited out: below TICK_MS a delay of delay_ms
// (negative times wait their 16 bits read as unsigned; 0 waits nothing, so
// the frame lasts one display refresh), from TICK_MS on `ticks` whole timer
// ticks (delay_ms 0).
struct FrameWait {
    uint16_t delay_ms;
    int32_t ticks;
};
FrameWait frame_wait(int16_t frame_ms);

// Waits out one frame (see frame_wait), by timer ticks measured from the
// end of the previous wait.
void wait_frame(int16_t frame_ms);

// Cycles the palette one step per frame until a key, a key other than "s"
// in step mode, or the end of one cycle with once.
void run_animation(const RunOptions* options, const CycleParams* params, DacPalette* palette);

#endif
