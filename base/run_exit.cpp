// SPDX-License-Identifier: MIT
#include "base/platform.h"
#include "base/run.h"

namespace {
// Holds one pending output file for exit_run to clean up; set_pending_output replaces it, or with
// null calls off the removal once the file is complete.
const char* pending_name = nullptr;
FILE* pending_stream = nullptr;
}

void set_pending_output(const char* name, FILE* stream) {
    pending_name = name;
    pending_stream = stream;
}

const char* pending_output_name() { return pending_name; }

void exit_run(int status) {
    if (pending_stream) {
        fclose(pending_stream);
        remove(pending_name);
        pending_stream = nullptr;
        pending_name = nullptr;
    }
    platform_exit(status);
}
