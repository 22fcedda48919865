// SPDX-License-Identifier: MIT
// What the Windows platform's own files tell each other beneath the host's
// interface (platform/host/host.h, host_system.h), which they implement for
// Windows: the text of the command line and of file names as UTF-8, the
// start of a program and its console, the event every wait wakes on, the
// keys, and the opening of files by their UTF-16 names.
#ifndef TINTWAVE_WINDOWS_WINDOWS_HOST_H
#define TINTWAVE_WINDOWS_WINDOWS_HOST_H

#include <cstdint>
#include <cstdio>
#include <string>

// ---- Text (windows_text.cpp) ----
// UTF-16 from UTF-8 and back; invalid sequences become U+FFFD.
std::wstring windows_wide(const char* utf8);
std::string windows_utf8(const wchar_t* wide);

// ---- Start (windows_start.cpp) ----
// The command line as UTF-8 arguments (argv[argc] is null), the console
// set up for UTF-8 text and millisecond sleeps asked for. Called first by
// the entry point (windows_main.cpp).
char** windows_start(int argc, wchar_t** wide_argv);
// Whether the standard handle `which` (STD_INPUT_HANDLE, STD_OUTPUT_HANDLE
// or STD_ERROR_HANDLE) is a console.
bool windows_std_is_console(uint32_t which);
// Whether the console is one the system made for this program alone (it was
// started from Explorer, "Open with" or the Start menu, not from a prompt):
// windows_start hides it, and what the run wrote on it comes up in a
// message box at the end instead (windows_messages.cpp).
bool windows_own_console();
// Whether a windowed program's text is kept in memory, as it was started
// with nowhere to show it (no handles, no parent console); and that text,
// all of it, once the program has written its last (stdout and stderr are
// closed then).
bool windows_keeps_text();
std::string windows_kept_text();
// The console's output code page as it was before the run. Called at the
// end of the process and by the signals before the system ends it.
void windows_restore_console();
// The status a run that Ctrl-C or Ctrl-Break stopped ends with, as the
// system's own handling would end it.
constexpr int WINDOWS_CTRL_C_STATUS = static_cast<int>(0xC000013AU);

// ---- Window (windows_window.cpp) ----
// Whether the GDI window is being opened, is up or is being taken down. A
// console event then leaves the end of the process to the main thread
// (windows_signals.cpp): ended from the event's own thread while the main
// thread is inside the window system, a process can hang on its way out.
bool windows_window_in_use();

// ---- Waking (windows_stop.cpp) ----
// The event that ends any wait of the program at once: a stop, a key from
// the console or standard input, the console's close.
void* windows_wake_event();
void windows_wake();

// ---- Keys (windows_keys.cpp) ----
// Starts the reader of standard input (console keys or bytes), once.
void windows_start_input();
// A virtual key of the window or the console that is not a character, as a
// PC scan code (0 for none): cursor, function and editing keys, Shift-Tab.
uint8_t windows_scan_code(unsigned virtual_key, bool shift);

// ---- Files (windows_files.cpp) ----
// Opens the file of UTF-16 name to read, as the programs open every file
// they read: a disk file only, refused when it is a directory (not_regular
// set), a device or a pipe (not_regular set too). The handle, or null with
// *error the system's error for a file that did not open.
void* windows_open_regular(const std::wstring& name, bool* not_regular, unsigned long* error);
// A C stream over the file handle, opened with the C library's flags and
// stdio's mode; null when it cannot be made, the handle then closed.
FILE* windows_stream(void* handle, int flags, const char* mode);

#endif
