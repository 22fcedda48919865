// SPDX-License-Identifier: MIT
// Windows' signals, the console's events: Ctrl-C and Ctrl-Break end the
// showing through its own mode restore and then the process with the
// status the system gives them; the console's close and logging off end
// the showing before the system ends the process. In the text phase the
// system's own handling ends it at once, with no partial copy left.
#include <windows.h>

#include <cstdio>

#include "base/run.h"
#include "platform/host/host.h"
#include "platform/windows/windows_host.h"

namespace {

// How long the console's close waits for the showing to be taken down
// before it lets the system end the process (which allows five seconds).
constexpr DWORD CLOSE_WAIT_MS = 4000;

HANDLE taken_down_event = nullptr;

void remove_pending_output() {
    if (const char* pending = pending_output_name()) {
        DeleteFileW(windows_wide(pending).c_str());
    }
}

// The console's close or the session's end has come: the showing is ended
// (the window goes), then the handler that waits for it lets the process go.
void showing_taken_down() {
    if (taken_down_event) {
        SetEvent(taken_down_event);
    }
}

// Runs on a thread of its own, made by the system for each event.
BOOL WINAPI on_console_event(DWORD event) {
    const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    if (interrupt && windows_window_in_use() && !host_display_showing() && !host_stop_requested()) {
        // The window being opened or taken down: the main thread ends the
        // showing as it begins (or goes on to the end of its taking down),
        // then the process with Ctrl-C's status (host_finish_signal).
        host_request_stop(static_cast<int>(event) + 1);
        return TRUE;
    }
    if (!host_display_showing() || host_stop_requested()) {
        // The text phase, or a second event: no partial copy stays, and
        // the process ends.
        // Ctrl-C and Ctrl-Break end it here with the status Windows' own
        // handling gives them, which not every system's default gives
        // (Wine's ends the process with 0); the console's close and the
        // session's end are left to the system.
        remove_pending_output();
        windows_restore_console();
        if (interrupt) {
            ExitProcess(static_cast<UINT>(WINDOWS_CTRL_C_STATUS));
        }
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

void host_install_signal_handlers() {
    windows_wake_event();
    taken_down_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

void host_finish_signal() {
    if (host_stop_signal() == 0) {
        return;
    }
    showing_taken_down();
    std::fflush(stdout);
    std::fflush(stderr);
    windows_restore_console();
    ExitProcess(static_cast<UINT>(WINDOWS_CTRL_C_STATUS));
}

void host_emergency_restore() { host_display_emergency_end(); }

// Windows has no limit on the size of a process's files.
void host_survive_file_size_limit() {}

// A write to a pipe whose reader has gone fails there as a write already.
void host_survive_broken_pipe() {}
