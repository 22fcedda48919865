// SPDX-License-Identifier: MIT
// The program's own path on Windows, for its settings file, which is read
// beside the program only.
#include <windows.h>

#include "platform/host/host_system.h"
#include "platform/windows/windows_host.h"

const char* host_system_program_path(const char* argument0) {
    static std::string path;
    std::wstring wide(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, wide.data(), static_cast<DWORD>(wide.size()));
    if (length == 0 || length >= wide.size()) {
        return argument0;
    }
    wide.resize(length);
    path = windows_utf8(wide.c_str());
    return path.c_str();
}

const std::vector<std::string>& host_system_settings_places() {
    static const std::vector<std::string> none;
    return none;
}
