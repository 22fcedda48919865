// SPDX-License-Identifier: MIT
// A stop of the showing from outside (a closed window, Ctrl-C, the
// console's close, logging off): the flag every wait and key read looks
// at, the event that asked for it, and the event that wakes a wait at once.
// The console's events come on threads of their own, so the flags are
// atomic.
#include <windows.h>

#include <atomic>

#include "platform/host/host.h"
#include "platform/windows/windows_host.h"

namespace {

std::atomic<int> stop_requested{0};
std::atomic<int> stop_signal{0};
HANDLE wake_event = nullptr;

}  // namespace

void* windows_wake_event() {
    if (!wake_event) {
        wake_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    }
    return wake_event;
}

void windows_wake() { SetEvent(static_cast<HANDLE>(windows_wake_event())); }

void host_request_stop(int signal_number) {
    int none = 0;
    if (signal_number != 0) {
        stop_signal.compare_exchange_strong(none, signal_number);
    }
    stop_requested.store(1);
    windows_wake();
}

bool host_stop_requested() { return stop_requested.load() != 0; }

int host_stop_signal() { return stop_signal.load(); }
