// SPDX-License-Identifier: MIT
// The program's own path on Linux, for its settings file, and the places
// the file is looked for when there is none beside the program.
#include <unistd.h>

#include <cstdlib>

#include "platform/host/host_system.h"
#include "platform/linux/linux.h"

const char* host_system_program_path(const char* argument0) {
    static char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return argument0;
    }
    path[length] = '\0';
    return path;
}

std::vector<std::string> linux_settings_places(const char* config_home, const char* home) {
    std::vector<std::string> places;
    // A relative XDG_CONFIG_HOME is not one, as the base directory rules say.
    if (config_home && config_home[0] == '/') {
        places.push_back(std::string(config_home) + "/tintwave/tintwave.ini");
    } else if (home && home[0] == '/') {
        places.push_back(std::string(home) + "/.config/tintwave/tintwave.ini");
    }
    places.push_back("/etc/tintwave.ini");
    return places;
}

const std::vector<std::string>& host_system_settings_places() {
    static const std::vector<std::string> places =
        linux_settings_places(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    return places;
}
