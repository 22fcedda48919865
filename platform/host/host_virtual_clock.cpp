// SPDX-License-Identifier: MIT
// The virtual clock of a recorded showing: time stands still while the
// program works and jumps to each deadline it waits for (host_waits.cpp);
// shared by every system, though only the export tool turns it on.
#include "platform/host/host.h"

namespace {
bool active = false;
int64_t virtual_now = 0;
}  // namespace

void host_use_virtual_clock() {
    active = true;
    virtual_now = 0;
}

bool host_virtual_clock_active() { return active; }

int64_t host_virtual_now_ns() { return virtual_now; }

void host_virtual_clock_advance(int64_t deadline_ns) {
    if (deadline_ns > virtual_now) {
        virtual_now = deadline_ns;
    }
}
