// SPDX-License-Identifier: MIT
// The host's clock: the system's monotonic nanoseconds since the start, or
// the virtual clock of a recorded showing, and the viewer's timer ticks on
// it: tick k of the PIT's 1193182 Hz divided by 65536 begins at the first
// whole nanosecond at or after k * 65536 / 1193182 s.
#include "base/platform.h"
#include "platform/host/host.h"
#include "platform/host/host_system.h"
#include "scene/exact.h"

namespace {

constexpr int64_t PIT_HZ = TIMER_CLOCK_HZ;
constexpr int64_t TICK_DIVISOR = TIMER_TICK_DIVISOR;

}  // namespace

int64_t host_now_ns() { return host_virtual_clock_active() ? host_virtual_now_ns() : host_system_now_ns(); }

int64_t host_ticks_at(int64_t ns) {
    return static_cast<int64_t>(static_cast<__int128>(ns) * PIT_HZ /
                                (static_cast<__int128>(TICK_DIVISOR) * scene::NS_PER_S));
}

int64_t host_tick_start_ns(int64_t tick) {
    const __int128 scaled = static_cast<__int128>(tick) * TICK_DIVISOR * scene::NS_PER_S;
    return static_cast<int64_t>((scaled + PIT_HZ - 1) / PIT_HZ);
}
