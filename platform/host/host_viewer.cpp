// SPDX-License-Identifier: MIT
// The viewer on the host platform, Linux's and Windows': its run (app/)
// between the host's start and end: the signal handlers, the messages of a
// run started from a desktop, and the end by a signal that stopped the
// showing.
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

int host_main(int argc, char** argv) {
    host_survive_file_size_limit();
    host_install_signal_handlers();
    host_messages_begin();
    host_messages_note(PICTURE_REFUSALS, VIEWER_TAKES);
    const int status = run_program(argc, argv);
    host_finish_signal();
    host_messages_end(status);
    return status;
}
