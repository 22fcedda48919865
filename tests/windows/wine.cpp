// SPDX-License-Identifier: MIT
#include "tests/windows/wine.h"

#include <fstream>
#include <sstream>

namespace wine {

std::string viewer_path() { return WINDOWS_VIEWER; }

std::string player_path() { return WINDOWS_PLAYER; }

std::string converter_path() { return WINDOWS_CONVERTER; }

std::string exporter_path() { return WINDOWS_EXPORTER; }

std::string program() { return WINE_PROGRAM; }

std::string prefix() { return std::string(WINE_DIR) + "/prefix"; }

// The file is read afresh on each call and only its first line counts; if it cannot be opened, the
// name is empty.
std::string display() {
    std::ifstream file(std::string(WINE_DIR) + "/display");
    std::string name;
    std::getline(file, name);
    return name;
}

process::Result run(process::Command command) {
    command.argv.insert(command.argv.begin(), WINE_PROGRAM);
    // try_emplace leaves a value the command already set, while the plain assignments below
    // replace it.
    command.env.try_emplace("WINEPREFIX", prefix());
    command.env.try_emplace("DISPLAY", display());
    command.env["WINEDEBUG"] = "-all";
    // No Mono or Gecko to install, and no menu entries on the Linux desktop
    // for what a test installs.
    command.env["WINEDLLOVERRIDES"] = "mscoree,mshtml=;winemenubuilder.exe=d";
    return process::run(command);
}

std::string unix_text(const std::string& text) {
    std::string out;
    for (size_t k = 0; k < text.size(); ++k) {
        // Only a CR directly before an LF goes: "a\r\r\nb" becomes "a\r\nb", and a CR at the very
        // end stays.
        if (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n') continue;
        out += text[k];
    }
    return out;
}

std::string windows_text(const std::string& linux_text, std::span<const LineChange> changes,
                         std::vector<std::string>* unused) {
    std::string wanted;
    std::vector<bool> used(changes.size(), false);
    std::istringstream lines(linux_text);
    for (std::string line; std::getline(lines, line);) {
        bool changed = false;
        // The whole line must match. There is no break, so entries with the same linux_line all
        // count as used, and each adds its windows_line in table order.
        for (size_t k = 0; k < changes.size(); ++k) {
            if (line != changes[k].linux_line) continue;
            changed = used[k] = true;
            if (changes[k].windows_line) wanted += std::string(changes[k].windows_line) + "\n";
        }
        // getline drops the line end, so it is put back here; a last line without one gains it.
        if (!changed) wanted += line + "\n";
    }
    unused->clear();
    for (size_t k = 0; k < changes.size(); ++k) {
        if (!used[k]) unused->push_back(changes[k].linux_line);
    }
    return wanted;
}

}  // namespace wine
