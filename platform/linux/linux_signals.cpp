// SPDX-License-Identifier: MIT
// Linux's signals: a terminating one ends the showing through its own mode
// restore and then the process by that signal (or, in the text phase, puts
// the terminal back and ends it at once); Ctrl-Z gives the terminal back
// while the program is stopped. The tools that write files ignore SIGXFSZ
// and SIGPIPE, so that a write past the file-size limit or into a dead
// reader's pipe fails as a write.
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "base/run.h"
#include "platform/host/host.h"
#include "platform/linux/linux.h"

namespace {

volatile sig_atomic_t suspend_requested = 0;

void on_terminating_signal(int signal_number) {
    if (host_display_showing() && !host_stop_requested()) {
        // The showing ends through its own mode restore; the process then
        // dies by this signal.
        host_request_stop(signal_number);
        return;
    }
    // The text phase, or a second signal: put the terminal back, remove an
    // unfinished copy, and die by the signal at once.
    host_emergency_restore();
    if (const char* pending = pending_output_name()) {
        unlink(pending);
    }
    std::signal(signal_number, SIG_DFL);
    raise(signal_number);
}

void on_suspend_signal(int) {
    if (host_display_showing() || linux_tty_raw_active()) {
        // The terminal is ours right now: it is given back, and the program
        // stops, at the next service of the waits.
        suspend_requested = 1;
        linux_wake_waits();
        return;
    }
    std::signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
    std::signal(SIGTSTP, on_suspend_signal);
}

}  // namespace

void linux_suspend_if_asked() {
    if (!suspend_requested) {
        return;
    }
    suspend_requested = 0;
    host_display_suspend();
    linux_tty_suspend();
    fflush(stdout);
    std::signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
    std::signal(SIGTSTP, on_suspend_signal);
    linux_tty_resume();
    host_display_resume();
}

void host_install_signal_handlers() {
    linux_open_wake_pipe();
    struct sigaction action = {};
    action.sa_handler = on_terminating_signal;
    sigemptyset(&action.sa_mask);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        sigaction(signal_number, &action, nullptr);
    }
    std::signal(SIGTSTP, on_suspend_signal);
}

void host_finish_signal() {
    const int signal_number = host_stop_signal();
    if (signal_number == 0) {
        return;
    }
    host_emergency_restore();
    fflush(stdout);
    std::signal(signal_number, SIG_DFL);
    raise(signal_number);
}

void host_emergency_restore() {
    host_display_emergency_end();
    linux_tty_emergency_restore();
}

void host_survive_file_size_limit() { std::signal(SIGXFSZ, SIG_IGN); }

void host_survive_broken_pipe() { std::signal(SIGPIPE, SIG_IGN); }
