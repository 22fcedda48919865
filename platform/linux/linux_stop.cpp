// SPDX-License-Identifier: MIT
// Linux's stop of the showing from outside (a closed window, a terminating
// signal): the flag every wait and key read looks at, the signal that asked
// for it, and the self-pipe that wakes a wait at once. Async-signal-safe
// throughout, for the signal handlers.
#include <unistd.h>

#include <csignal>
#include <fcntl.h>

#include "platform/host/host.h"
#include "platform/linux/linux.h"

namespace {

volatile sig_atomic_t stop_requested = 0;
volatile sig_atomic_t stop_signal = 0;
int wake_pipe[2] = {-1, -1};

}  // namespace

void linux_open_wake_pipe() {
    if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        wake_pipe[0] = wake_pipe[1] = -1;
    }
}

void linux_wake_waits() {
    if (wake_pipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t ignored = write(wake_pipe[1], &byte, 1);
    }
}

int linux_wake_fd() { return wake_pipe[0]; }

void linux_drain_wakes() {
    char drain[64];
    while (wake_pipe[0] >= 0 && read(wake_pipe[0], drain, sizeof drain) > 0) {
    }
}

void host_request_stop(int signal_number) {
    if (signal_number != 0 && stop_signal == 0) {
        stop_signal = signal_number;
    }
    stop_requested = 1;
    linux_wake_waits();
}

bool host_stop_requested() { return stop_requested != 0; }

int host_stop_signal() { return stop_signal; }
