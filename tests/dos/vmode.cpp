// SPDX-License-Identifier: MIT
// VMODE.COM: ends with the current BIOS video mode as its exit status, so a
// batch file can tell which mode a program left behind.
#include "app/app.h"
#include "base/platform.h"

int run_program(int, char**) { return bios_get_video_mode(); }
