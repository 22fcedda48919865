// SPDX-License-Identifier: MIT
// The options of a run before the settings file and the command line: apart
// from the command line's parsing, so that a reader of the viewer's
// pictures takes the defaults without it.
#include "app/app.h"
#include "base/run.h"

void set_default_options(RunOptions* options) {
    options->video_mode = MODE_640X400;
    options->frame_ms = DEFAULT_FRAME_MS;
    options->interactive = 0;
    options->once = 0;
    options->cycle_override = -1;
    options->loop_override = -1;
    options->step_mode = 0;
    options->reverse = 0;
    options->write_file = 0;
    options->write_name = nullptr;
    options->write_stream = nullptr;
    options->debug = 0;
}
