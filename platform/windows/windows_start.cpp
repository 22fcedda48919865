// SPDX-License-Identifier: MIT
// The start of a program on Windows: its UTF-16 command line as UTF-8
// arguments, its console set to show UTF-8 text (and given back as it was
// at the end), a console of its own hidden, and millisecond sleeps for the
// waits of the run.
#include <windows.h>

#include <mmsystem.h>

#include <cstdlib>
#include <vector>

#include "platform/windows/windows_host.h"

namespace {

// The console's output code page before the run, given back at its end.
UINT saved_output_code_page = 0;

bool own_console = false;

bool is_console(DWORD which) {
    DWORD mode = 0;
    const HANDLE handle = GetStdHandle(which);
    return handle && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

}  // namespace

void windows_restore_console() {
    if (saved_output_code_page != 0) {
        SetConsoleOutputCP(saved_output_code_page);
        saved_output_code_page = 0;
    }
}

bool windows_own_console() { return own_console; }

char** windows_start(int argc, wchar_t** wide_argv) {
    // The messages are UTF-8, as the names in them are; a console shows
    // them so while the program runs.
    const UINT code_page = GetConsoleOutputCP();
    if (code_page != 0 && code_page != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
        saved_output_code_page = code_page;
        std::atexit(windows_restore_console);
    }
    // A console of its own, with the messages on it: hidden, not closed, so
    // the messages still have somewhere to go.
    DWORD processes[2];
    own_console = GetConsoleWindow() != nullptr && GetConsoleProcessList(processes, 2) == 1 &&
                  is_console(STD_OUTPUT_HANDLE) && is_console(STD_ERROR_HANDLE);
    if (own_console) {
        ShowWindow(GetConsoleWindow(), SW_HIDE);
    }
    // Millisecond sleeps for the waits of the run.
    timeBeginPeriod(1);
    static std::vector<std::string> texts;
    static std::vector<char*> argv;
    texts.reserve(static_cast<size_t>(argc));
    for (int k = 0; k < argc; ++k) {
        texts.push_back(windows_utf8(wide_argv[k]));
    }
    for (std::string& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    return argv.data();
}
