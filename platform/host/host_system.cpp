// SPDX-License-Identifier: MIT
// Process and memory services of the host build (its files: platform/posix/).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "base/platform.h"
#include "platform/host/host.h"

void platform_exit(int status) {
    // An error after the mode switch cannot happen, but the terminal must
    // never be left raw by any exit.
    host_emergency_restore();
    host_messages_end(status);
    std::exit(status);
}

namespace {
const char* supplied_program_path = nullptr;
}

void host_use_program_path(const char* path) { supplied_program_path = path; }

const char* platform_program_path(const char* argument0) {
    if (supplied_program_path) {
        return supplied_program_path;
    }
    static char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return argument0;
    }
    path[length] = '\0';
    return path;
}

void* platform_alloc(size_t size) { return std::malloc(size); }

void platform_free(void* block) { std::free(block); }
