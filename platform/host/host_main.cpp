// SPDX-License-Identifier: MIT
// Start-up of the host build.
#include <csignal>

#include "app/app.h"
#include "platform/host/host.h"

namespace {

// The loader's lines for a file that is not the viewer's kind of picture.
// Started from a desktop, the box under such a line says what the viewer
// takes and what shows any other BMP.
const char* const PICTURE_REFUSALS[] = {"File too short", "File too long", "Invalid input file", nullptr};
const char VIEWER_TAKES[] =
    "Tintwave shows one kind of BMP picture: 320 x 400 pixels,\n"
    "256 colours, with its colour cycling in bytes 50 and 51.\n"
    "tintwave-convert makes one from another picture;\n"
    "tintwave-play shows any BMP as it is.";

}  // namespace

int main(int argc, char** argv) {
    // A file-size limit must show as a failed write, not kill the process.
    std::signal(SIGXFSZ, SIG_IGN);
    host_install_signal_handlers();
    host_messages_begin();
    host_messages_note(PICTURE_REFUSALS, VIEWER_TAKES);
    const int status = run_program(argc, argv);
    host_finish_signal();
    host_messages_end(status);
    return status;
}
