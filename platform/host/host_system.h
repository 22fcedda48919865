// SPDX-License-Identifier: MIT
// What the host's shared files ask of each system, and nothing else: the
// few calls in which Linux (platform/linux/) and Windows
// (platform/windows/) truly differ beneath the rules this folder holds
// once. Each system implements every one of them, in the file of that job
// (linux_clock.cpp and windows_clock.cpp, and so on). Not for the
// programs, which see host.h.
#ifndef TINTWAVE_HOST_HOST_SYSTEM_H
#define TINTWAVE_HOST_HOST_SYSTEM_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/screen/presenter.h"

// ---- Clock (the system's clock) ----
// Monotonic nanoseconds since the program started. Called by host_now_ns.
int64_t host_system_now_ns();

// ---- Waiting (the system's waits) ----
// What the system serves each time the waits go round, before the display:
// Linux's Ctrl-Z. Called by host_service.
void host_system_service();
// Sleeps from now_ns until wake_ns (host_now_ns terms) or until something
// comes that the waits must look at: a stop, the presenter's events or its
// next chance to write, and with wake_on_key standard input. last_stretch
// says that wake_ns is an exact deadline less than a millisecond away:
// Windows then gives the processor away once instead of sleeping, as its
// timers fire up to a millisecond late. Called by host_sleep_until, which
// looks again at everything after every return.
void host_system_wait(int64_t now_ns, int64_t wake_ns, bool wake_on_key, bool last_stretch);

// ---- Keys (shared: host_keys.cpp, for the systems' standard input) ----
// Whether keys come from standard input right now (host_set_stdin_keys):
// each system reads it only then.
bool host_stdin_keys_wanted();

// ---- Presenters (the system's presenters) ----
// The system's window presenter: in a window of its own, or over the whole
// screen (SDL2 on Linux, GDI on Windows). Called by host_choose_presenter.
std::unique_ptr<Presenter> host_system_window_presenter(bool fullscreen);
// The system's terminal presenter, or null where it has none (Windows).
// Called by host_choose_presenter.
std::unique_ptr<Presenter> host_system_terminal_presenter();

// ---- Program path (the system's program path) ----
// The program's own path, or argument0 when the system cannot say. Called
// by the seam's platform_program_path unless a tool supplied one.
const char* host_system_program_path(const char* argument0);
// Where the settings file is looked for when there is none beside the
// program, in order (%APPDATA%\Tintwave\tintwave.ini on Windows). Called by the seam's
// platform_settings_place.
const std::vector<std::string>& host_system_settings_places();

#endif
