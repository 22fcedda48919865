// SPDX-License-Identifier: MIT
// The start of a program on Windows: its UTF-16 command line as UTF-8
// arguments, its console set to show UTF-8 text (and given back as it was
// at the end), a console of its own hidden, and millisecond sleeps for the
// waits of the run. A windowed program (the player, built for the GUI
// subsystem, so that the system makes it no console) writes its text where
// it was started from: to the standard handles it was given (a pipe, a
// file), else to its parent's console, else (Explorer, "Open with", the
// Start menu) into memory, for the message box at the end.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <mmsystem.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/windows/windows_host.h"

namespace {

// The console's output code page before the run, given back at its end.
UINT saved_output_code_page = 0;

bool own_console = false;

bool is_handle(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// Whether this program was built for the GUI subsystem (its image's header).
bool windowed_program() {
    const auto* base = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    return nt->OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_GUI;
}

// The text a windowed program wrote with nowhere to show it: standard
// output and error both go into one pipe, which a thread empties into this.
CRITICAL_SECTION kept_lock;
std::string kept_text;
HANDLE kept_reader = nullptr;
bool keeping = false;

DWORD WINAPI keep_text(void* pipe) {
    char buffer[512];
    DWORD count = 0;
    while (ReadFile(static_cast<HANDLE>(pipe), buffer, sizeof buffer, &count, nullptr) && count > 0) {
        EnterCriticalSection(&kept_lock);
        kept_text.append(buffer, count);
        LeaveCriticalSection(&kept_lock);
    }
    CloseHandle(static_cast<HANDLE>(pipe));
    return 0;
}

// Standard output and error written to fd from now on (which is then
// closed). A stream the C library started with no file at all (a windowed
// program given no handles) takes the number of its own file too.
bool point_streams(int fd) {
    if (fd < 0) {
        return false;
    }
    const bool moved = _dup2(fd, 1) == 0 && _dup2(fd, 2) == 0;
    _close(fd);
    if (!moved) {
        return false;
    }
    if (_fileno(stdout) < 0) {
        stdout->_file = 1;
    }
    if (_fileno(stderr) < 0) {
        stderr->_file = 2;
    }
    SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(1)));
    SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(2)));
    return true;
}

void start_keeping() {
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, nullptr, 0)) {
        return;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(write_end), _O_TEXT | _O_WRONLY);
    if (fd < 0) {
        CloseHandle(write_end);
    }
    if (!point_streams(fd)) {
        CloseHandle(read_end);
        return;
    }
    InitializeCriticalSection(&kept_lock);
    kept_reader = CreateThread(nullptr, 0, keep_text, read_end, 0, nullptr);
    if (!kept_reader) {
        CloseHandle(read_end);
        return;
    }
    keeping = true;
}

// The parent's console for standard output and error, for what the
// program writes; its input stays the prompt's.
void use_parent_console() {
    const HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (output == INVALID_HANDLE_VALUE) {
        return;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(output), _O_TEXT | _O_WRONLY);
    if (fd < 0) {
        CloseHandle(output);
    }
    point_streams(fd);
}

}  // namespace

bool windows_std_is_console(uint32_t which) {
    DWORD mode = 0;
    const HANDLE handle = GetStdHandle(which);
    return handle && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

bool windows_keeps_text() { return keeping; }

std::string windows_kept_text() {
    if (!keeping) {
        return {};
    }
    std::fflush(stdout);
    std::fflush(stderr);
    // The streams on NUL: with the pipe's last writer closed, the reader
    // reads to its end.
    point_streams(_open("NUL", _O_WRONLY));
    keeping = false;
    WaitForSingleObject(kept_reader, INFINITE);
    CloseHandle(kept_reader);
    EnterCriticalSection(&kept_lock);
    std::string text;
    text.swap(kept_text);
    LeaveCriticalSection(&kept_lock);
    return text;
}

void windows_restore_console() {
    if (saved_output_code_page != 0) {
        SetConsoleOutputCP(saved_output_code_page);
        saved_output_code_page = 0;
    }
}

bool windows_own_console() { return own_console; }

char** windows_start(int argc, wchar_t** wide_argv) {
    // A windowed program given no handles for its text (none inherited, as
    // from a pipe or a file): its parent's console, or memory.
    if (windowed_program() && !is_handle(STD_OUTPUT_HANDLE) && !is_handle(STD_ERROR_HANDLE)) {
        if (AttachConsole(ATTACH_PARENT_PROCESS)) {
            use_parent_console();
        } else {
            start_keeping();
        }
    }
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
                  windows_std_is_console(STD_OUTPUT_HANDLE) && windows_std_is_console(STD_ERROR_HANDLE);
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
