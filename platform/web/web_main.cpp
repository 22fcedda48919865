// SPDX-License-Identifier: MIT
// Start-up of the browser build: the page starts a fresh instance of the
// module for every run and hands it the command line.
#include <cstdio>

#include "app/app.h"

extern "C" void tw_finished_run(int status);

int main(int argc, char** argv) {
    const int status = run_program(argc, argv);
    fflush(stdout);
    tw_finished_run(status);
    return status;
}
