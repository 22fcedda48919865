// SPDX-License-Identifier: MIT
// The program driver: the settings of one run, the command line, the
// settings file and the run sequence.
#ifndef TINTWAVE_APP_APP_H
#define TINTWAVE_APP_APP_H

#include <stdint.h>

#include "base/run.h"

// Longest settings file path taken from the program path.
const int SETTINGS_PATH_MAX = 127;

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

#endif
