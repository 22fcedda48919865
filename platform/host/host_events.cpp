// SPDX-License-Identifier: MIT
// The host's clock, its waits, and the ways a showing is ended from outside
// (a closed window, a terminating signal).
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>

#include "app/app.h"
#include "base/platform.h"
#include "platform/host/host.h"

namespace {

constexpr int64_t PIT_HZ = TIMER_CLOCK_HZ;
constexpr int64_t TICK_DIVISOR = TIMER_TICK_DIVISOR;
constexpr int64_t NS_PER_S = 1000000000;
// How often a presenter without an event descriptor is polled while waiting.
constexpr int64_t EVENT_POLL_NS = 4000000;
// A long sleep ends this much before its deadline and the rest is slept
// apart: waking from a long idle can take milliseconds (a virtual machine's
// processor is given away), a short sleep right after a wake does not.
constexpr int64_t WAKE_AHEAD_NS = 1000000;

volatile sig_atomic_t stop_requested = 0;
volatile sig_atomic_t suspend_requested = 0;
volatile sig_atomic_t stop_signal = 0;
int wake_pipe[2] = {-1, -1};

int64_t raw_now_ns() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * NS_PER_S + now.tv_nsec;
}

const int64_t start_ns = raw_now_ns();

int64_t ticks_of(int64_t ns) {
    return static_cast<int64_t>(static_cast<__int128>(ns) * PIT_HZ /
                                (static_cast<__int128>(TICK_DIVISOR) * NS_PER_S));
}

void wake_waits() {
    if (wake_pipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t ignored = write(wake_pipe[1], &byte, 1);
    }
}

void on_terminating_signal(int signal_number) {
    if (host_display_showing() && !stop_requested) {
        // The showing ends through its own mode restore; the process then
        // dies by this signal.
        stop_signal = signal_number;
        stop_requested = 1;
        wake_waits();
        return;
    }
    // The text phase, or a second signal: put the terminal back, remove an
    // unfinished copy, and die by the signal at once.
    host_emergency_restore();
    if (const char* pending = pending_output_name()) {
        unlink(pending);
    }
    std::signal(signal_number, SIG_DFL);
    raise(signal_number);
}

void on_suspend_signal(int) {
    if (host_display_showing() || host_tty_raw_active()) {
        // The terminal is ours right now: it is given back, and the program
        // stops, at the next service of the waits.
        suspend_requested = 1;
        wake_waits();
        return;
    }
    std::signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
    std::signal(SIGTSTP, on_suspend_signal);
}

// Ctrl-Z while the terminal is raw or drawn on: put it back as it was, stop,
// and take it up again when the program is continued.
void suspend_now() {
    suspend_requested = 0;
    host_display_suspend();
    host_tty_suspend();
    fflush(stdout);
    std::signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
    std::signal(SIGTSTP, on_suspend_signal);
    host_tty_resume();
    host_display_resume();
}

}  // namespace

int64_t host_now_ns() {
    return host_virtual_clock_active() ? host_virtual_now_ns() : raw_now_ns() - start_ns;
}

int64_t host_ticks_at(int64_t ns) { return ticks_of(ns); }

int64_t host_tick_start_ns(int64_t tick) {
    const __int128 scaled = static_cast<__int128>(tick) * TICK_DIVISOR * NS_PER_S;
    return static_cast<int64_t>((scaled + PIT_HZ - 1) / PIT_HZ);
}

void host_request_stop(int signal_number) {
    if (signal_number != 0 && stop_signal == 0) {
        stop_signal = signal_number;
    }
    stop_requested = 1;
    wake_waits();
}

bool host_stop_requested() { return stop_requested != 0; }

int host_stop_signal() { return stop_signal; }

void host_install_signal_handlers() {
    if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        wake_pipe[0] = wake_pipe[1] = -1;
    }
    struct sigaction action = {};
    action.sa_handler = on_terminating_signal;
    sigemptyset(&action.sa_mask);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        sigaction(signal_number, &action, nullptr);
    }
    std::signal(SIGTSTP, on_suspend_signal);
}

void host_finish_signal() {
    const int signal_number = stop_signal;
    if (signal_number == 0) {
        return;
    }
    host_emergency_restore();
    fflush(stdout);
    std::signal(signal_number, SIG_DFL);
    raise(signal_number);
}

void host_emergency_restore() {
    host_display_emergency_end();
    host_tty_emergency_restore();
}

void host_service() {
    if (suspend_requested) {
        suspend_now();
    }
    host_display_service();
}

void host_sleep_until(int64_t deadline_ns, bool wake_on_key, bool exact) {
    if (host_virtual_clock_active()) {
        host_virtual_sleep_until(deadline_ns);
        return;
    }
    for (;;) {
        host_service();
        if (stop_requested) {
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
        if (wake_pipe[0] >= 0) {
            fds[count++] = {wake_pipe[0], POLLIN, 0};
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
        if (ppoll(fds, count, &timeout, nullptr) > 0 && wake_pipe[0] >= 0 &&
            (fds[0].revents & POLLIN)) {
            char drain[64];
            while (read(wake_pipe[0], drain, sizeof drain) > 0) {
            }
        }
    }
}
