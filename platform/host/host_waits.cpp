// SPDX-License-Identifier: MIT
// The host's waits: sleeping until a deadline while the display and the
// keys are served, woken early by a stop, a key or the display's next
// present; under the virtual clock a wait jumps the clock instead. The
// loop is the same on every system; each sleeps its own way between two
// looks (host_system_wait).
#include <algorithm>

#include "platform/host/host.h"
#include "platform/host/host_system.h"

namespace {

// A long exact sleep ends this much before its deadline and the rest is
// slept apart: waking from a long idle can take milliseconds (a virtual
// machine's processor is given away), a short sleep right after a wake does
// not.
constexpr int64_t WAKE_AHEAD_NS = 1000000;

}  // namespace

void host_service() {
    host_system_service();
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
        const bool last_stretch = exact && deadline_ns - now <= WAKE_AHEAD_NS;
        if (exact && !last_stretch) {
            wake = deadline_ns - WAKE_AHEAD_NS;
        }
        if (const int64_t present = host_display_next_present_ns()) {
            wake = std::min(wake, present);
        }
        host_system_wait(now, wake, wake_on_key, last_stretch);
    }
}
