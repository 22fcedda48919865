// SPDX-License-Identifier: MIT
// The wall clock's local time on Windows, for scenes that follow the time
// of day: the system's local time of day and date, as the host's
// host_local_time gives them.
#include <windows.h>

#include "platform/host/host.h"

void host_local_time(int64_t* day_ns, int64_t* date) {
    SYSTEMTIME local = {};
    GetLocalTime(&local);
    // The local time as 100 ns units since 1601-01-01 00:00 of the local
    // clock; 134774 days lie between then and 1970-01-01.
    FILETIME units = {};
    SystemTimeToFileTime(&local, &units);
    constexpr int64_t UNITS_A_DAY = 864000000000;
    constexpr int64_t DAYS_TO_1970 = 134774;
    const int64_t count = static_cast<int64_t>(static_cast<uint64_t>(units.dwHighDateTime) << 32 | units.dwLowDateTime);
    *date = count / UNITS_A_DAY - DAYS_TO_1970;
    *day_ns = count % UNITS_A_DAY * 100;
}
