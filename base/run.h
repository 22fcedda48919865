// SPDX-License-Identifier: MIT
// What every layer of the program shares: the settings of one run, the
// colour table, and the one way a run ends early.
#ifndef TINTWAVE_BASE_RUN_H
#define TINTWAVE_BASE_RUN_H

#include <stdint.h>

#include "base/stdio_port.h"

#define PROGRAM_NAME "Tintwave"
#define PROGRAM_VERSION "0.94alpha"

const int16_t DEFAULT_FRAME_MS = 100;
const uint16_t MODE_640X400 = 0x100;
const uint16_t MODE_640X480 = 0x101;

// The settings of one run. Overrides are -1 when not given.
struct RunOptions {
    uint16_t video_mode;
    int16_t frame_ms;
    int16_t interactive;
    int16_t once;
    int16_t cycle_override;
    int16_t loop_override;
    int16_t step_mode;
    int16_t reverse;
    int16_t write_file;
    const char* write_name;
    FILE* write_stream;
    int16_t debug;
};

// 257 colours of red, green, blue, each 0..63. Entries 0..255 are the colour
// table; entry 256 is the rotation's scratch slot and never reaches the
// adapter.
struct DacPalette {
    uint8_t entries[257][3];
};

// An 8-bit component from a 6-bit DAC value, as the screen shows it.
inline uint8_t dac_to_8bit(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// Ends the run with status. An output file this run created and has not
// completed is closed and removed first, so no empty or partial copy stays.
[[noreturn]] void exit_run(int status);
// The output file of -w that exit_run must remove, or none (null).
void set_pending_output(const char* name, FILE* stream);
// The name of that file, or null.
const char* pending_output_name();

#endif
