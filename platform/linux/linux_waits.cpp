// SPDX-License-Identifier: MIT
// Linux's waits: one ppoll on everything that can end a wait early (the
// wake pipe of a stop, the presenter's events and its output, standard
// input), with a timeout at the wake, and Ctrl-Z served each time round.
#include <poll.h>

#include <algorithm>
#include <ctime>

#include "platform/host/host.h"
#include "platform/host/host_system.h"
#include "platform/linux/linux.h"
#include "scene/exact.h"

namespace {

// How often a presenter without an event descriptor is polled while waiting.
constexpr int64_t EVENT_POLL_NS = 4000000;

}  // namespace

void host_system_service() { linux_suspend_if_asked(); }

// A short sleep to an exact deadline is slept like any other: ppoll wakes
// in time for it.
void host_system_wait(int64_t now_ns, int64_t wake_ns, bool wake_on_key, bool) {
    int64_t wake = wake_ns;
    if (const int64_t escape = linux_stdin_escape_deadline(); escape && wake_on_key) {
        wake = std::min(wake, escape);
    }
    pollfd fds[4];
    nfds_t count = 0;
    const int wake_fd = linux_wake_fd();
    if (wake_fd >= 0) {
        fds[count++] = {wake_fd, POLLIN, 0};
    }
    const int event_fd = host_display_event_fd();
    if (event_fd >= 0) {
        fds[count++] = {event_fd, POLLIN, 0};
    } else if (host_display_polled()) {
        wake = std::min(wake, now_ns + EVENT_POLL_NS);
    }
    if (const int write_fd = host_display_write_fd(); write_fd >= 0) {
        fds[count++] = {write_fd, POLLOUT, 0};
    }
    const int stdin_fd = wake_on_key ? linux_stdin_wait_fd() : -1;
    if (stdin_fd >= 0) {
        fds[count++] = {stdin_fd, POLLIN, 0};
    }
    const int64_t left = std::max<int64_t>(0, wake - now_ns);
    const timespec timeout = {static_cast<time_t>(left / scene::NS_PER_S),
                              static_cast<long>(left % scene::NS_PER_S)};
    if (ppoll(fds, count, &timeout, nullptr) > 0 && wake_fd >= 0 && (fds[0].revents & POLLIN)) {
        linux_drain_wakes();
    }
}
