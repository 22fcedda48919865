// SPDX-License-Identifier: MIT
#include "tests/windows/wine.h"

namespace wine {

std::string viewer_path() { return WINDOWS_VIEWER; }

std::string player_path() { return WINDOWS_PLAYER; }

process::Result run(process::Command command) {
    command.argv.insert(command.argv.begin(), WINE_PROGRAM);
    command.env["WINEPREFIX"] = WINE_PREFIX;
    command.env["WINEDEBUG"] = "-all";
    command.env["WINEDLLOVERRIDES"] = "mscoree,mshtml=";
    return process::run(command);
}

std::string unix_text(const std::string& text) {
    std::string out;
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n') continue;
        out += text[k];
    }
    return out;
}

}  // namespace wine
