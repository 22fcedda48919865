// SPDX-License-Identifier: MIT
// The program's own path on Linux, for its settings file.
#include <unistd.h>

#include "base/platform.h"
#include "platform/host/host.h"

namespace {

const char* supplied_program_path = nullptr;

}  // namespace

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
