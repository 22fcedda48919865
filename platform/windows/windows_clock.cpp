// SPDX-License-Identifier: MIT
// Windows' clock: the performance counter, counted from the program's
// start.
#include <windows.h>

#include "platform/host/host_system.h"
#include "scene/exact.h"

namespace {

// Elapsed ticks become nanoseconds through a frequency read once at static initialisation.
int64_t raw_counter() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

int64_t counter_frequency() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

// Zero until initialised, so an earlier static initialiser asking the time would divide by zero.
const int64_t counter_hz = counter_frequency();
const int64_t counter_start = raw_counter();

}  // namespace

int64_t host_system_now_ns() {
    const int64_t ticks = raw_counter() - counter_start;
    // Multiplying first keeps fractions of a second; at 10 MHz a 64-bit product would overflow
    // after about 15 minutes.
    return static_cast<int64_t>(static_cast<__int128>(ticks) * scene::NS_PER_S / counter_hz);
}
