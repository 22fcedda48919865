// SPDX-License-Identifier: MIT
// Start-up of tintwave.exe: the UTF-16 command line as UTF-8 arguments.
#include "app/app.h"
#include "platform/host/host.h"
#include "platform/windows/windows_host.h"

int wmain(int argc, wchar_t** wide_argv) {
    char** argv = windows_start(argc, wide_argv);
    host_install_signal_handlers();
    host_messages_begin();
    const int status = run_program(argc, argv);
    host_finish_signal();
    host_messages_end(status);
    return status;
}
