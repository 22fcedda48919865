// SPDX-License-Identifier: MIT
// The entry point of every program on Windows: wmain takes the UTF-16
// command line, and the program's body (host_main) gets it as UTF-8
// arguments once the console and the clock are set up.
#include "platform/host/host.h"
#include "platform/windows/windows_host.h"

int wmain(int argc, wchar_t** wide_argv) { return host_main(argc, windows_start(argc, wide_argv)); }
