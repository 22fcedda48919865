// SPDX-License-Identifier: MIT
// The browser platform: the program runs inside a page. Its waits yield the
// browser's thread through Asyncify, its keys come from a queue the page
// fills, its screen is the page's canvas, and its files live in the
// in-memory file system of the run. Each run is a fresh instance of the
// module, so ending a run ends only that instance.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>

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

EM_JS(int, tw_stop_requested, (), { return Module['page'].stopRequested() ? 1 : 0; });
EM_JS(int, tw_keys_waiting, (), { return Module['page'].keysWaiting(); });
EM_JS(int, tw_take_key, (), { return Module['page'].takeKey(); });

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

void timer_pause() {
    const double next_tick_ms = (raw_ticks() + 1) / TICKS_PER_MS;
    yield_to_page(next_tick_ms - now_ms(), 0);
}

void delay_ms(uint16_t ms) {
    // The browser gets its thread at least once in every delay, even one of
    // 0 ms, so a showing at any pace leaves the page alive.
    const double deadline = now_ms() + ms;
    do {
        yield_to_page(deadline - now_ms(), 0);
    } while (now_ms() < deadline && !tw_stop_requested());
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

void* platform_alloc(size_t size) { return std::malloc(size); }

void platform_free(void* block) { std::free(block); }
