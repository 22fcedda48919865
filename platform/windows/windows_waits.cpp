// SPDX-License-Identifier: MIT
// Windows' waits: one waitable timer and the wake event, woken too by a
// message for the window. The last stretch before a deadline that must be
// met to a fraction of a millisecond (the viewer's timer ticks) is spun
// out rather than slept, since a timer may fire up to a millisecond late
// even with the finest period.
#include <windows.h>

#include <algorithm>

#include "platform/host/host_system.h"
#include "platform/windows/windows_host.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

HANDLE wait_timer() {
    static HANDLE timer = nullptr;
    if (!timer) {
        // The high-resolution timer where the system has one (Windows 10
        // 1803 and later), else the ordinary one at timeBeginPeriod(1).
        timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                       TIMER_ALL_ACCESS);
        if (!timer) {
            timer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
        }
    }
    return timer;
}

// Sleeps for up to left_ns, or until a message for the window, a stop or
// a key from standard input comes.
void sleep_for(int64_t left_ns) {
    const HANDLE handles[2] = {static_cast<HANDLE>(windows_wake_event()), wait_timer()};
    LARGE_INTEGER due;
    due.QuadPart = -std::max<int64_t>(1, left_ns / 100);  // relative, in 100 ns units
    const bool timed = handles[1] && SetWaitableTimer(handles[1], &due, 0, nullptr, nullptr, FALSE);
    const DWORD timeout = timed ? INFINITE : static_cast<DWORD>(std::max<int64_t>(1, left_ns / 1000000));
    MsgWaitForMultipleObjectsEx(timed ? 2 : 1, handles, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

}  // namespace

void host_system_service() {}

void host_system_wait(int64_t now_ns, int64_t wake_ns, bool, bool last_stretch) {
    if (last_stretch) {
        // The last fraction: given to other threads, not slept.
        SwitchToThread();
        return;
    }
    sleep_for(wake_ns - now_ns);
}
