// SPDX-License-Identifier: MIT
// Where the viewer's settings file is looked for: the seam's program path
// (the system's, unless a tool runs the viewer's run under another) and
// its places for the file when there is none beside the program.
#include "base/platform.h"
#include "platform/host/host.h"
#include "platform/host/host_system.h"

namespace {

const char* supplied_program_path = nullptr;

}  // namespace

void host_use_program_path(const char* path) { supplied_program_path = path; }

const char* platform_program_path(const char* argument0) {
    return supplied_program_path ? supplied_program_path : host_system_program_path(argument0);
}

const char* platform_settings_place(int16_t k) {
    const std::vector<std::string>& places = host_system_settings_places();
    return k >= 0 && static_cast<size_t>(k) < places.size() ? places[static_cast<size_t>(k)].c_str() : nullptr;
}
