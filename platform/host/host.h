// SPDX-License-Identifier: MIT
// Internals of the host platform: the emulated adapter, its presenters, the
// clock, the keyboard and the end of the process. None of this is seen above
// the platform seam.
#ifndef TINTWAVE_HOST_HOST_H
#define TINTWAVE_HOST_HOST_H

#include <cstdint>

#include "platform/adapter/adapter.h"

// ---- Clock ----
// Monotonic nanoseconds since the program started.
int64_t host_now_ns();
// The moment timer tick number tick begins, in host_now_ns terms.
int64_t host_tick_start_ns(int64_t tick);

// ---- Waiting ----
// Sleeps until deadline (host_now_ns terms) while the screen and the input
// are served. Returns early when a stop was requested or, with wake_on_key,
// when a key is waiting.
void host_sleep_until(int64_t deadline_ns, bool wake_on_key);
// Serves the screen and the input once without sleeping.
void host_service();

// ---- Ending the showing ----
// A window closed (signal 0) or a terminating signal arrived during the
// showing: every wait ends at once and every key read reports a key that is
// not "s", so the showing ends through the normal mode restore.
void host_request_stop(int signal_number);
bool host_stop_requested();
// The signal that stopped the showing, or 0.
int host_stop_signal();
// Installs the signal handlers and the self-pipe the waits listen on.
void host_install_signal_handlers();
// Dies by the pending stop signal, if there is one, after putting the
// terminal back. Called once the showing has been taken down.
void host_finish_signal();
// Async-signal-safe: puts the terminal back as it was (called from the
// signal handlers and before any exit after the mode switch).
void host_emergency_restore();

// ---- Messages (TINTWAVE_MESSAGES=dialog) ----
// With the variable set, standard output keeps its last line from here on.
void host_messages_begin();
// With the variable set and a nonzero status, shows that line in a message
// box and waits for it to be closed.
void host_messages_end(int status);

// ---- Keys ----
void host_push_key(uint8_t code);
// A cursor or function key: 0, then its PC scan code.
void host_push_extended_key(uint8_t scan_code);
bool host_key_waiting();
// Whether keys come from standard input right now (the text phase, or a
// presenter that takes its keys there).
void host_set_stdin_keys(bool enabled);
// Reads what standard input holds without blocking and decodes it to keys.
void host_pump_stdin();
// When standard input waits for more of an escape sequence, the moment at
// which a lone Esc is taken as such; 0 otherwise.
int64_t host_stdin_escape_deadline();
// The standard input descriptor to wait on, or -1 when it is not read now.
int host_stdin_wait_fd();
// Raw, echo-free input on a terminal standard input; nested calls count.
void host_tty_raw_begin();
void host_tty_raw_end();
bool host_stdin_is_tty();

// Async-signal-safe terminal restore of the keyboard side.
void host_tty_emergency_restore();
// Whether the terminal is raw right now (async-signal-safe).
bool host_tty_raw_active();
// Ctrl-Z: the terminal as it was while the program is stopped, raw again
// when it goes on.
void host_tty_suspend();
void host_tty_resume();

// ---- The emulated adapter, as the waits see it ----
// Whether a VBE mode is set (the showing).
bool host_adapter_showing();
// Presents the screen if it changed and a refresh has passed; handles the
// presenter's events.
void host_adapter_service();
// When a changed screen is next due to be presented; 0 when nothing waits.
int64_t host_adapter_next_present_ns();
// The presenter's event descriptor (-1 when it must be polled) and whether
// a presenter is active at all.
int host_adapter_event_fd();
bool host_adapter_polled();
// Async-signal-safe: the presenter's last-resort terminal restore.
void host_adapter_emergency_end();
// Ctrl-Z: a presenter that draws in the terminal leaves it while the
// program is stopped and draws the whole screen again when it goes on.
void host_adapter_suspend();
void host_adapter_resume();

// ---- The emulated adapter, as the presenters see it ----
using HostScreen = AdapterScreen;
// The adapter's screen now (valid while a VBE mode is set).
const HostScreen& host_screen();
// Asks for the screen to be presented again at the next chance (an exposed
// or resized window).
void host_screen_damaged();

// ---- Virtual clock (platform/host/host_virtual_clock.cpp) ----
// For tools that run a showing to record it: from host_use_virtual_clock on,
// host_now_ns reads a clock that starts at 0 and moves only when a wait
// jumps it to its deadline, so a showing runs at once with the schedule of
// a real one.
void host_use_virtual_clock();
bool host_virtual_clock_active();
int64_t host_virtual_now_ns();
// host_sleep_until under the virtual clock: the screen and input are served
// once, and the clock jumps to the deadline unless a stop was requested.
void host_virtual_sleep_until(int64_t deadline_ns);

// ---- Program path (platform/host/host_system.cpp) ----
// For a tool that runs the viewer's own run: the program path the run sees
// (and so the settings file it reads) instead of the tool's own.
void host_use_program_path(const char* path);

// ---- Observation ----
// Benchmarks and the export tool: when set, called with the host_now_ns
// time of every colour-table upload, right after the adapter has taken the
// table.
extern void (*host_upload_observer)(int64_t now_ns);

#endif
