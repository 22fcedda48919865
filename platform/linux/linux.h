// SPDX-License-Identifier: MIT
// What Linux's own files tell each other beneath the host's interface
// (platform/host/host.h, host_system.h), which they implement for Linux:
// the self-pipe that wakes a wait, Ctrl-Z, the terminal's modes and the
// bytes of standard input the waits listen for, and the settings file's
// places. Not for the programs.
#ifndef TINTWAVE_LINUX_LINUX_H
#define TINTWAVE_LINUX_LINUX_H

#include <cstdint>
#include <string>
#include <vector>

// ---- The wake pipe (linux_stop.cpp) ----
// Opens the self-pipe a stop writes to (host_install_signal_handlers).
void linux_open_wake_pipe();
// Async-signal-safe: makes a wait that polls the pipe return at once.
void linux_wake_waits();
// The pipe's end the waits poll, or -1 when there is none; and the reading
// of what it holds once it woke a wait (linux_waits.cpp).
int linux_wake_fd();
void linux_drain_wakes();

// ---- Ctrl-Z (linux_signals.cpp) ----
// Asked for by the signal handler: the terminal put back as it was, the
// program stopped, and the terminal and the display taken up again when it
// is continued. Called by host_system_service, outside the handler.
void linux_suspend_if_asked();

// ---- The terminal and standard input (linux_keys.cpp) ----
// When standard input waits for more of an escape sequence, the moment at
// which a lone Esc is taken as such; 0 otherwise. Called by the waits.
int64_t linux_stdin_escape_deadline();
// The standard input descriptor to wait on, or -1 when it is not read now.
// Called by the waits.
int linux_stdin_wait_fd();
// Async-signal-safe terminal restore of the keyboard side. Called by
// host_emergency_restore.
void linux_tty_emergency_restore();
// Whether the terminal is raw right now (async-signal-safe). Called by the
// signals.
bool linux_tty_raw_active();
// Ctrl-Z: the terminal as it was while the program is stopped, raw again
// when it goes on. Called by the signals.
void linux_tty_suspend();
void linux_tty_resume();

// ---- Settings file (linux_program_path.cpp) ----
// Where the settings file is looked for when there is none beside the
// program, in order: the person's ($XDG_CONFIG_HOME/tintwave/tintwave.ini,
// by default ~/.config/tintwave/tintwave.ini), then the machine's
// (/etc/tintwave.ini). host_system_settings_places lists these for this
// process's environment.
std::vector<std::string> linux_settings_places(const char* config_home, const char* home);

#endif
