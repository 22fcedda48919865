// SPDX-License-Identifier: MIT
// The usage text and the options of the command line.
#include "app/app.h"
#include "base/int16.h"
#include "base/platform.h"

// Prints the usage text and turns the command line into RunOptions. parse_command_line walks the
// arguments left to right and applies each option at once, so order matters: later ones override
// or build on earlier ones. Bad input goes through exit_run, which also removes an output file
// already created for -w.
void print_usage() {
    printf("Usage:   %s [options] file\n", PROGRAM_NAME);
    printf("Options:\n");
    printf("\t -b: display in 640x480 mode i.s.o. default 640x400\n");
    printf("\t -c number: force animation cycle length\n");
    printf("\t -f: 5 times faster animation\n");
    printf("\t -i: interactive: displays animation parameters\n");
    printf("\t -k: step though animation per key press, <s> to step\n");
    printf("\t -l: force looping animation\n");
    printf("\t -n: force non-looping animation\n");
    printf("\t -r: reverse animation; backwards play\n");
    printf("\t -s: 5 times slower animation\n");
    printf("\t -w file: write file with parameters from -c, -l, -n and -r options\n");
    printf("\t -1: display animation just once and quit\n");
    printf("\n");
    printf("Version: %s\n", PROGRAM_VERSION);
}

int16_t parse_option_number(const char* text, char option_letter) {
    int16_t number = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
        // Builds the number digit by digit: "32" gives 3, then 3 * 10 + 2 = 32.
        number = wrap16(static_cast<int32_t>(number) * 10 + (*c - 48));
    }
    if (number > 255) {
        printf("Illegal parameter for option -%c\n", option_letter);
        exit_run(1);
    }
    return number;
}

namespace {

[[noreturn]] void illegal_option(const char* argument) {
    printf("Illegal option: %s\n", argument);
    exit_run(1);
}

// -w: the output file is created here, exclusively, so an existing file of
// that name (whatever it is) is never opened for writing.
void create_output_file(const char* name, RunOptions* options) {
    int16_t taken = 0;
    FILE* stream = create_new_file(name, &taken);
    if (!stream) {
        if (taken) {
            printf("File already exists: %s\n", text_or_null(name));
        } else {
            printf("Cannot open file: %s\n", text_or_null(name));
        }
        exit_run(1);
    }
    // A later -w replaces an earlier one: the earlier file, still empty, goes.
    if (options->write_stream) {
        fclose(options->write_stream);
        remove(options->write_name);
    }
    options->write_file = 1;
    // The name is kept as a pointer into argv, not copied, so argv must outlive options.
    options->write_name = name;
    options->write_stream = stream;
    // Until here the earlier file stays the pending one, so a second -w that fails still has it
    // removed by exit_run.
    set_pending_output(name, stream);
}

}  // namespace

int parse_command_line(int argc, char** argv, RunOptions* options) {
    int i = 1;
    // The last argument is left out: it is the picture name unless an option takes it as its
    // parameter.
    while (i < argc - 1) {
        const char* argument = argv[i];
        if (argument[0] != '-') {
            illegal_option(argument);
        }
        const char letter = argument[1];
        // -C counts as taking a parameter only once -d has been seen.
        const bool takes_parameter =
            letter == 'c' || letter == 'w' || (letter == 'C' && options->debug);
        const char* parameter = nullptr;
        if (takes_parameter) {
            if (argument[2] != '\0') {
                parameter = argument + 2;
            } else {
                // The loop test keeps this index within argv. Taking the last argument makes i end
                // at argc, as no file name remains.
                ++i;
                parameter = argv[i];
            }
        }
        switch (letter) {
            case '1': options->once = 1; break;
            case 'C':
                if (options->debug) {
                    options->loop_override = parse_option_number(parameter, 'C') & 0xFF;
                }
                break;
            case 'b': options->video_mode = MODE_640X480; break;
            case 'c':
                // Turns a length into the first cycling index: 32 gives 256 - 32 = 224, so entries
                // 224..255 cycle.
                options->cycle_override = wrap16(256 - (parse_option_number(parameter, 'c') & 0xFF));
                break;
            case 'd': options->debug = 1; break;
            // Scales the time set so far, the settings file's included: 100 becomes 20, and a
            // second -f makes it 4.
            case 'f': options->frame_ms = wrap16(options->frame_ms / 5); break;
            case 'i': options->interactive = 1; break;
            case 'k': options->step_mode = 1; break;
            case 'l': options->loop_override = 1; break;
            case 'n': options->loop_override = 0; break;
            case 'r': options->reverse = 1; break;
            case 's': options->frame_ms = mul16(options->frame_ms, 5); break;
            case 'w': create_output_file(parameter, options); break;
            default: illegal_option(argument);
        }
        ++i;
    }
    return i;
}
