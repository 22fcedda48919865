// SPDX-License-Identifier: MIT
// Windows' messages: a console program's messages are on its console.
// Where nobody sees that console (one of its own, hidden), or a windowed
// program had nowhere to write them (started from Explorer), they come up
// in a message box at the end of the run.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/windows/windows_host.h"

namespace {

// The lines of text on the console's screen, down to the cursor's.
std::vector<std::wstring> console_lines() {
    std::vector<std::wstring> lines;
    const HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (output == INVALID_HANDLE_VALUE) {
        return lines;
    }
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(output, &info) && info.dwSize.X > 0) {
        std::wstring row(static_cast<size_t>(info.dwSize.X), L' ');
        for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
            DWORD read = 0;
            if (!ReadConsoleOutputCharacterW(output, row.data(), static_cast<DWORD>(row.size()), COORD{0, y}, &read)) {
                break;
            }
            std::wstring line = row.substr(0, read);
            line.erase(line.find_last_not_of(L' ') + 1);
            lines.push_back(line);
        }
    }
    CloseHandle(output);
    return lines;
}

// The lines of the text a windowed program kept, without their line ends.
std::vector<std::wstring> kept_lines() {
    std::vector<std::wstring> lines;
    const std::wstring text = windows_wide(windows_kept_text().c_str());
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

}  // namespace

void host_messages_begin(MessageStream) {}

// The box shows the console's own lines as they stand, with no note.
void host_messages_note(const char* const*, const char*) {}

void host_messages_end(int status) {
    if (!windows_own_console() && !windows_keeps_text()) {
        return;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::vector<std::wstring> lines = windows_own_console() ? console_lines() : kept_lines();
    while (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    if (lines.empty()) {
        return;
    }
    // A failure is its last line; a run that ended well and wrote text (the
    // viewer's usage) shows all of it.
    std::wstring text = lines.back();
    if (status == 0) {
        text.clear();
        for (const std::wstring& line : lines) text += line + L"\n";
    }
    MessageBoxW(nullptr, text.c_str(), L"Tintwave", MB_OK | (status == 0 ? MB_ICONINFORMATION : MB_ICONERROR));
}
