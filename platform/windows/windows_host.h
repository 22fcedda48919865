// SPDX-License-Identifier: MIT
// The Windows platform: what its files share beyond the host interface
// (platform/host/host.h), which they implement for Windows: the text of the
// command line and of file names as UTF-8, the event every wait wakes on, the
// console, and the start of either program.
#ifndef TINTWAVE_WINDOWS_WINDOWS_HOST_H
#define TINTWAVE_WINDOWS_WINDOWS_HOST_H

#include <cstdint>
#include <string>

// ---- Text ----
// UTF-16 from UTF-8 and back; invalid sequences become U+FFFD.
std::wstring windows_wide(const char* utf8);
std::string windows_utf8(const wchar_t* wide);

// ---- Start and end of a program ----
// The command line as UTF-8 arguments (argv[argc] is null), the console
// set up for UTF-8 text, the clock started and the console's Ctrl-C, close
// and log-off handled. Called first by the entry point (windows_main.cpp).
char** windows_start(int argc, wchar_t** wide_argv);
// The status a run that Ctrl-C or Ctrl-Break stopped ends with, as the
// system's own handling would end it.
constexpr int WINDOWS_CTRL_C_STATUS = static_cast<int>(0xC000013AU);

// ---- Waking ----
// The event that ends any wait of the program at once: a stop, a key from
// the console or standard input, the console's close.
void* windows_wake_event();
void windows_wake();

// ---- Keys ----
// Starts the reader of standard input (console keys or bytes), once.
void windows_start_input();
// A virtual key of the window or the console that is not a character, as a
// PC scan code (0 for none): cursor, function and editing keys, Shift-Tab.
uint8_t windows_scan_code(unsigned virtual_key, bool shift);

// ---- Console ----
// The console's close or the session's end has come: the showing is ended
// (the window goes), then the handler that waits for it lets the process go.
void windows_showing_taken_down();

#endif
