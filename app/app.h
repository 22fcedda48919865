// The program driver: the settings of one run, the command line, the
// settings file and the run sequence.
#ifndef TINTWAVE_APP_APP_H
#define TINTWAVE_APP_APP_H

#include <stdint.h>

#include "display/stdio_port.h"

#define PROGRAM_NAME "Tintwave"
#define PROGRAM_VERSION "0.94alpha"

const int16_t DEFAULT_FRAME_MS = 100;
const uint16_t MODE_640X400 = 0x100;
const uint16_t MODE_640X480 = 0x101;
// Longest settings file path taken from the program path.
const int SETTINGS_PATH_MAX = 127;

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

struct CycleParams;

// The whole run; the result is the exit status.
int run_program(int argc, char** argv);

void set_default_options(RunOptions* options);
void print_usage();
// Fills options from arguments 1 .. argc - 2 and returns the index of the
// argument naming the picture file (argc when none remains). Illegal input
// ends the run.
int parse_command_line(int argc, char** argv, RunOptions* options);
// The number rule of -c and -C: returns the number, or ends the run with the
// option's message when it is above 255.
int16_t parse_option_number(const char* text, char option_letter);
// May set options->frame_ms from the settings file named after the program.
void read_settings_file(const char* program_path, RunOptions* options);
void print_animation_report(const CycleParams* params, const RunOptions* options);

// Ends the run with status. An output file this run created and has not
// completed is closed and removed first, so no empty or partial copy stays.
[[noreturn]] void exit_run(int status);
// The output file of -w that exit_run must remove, or none (null).
void set_pending_output(const char* name, FILE* stream);
// The name of that file, or null.
const char* pending_output_name();

#endif
