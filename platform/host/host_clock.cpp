// SPDX-License-Identifier: MIT
// The host's clock: monotonic nanoseconds since the start, or the virtual
// clock of a recorded showing, and the viewer's timer ticks on it; and the
// wall clock's local time.
#include <ctime>

#include "base/platform.h"
#include "platform/host/host.h"
#include "scene/exact.h"

namespace {

using scene::NS_PER_S;
constexpr int64_t PIT_HZ = TIMER_CLOCK_HZ;
constexpr int64_t TICK_DIVISOR = TIMER_TICK_DIVISOR;

int64_t raw_now_ns() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * NS_PER_S + now.tv_nsec;
}

const int64_t start_ns = raw_now_ns();

}  // namespace

int64_t host_now_ns() {
    return host_virtual_clock_active() ? host_virtual_now_ns() : raw_now_ns() - start_ns;
}

int64_t host_ticks_at(int64_t ns) {
    return static_cast<int64_t>(static_cast<__int128>(ns) * PIT_HZ /
                                (static_cast<__int128>(TICK_DIVISOR) * NS_PER_S));
}

int64_t host_tick_start_ns(int64_t tick) {
    const __int128 scaled = static_cast<__int128>(tick) * TICK_DIVISOR * NS_PER_S;
    return static_cast<int64_t>((scaled + PIT_HZ - 1) / PIT_HZ);
}

void host_local_time(int64_t* day_ns, int64_t* date) {
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local = {};
    localtime_r(&now.tv_sec, &local);
    // Seconds since 1970-01-01 00:00 of the local clock: its whole days are
    // the date, the rest the time of day.
    const int64_t seconds = static_cast<int64_t>(now.tv_sec) + local.tm_gmtoff;
    *date = static_cast<int64_t>(scene::floor_div(seconds, scene::DAY_SECONDS));
    *day_ns = static_cast<int64_t>(scene::floor_mod(seconds, scene::DAY_SECONDS)) * NS_PER_S + now.tv_nsec;
}
