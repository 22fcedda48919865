// SPDX-License-Identifier: MIT
// What the Linux host's own files tell each other about stopping and
// waking, beneath host.h: not for the programs, and not part of the seam
// that other platforms implement.
#ifndef TINTWAVE_HOST_HOST_INTERNAL_H
#define TINTWAVE_HOST_HOST_INTERNAL_H

#include <cstdint>

// ---- The wake pipe (host_stop.cpp) ----
// Opens the self-pipe a stop writes to (host_install_signal_handlers).
void host_open_wake_pipe();
// Async-signal-safe: makes a wait that polls the pipe return at once.
void host_wake_waits();
// The pipe's end the waits poll, or -1 when there is none; and the reading
// of what it holds once it woke a wait (host_waits.cpp).
int host_wake_fd();
void host_drain_wakes();

// ---- The virtual clock (host_virtual_clock.cpp) ----
// Moves the virtual clock on to deadline_ns, never back (a wait under it).
void host_virtual_clock_advance(int64_t deadline_ns);

// ---- Ctrl-Z (host_signals.cpp) ----
// Asked for by the signal handler: the terminal put back as it was, the
// program stopped, and the terminal and the display taken up again when it
// is continued. Called by host_service, outside the handler.
void host_suspend_if_asked();

#endif
