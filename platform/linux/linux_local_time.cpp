// SPDX-License-Identifier: MIT
// The wall clock's local time on Linux, for scenes that follow the time of
// day: CLOCK_REALTIME in the local time zone of the C library.
#include <ctime>

#include "platform/host/host.h"
#include "scene/exact.h"

void host_local_time(int64_t* day_ns, int64_t* date) {
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local = {};
    localtime_r(&now.tv_sec, &local);
    // Seconds since 1970-01-01 00:00 of the local clock: its whole days are
    // the date, the rest the time of day.
    const int64_t seconds = static_cast<int64_t>(now.tv_sec) + local.tm_gmtoff;
    *date = static_cast<int64_t>(scene::floor_div(seconds, scene::DAY_SECONDS));
    *day_ns = static_cast<int64_t>(scene::floor_mod(seconds, scene::DAY_SECONDS)) * scene::NS_PER_S + now.tv_nsec;
}
