// SPDX-License-Identifier: MIT
// Linux's clock: CLOCK_MONOTONIC, counted from the program's start.
#include <ctime>

#include "platform/host/host_system.h"
#include "scene/exact.h"

namespace {

int64_t raw_now_ns() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * scene::NS_PER_S + now.tv_nsec;
}

const int64_t start_ns = raw_now_ns();

}  // namespace

int64_t host_system_now_ns() { return raw_now_ns() - start_ns; }
