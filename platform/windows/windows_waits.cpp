// SPDX-License-Identifier: MIT
// The Windows programs' waits: one waitable timer and the wake event, with
// the window's messages served while waiting. A deadline that must be met
// to a fraction of a millisecond (the viewer's timer ticks) is slept to
// shortly before it and the rest is spun out, since a timer may fire up to
// a millisecond late even with the finest period.
#include <windows.h>

#include <algorithm>

#include "platform/host/host.h"
#include "platform/windows/windows_host.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

// How far ahead of an exact deadline the timer is set; the rest is spun.
constexpr int64_t WAKE_AHEAD_NS = 1000000;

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

void host_service() { host_display_service(); }

void host_sleep_until(int64_t deadline_ns, bool wake_on_key, bool exact) {
    for (;;) {
        host_service();
        if (host_stop_requested()) {
            return;
        }
        if (wake_on_key) {
            host_pump_stdin();
            if (host_key_waiting()) {
                return;
            }
        }
        const int64_t now = host_now_ns();
        if (now >= deadline_ns) {
            return;
        }
        int64_t wake = deadline_ns;
        if (exact) {
            if (deadline_ns - now <= WAKE_AHEAD_NS) {
                // The last fraction: given to other threads, not slept.
                SwitchToThread();
                continue;
            }
            wake = deadline_ns - WAKE_AHEAD_NS;
        }
        if (const int64_t present = host_display_next_present_ns()) {
            wake = std::min(wake, present);
        }
        sleep_for(wake - now);
    }
}
