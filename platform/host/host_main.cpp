// SPDX-License-Identifier: MIT
// Start-up of the host build.
#include <csignal>

#include "app/app.h"
#include "platform/host/host.h"

int main(int argc, char** argv) {
    // A file-size limit must show as a failed write, not kill the process.
    std::signal(SIGXFSZ, SIG_IGN);
    host_install_signal_handlers();
    host_messages_begin();
    const int status = run_program(argc, argv);
    host_finish_signal();
    host_messages_end(status);
    return status;
}
