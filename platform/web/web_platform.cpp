// SPDX-License-Identifier: MIT
// The browser platform: the program runs inside a page. Its waits yield the
// browser's thread through Asyncify, its keys come from a queue the page
// fills, its screen is the page's canvas, and its files live in the
// in-memory file system of the run. Each run is a fresh instance of the
// module, so ending a run ends only that instance.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>

#include "animation/animation.h"
#include "base/int16.h"
#include "base/platform.h"

// The page's side, in web_library.js.
extern "C" {
// Gives the browser its thread for ms milliseconds (0: a turn of its event
// loop, -1: until a key comes); returns early on a key when wake_on_key is
// set, and at once while a stop is requested.
void tw_wait(double ms, int wake_on_key);
// Never returns: the instance has ended and the page discards it.
void tw_halt();
// Tells the page that the run ended with status.
void tw_finished_run(int status);
}

namespace {

// The PC timer's ticks per millisecond.
constexpr double TICKS_PER_MS = static_cast<double>(TIMER_CLOCK_HZ) / TIMER_TICK_DIVISOR / 1000.0;
// Ticks added to the count once a stop is requested, so that every
// tick-paced wait is over at its next reading.
constexpr int32_t STOP_TICK_JUMP = 1000000;
// The key a stop delivers: Esc, never the step key.
constexpr int16_t STOP_KEY = 27;


EM_JS(int, tw_keys_waiting, (), { return Module['page'].keysWaiting(); });
EM_JS(int, tw_take_key, (), { return Module['page'].takeKey(); });

// The frame time of the frame wait in progress, while one is.
bool in_frame_wait = false;
int16_t frame_wait_ms = 0;

// Set by the page, straight in the module's memory, once a stop is
// requested: every reading of the timer looks at it, and asking the page
// each time would cost a call out of the module.
int32_t stop_flag = 0;

bool tw_stop_requested() { return stop_flag != 0; }

const double start_ms = emscripten_get_now();
int32_t last_ticks = 0;

double now_ms() { return emscripten_get_now() - start_ms; }

int32_t raw_ticks() {
    // performance.now never goes backwards in a page, but the count is held
    // to its highest reading all the same.
    const int32_t ticks = static_cast<int32_t>(now_ms() * TICKS_PER_MS);
    if (ticks > last_ticks) {
        last_ticks = ticks;
    }
    return last_ticks;
}

// Every wait shows what was printed so far, as a terminal would.
void yield_to_page(double ms, int wake_on_key) {
    fflush(stdout);
    tw_wait(ms > 0 ? ms : 0, wake_on_key);
}

}  // namespace

// Where the page sets the stop.
extern "C" EMSCRIPTEN_KEEPALIVE int32_t* tw_stop_flag() { return &stop_flag; }

// ---- Console input ----

int16_t key_available() {
    if (tw_stop_requested()) {
        return 1;
    }
    return tw_keys_waiting() > 0 ? 1 : 0;
}

int16_t read_key() {
    for (;;) {
        if (tw_stop_requested()) {
            return STOP_KEY;
        }
        if (tw_keys_waiting() > 0) {
            return static_cast<int16_t>(tw_take_key());
        }
        fflush(stdout);
        tw_wait(-1, 1);
    }
}

// ---- Timer ----

int32_t timer_ticks() {
    const int32_t ticks = raw_ticks();
    return tw_stop_requested() ? ticks + STOP_TICK_JUMP : ticks;
}

// Within a frame wait the core reads the timer, pauses, and reads it again
// until the frame's last tick (last_frame_tick plus its ticks) has come, and
// does nothing else meanwhile; so the page sleeps in one go to that tick's
// boundary instead of waking at every tick on the way. Outside a frame
// wait, or once that tick has passed, it sleeps to the next boundary.
void timer_pause() {
    const int32_t now_ticks = raw_ticks();
    int32_t until = now_ticks + 1;
    const FrameWait wait = frame_wait(frame_wait_ms);
    if (in_frame_wait && wait.ticks > 0) {
        const int32_t frame_end = last_frame_tick + wait.ticks;
        if (sub32(frame_end, until) > 0) {
            until = frame_end;
        }
    }
    // A microsecond past the boundary, so the reading after the wake is
    // never a rounding short of it.
    yield_to_page(until / TICKS_PER_MS + 0.001 - now_ms(), 0);
}

void delay_ms(uint16_t ms) {
    // The browser gets its thread at least once in every delay, even one of
    // 0 ms, so a showing at any pace leaves the page alive.
    const double deadline = now_ms() + ms;
    do {
        yield_to_page(deadline - now_ms(), 0);
    } while (now_ms() < deadline && !tw_stop_requested());
}

// The core's frame wait, wrapped at link time (--wrap): the page learns the
// frame time of the wait in progress, which timer_pause sleeps by. The wait
// itself is the core's own, unchanged.
extern "C" void __real__Z10wait_frames(int16_t frame_ms);
extern "C" void __wrap__Z10wait_frames(int16_t frame_ms) {
    in_frame_wait = true;
    frame_wait_ms = frame_ms;
    __real__Z10wait_frames(frame_ms);
    in_frame_wait = false;
}

// ---- Process and files ----

void platform_exit(int status) {
    fflush(stdout);
    tw_finished_run(status);
    for (;;) {
        tw_halt();
    }
}

const char* platform_program_path(const char* argument0) { return argument0; }

// The page has the settings file beside the program only.
const char* platform_settings_place(int16_t) { return nullptr; }

void* platform_alloc(size_t size) { return std::malloc(size); }

void platform_free(void* block) { std::free(block); }
