// SPDX-License-Identifier: MIT
// BREAK.COM: switches to the display mode the way a showing does, then
// raises the break interrupt, as DOS does on Ctrl-C or Ctrl-Break. The
// program must end there, back in the mode it found.
#include "app/app.h"
#include "base/platform.h"

int run_program(int, char**) {
    bios_get_video_mode();
    if (!vbe_set_mode(0x100)) return 2;
    asm volatile("int $0x23" ::: "memory");
    return 3;  // the break handler did not end the program
}
