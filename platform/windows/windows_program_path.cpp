// SPDX-License-Identifier: MIT
// The program's own path on Windows, for its settings file, and the place
// the file is looked for when there is none beside the program: the
// user's %APPDATA%\Tintwave\tintwave.ini, as $XDG_CONFIG_HOME's is on Linux.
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
    static const std::vector<std::string> places = [] {
        std::vector<std::string> found;
        std::wstring app_data(32768, L'\0');
        const DWORD length = GetEnvironmentVariableW(L"APPDATA", app_data.data(), static_cast<DWORD>(app_data.size()));
        if (length == 0 || length >= app_data.size()) {
            return found;
        }
        app_data.resize(length);
        // Only a whole path (a drive's or a share's): a relative one would
        // be read from wherever the program was started.
        const bool whole = (length >= 3 && app_data[1] == L':' && (app_data[2] == L'\\' || app_data[2] == L'/')) ||
                           (length >= 2 && app_data[0] == L'\\' && app_data[1] == L'\\');
        if (whole) {
            found.push_back(windows_utf8(app_data.c_str()) + "\\Tintwave\\tintwave.ini");
        }
        return found;
    }();
    return places;
}
