// SPDX-License-Identifier: MIT
// The Windows platform's process services: UTF-8 text for the command line,
// the console and file names; the clock; the ways a showing is ended from
// outside (Ctrl-C, Ctrl-Break, the console's close, logging off); the
// program's path; the files of a run.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <mmsystem.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/platform.h"
#include "base/run.h"
#include "platform/host/host.h"
#include "platform/windows/windows_host.h"

namespace {

constexpr int64_t PIT_HZ = TIMER_CLOCK_HZ;
constexpr int64_t TICK_DIVISOR = TIMER_TICK_DIVISOR;
constexpr int64_t NS_PER_S = 1000000000;
// How long the console's close waits for the showing to be taken down
// before it lets the system end the process (which allows five seconds).
constexpr DWORD CLOSE_WAIT_MS = 4000;

std::atomic<int> stop_requested{0};
std::atomic<int> stop_signal{0};
HANDLE wake_event = nullptr;
HANDLE taken_down_event = nullptr;

int64_t counter_hz = 1;
int64_t counter_start = 0;

// The console's output code page before the run, given back at its end.
UINT saved_output_code_page = 0;

const char* supplied_program_path = nullptr;

// Whether the console is one the system made for this program alone (it was
// started from Explorer, "Open with" or the Start menu, not from a prompt):
// it is then hidden, and what the run wrote on it comes up in a message box
// at the end instead.
bool own_console = false;

bool is_console(DWORD which) {
    DWORD mode = 0;
    const HANDLE handle = GetStdHandle(which);
    return handle && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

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
    while (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

int64_t raw_counter() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

void remove_pending_output() {
    if (const char* pending = pending_output_name()) {
        DeleteFileW(windows_wide(pending).c_str());
    }
}

void restore_console() {
    if (saved_output_code_page != 0) {
        SetConsoleOutputCP(saved_output_code_page);
        saved_output_code_page = 0;
    }
}

// Runs on a thread of its own, made by the system for each event.
BOOL WINAPI on_console_event(DWORD event) {
    const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    if (!host_display_showing() || stop_requested.load() != 0) {
        // The text phase, or a second event: no partial copy stays, and the
        // system's own handling ends the process.
        remove_pending_output();
        restore_console();
        return FALSE;
    }
    // The showing ends through its own mode restore, in the main thread.
    host_request_stop(static_cast<int>(event) + 1);
    if (interrupt) {
        return TRUE;
    }
    // The console goes away or the session ends: the system ends the
    // process once this returns, so the showing is taken down first.
    WaitForSingleObject(taken_down_event, CLOSE_WAIT_MS);
    return TRUE;
}

}  // namespace

// ---- Text ----

std::wstring windows_wide(const char* utf8) {
    if (!utf8 || !*utf8) {
        return std::wstring();
    }
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length > 0 ? length : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), length);
    wide.resize(wide.size() - 1);
    return wide;
}

std::string windows_utf8(const wchar_t* wide) {
    if (!wide || !*wide) {
        return std::string();
    }
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length > 0 ? length : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), length, nullptr, nullptr);
    utf8.resize(utf8.size() - 1);
    return utf8;
}

// ---- Start ----

char** windows_start(int argc, wchar_t** wide_argv) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    counter_hz = frequency.QuadPart;
    counter_start = raw_counter();
    // The messages are UTF-8, as the names in them are; a console shows
    // them so while the program runs.
    const UINT code_page = GetConsoleOutputCP();
    if (code_page != 0 && code_page != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
        saved_output_code_page = code_page;
        std::atexit(restore_console);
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

// ---- Clock ----

int64_t host_now_ns() {
    const int64_t ticks = raw_counter() - counter_start;
    return static_cast<int64_t>(static_cast<__int128>(ticks) * NS_PER_S / counter_hz);
}

int64_t host_ticks_at(int64_t ns) {
    return static_cast<int64_t>(static_cast<__int128>(ns) * PIT_HZ /
                                (static_cast<__int128>(TICK_DIVISOR) * NS_PER_S));
}

int64_t host_tick_start_ns(int64_t tick) {
    const __int128 scaled = static_cast<__int128>(tick) * TICK_DIVISOR * NS_PER_S;
    return static_cast<int64_t>((scaled + PIT_HZ - 1) / PIT_HZ);
}

// ---- Waking and stopping ----

void* windows_wake_event() {
    if (!wake_event) {
        wake_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    }
    return wake_event;
}

void windows_wake() { SetEvent(static_cast<HANDLE>(windows_wake_event())); }

void host_request_stop(int signal_number) {
    int none = 0;
    if (signal_number != 0) {
        stop_signal.compare_exchange_strong(none, signal_number);
    }
    stop_requested.store(1);
    windows_wake();
}

bool host_stop_requested() { return stop_requested.load() != 0; }

int host_stop_signal() { return stop_signal.load(); }

void host_install_signal_handlers() {
    windows_wake_event();
    taken_down_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

void windows_showing_taken_down() {
    if (taken_down_event) {
        SetEvent(taken_down_event);
    }
}

void host_finish_signal() {
    if (stop_signal.load() == 0) {
        return;
    }
    windows_showing_taken_down();
    std::fflush(stdout);
    std::fflush(stderr);
    restore_console();
    ExitProcess(static_cast<UINT>(WINDOWS_CTRL_C_STATUS));
}

void host_emergency_restore() { host_display_emergency_end(); }

// Windows has no limit on the size of a process's files.
void host_survive_file_size_limit() {}

// ---- Messages ----
// A console program's messages are on its console. Where nobody sees that
// console (one of its own, hidden), they come up in a message box.

void host_messages_begin(int) {}

// The box shows the console's own lines as they stand, with no note.
void host_messages_note(const char* const*, const char*) {}

void host_messages_end(int status) {
    if (!own_console) {
        return;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const std::vector<std::wstring> lines = console_lines();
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

// ---- The seam's program path and files (the rest is host_platform.cpp) ----

void host_use_program_path(const char* path) { supplied_program_path = path; }

const char* platform_program_path(const char* argument0) {
    if (supplied_program_path) {
        return supplied_program_path;
    }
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

FILE* open_regular_file(const char* name) {
    const std::wstring wide = windows_wide(name);
    if (wide.empty()) {
        return nullptr;
    }
    // A directory does not open without backup semantics; a device (CON,
    // NUL, a pipe) opens but is not a disk file, and is refused.
    const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    FILE* stream = _fdopen(fd, "rb");
    if (!stream) {
        _close(fd);
    }
    return stream;
}

FILE* create_new_file(const char* name, int16_t* taken) {
    *taken = 0;
    const std::wstring wide = windows_wide(name);
    if (wide.empty()) {
        return nullptr;
    }
    // CREATE_NEW refuses any existing name and never truncates. The copy may
    // be removed while it is still open (an interrupted run).
    const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        *taken = (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
                  GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES)
                     ? 1
                     : 0;
        return nullptr;
    }
    // A device name (NUL, CON) opens the device: its name is taken.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        *taken = 1;
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        DeleteFileW(wide.c_str());
        return nullptr;
    }
    FILE* stream = _fdopen(fd, "wb");
    if (!stream) {
        _close(fd);
        DeleteFileW(wide.c_str());
    }
    return stream;
}

// The run removes files by their UTF-8 names with the C library's remove,
// which on Windows reads a name in the system's code page: the link sends
// those calls here (-Wl,--wrap=remove).
extern "C" int __wrap_remove(const char* name) { return DeleteFileW(windows_wide(name).c_str()) ? 0 : -1; }
