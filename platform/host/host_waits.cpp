// SPDX-License-Identifier: MIT
// The host's waits: sleeping until a deadline while the display and the
// keys are served, woken early by a stop, a key or the display's next
// present; under the virtual clock a wait jumps the clock instead.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

#include "platform/host/host.h"
#include "platform/host/host_internal.h"

namespace {

constexpr int64_t NS_PER_S = 1000000000;
// How often a presenter without an event descriptor is polled while waiting.
constexpr int64_t EVENT_POLL_NS = 4000000;
// A long sleep ends this much before its deadline and the rest is slept
// apart: waking from a long idle can take milliseconds (a virtual machine's
// processor is given away), a short sleep right after a wake does not.
constexpr int64_t WAKE_AHEAD_NS = 1000000;

}  // namespace

void host_service() {
    host_suspend_if_asked();
    host_display_service();
}

void host_virtual_sleep_until(int64_t deadline_ns) {
    host_service();
    if (!host_stop_requested()) {
        host_virtual_clock_advance(deadline_ns);
    }
}

void host_sleep_until(int64_t deadline_ns, bool wake_on_key, bool exact) {
    if (host_virtual_clock_active()) {
        host_virtual_sleep_until(deadline_ns);
        return;
    }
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
        if (exact && deadline_ns - now > WAKE_AHEAD_NS) {
            wake = deadline_ns - WAKE_AHEAD_NS;
        }
        if (const int64_t present = host_display_next_present_ns()) {
            wake = std::min(wake, present);
        }
        if (const int64_t escape = host_stdin_escape_deadline(); escape && wake_on_key) {
            wake = std::min(wake, escape);
        }
        pollfd fds[4];
        nfds_t count = 0;
        const int wake_fd = host_wake_fd();
        if (wake_fd >= 0) {
            fds[count++] = {wake_fd, POLLIN, 0};
        }
        const int event_fd = host_display_event_fd();
        if (event_fd >= 0) {
            fds[count++] = {event_fd, POLLIN, 0};
        } else if (host_display_polled()) {
            wake = std::min(wake, now + EVENT_POLL_NS);
        }
        if (const int write_fd = host_display_write_fd(); write_fd >= 0) {
            fds[count++] = {write_fd, POLLOUT, 0};
        }
        const int stdin_fd = wake_on_key ? host_stdin_wait_fd() : -1;
        if (stdin_fd >= 0) {
            fds[count++] = {stdin_fd, POLLIN, 0};
        }
        const int64_t left = std::max<int64_t>(0, wake - now);
        const timespec timeout = {static_cast<time_t>(left / NS_PER_S),
                                  static_cast<long>(left % NS_PER_S)};
        if (ppoll(fds, count, &timeout, nullptr) > 0 && wake_fd >= 0 && (fds[0].revents & POLLIN)) {
            host_drain_wakes();
        }
    }
}
