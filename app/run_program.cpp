// SPDX-License-Identifier: MIT
// The run sequence: one straight line from the command line to the end of
// the showing or of the writing run.
#include "animation/animation.h"
#include "app/app.h"
#include "base/platform.h"
#include "display/display.h"
#include "picture/picture.h"

namespace {

RunOptions options;
CycleParams params;
DacPalette palette;

// -w: the copy, its outcome line, and status 1 either way.
int write_run(FILE* picture, int32_t file_size) {
    FILE* output = options.write_stream;
    int16_t written = write_parameter_file(picture, output, params.cycle_start,
                                           params.loop_mode, options.reverse, file_size);
    // The copy is complete only once it is flushed and closed.
    set_pending_output(nullptr, nullptr);
    if (fflush(output) != 0) {
        written = 0;
    }
    if (fclose(output) != 0) {
        written = 0;
    }
    if (written) {
        printf("Wrote file: %s\n", options.write_name);
    } else {
        remove(options.write_name);
        printf("Write failed: %s, disk full?\n", options.write_name);
    }
    fclose(picture);
    return 1;
}

}  // namespace

void print_animation_report(const CycleParams* cycle, const RunOptions* run) {
    if (cycle->cycle_start != 0) {
        printf("Number of colors in animation: %d\n", 256 - cycle->cycle_start);
        if (cycle->loop_mode != 0) {
            printf("Loop animation: %d\n", cycle->loop_mode);
        }
    } else {
        printf("This image does not contain animation\n");
    }
    if (run->cycle_override != -1 || run->loop_override != -1) {
        printf("Using command line overrides\n");
    }
    if (run->step_mode) {
        printf("Animation will step each time the key 's' is pressed\n");
    } else {
        printf("Animation speed: %d msec/frame\n", run->frame_ms);
    }
    printf("Press <key> to continue, <key> again after viewing\n");
    fflush(stdout);
    // An extended key comes as two codes; both are taken here, so its second
    // code cannot end the showing the moment it starts.
    if (read_key() == 0) {
        read_key();
    }
}

int run_program(int argc, char** argv) {
    if (argc <= 1) {
        print_usage();
        return 0;
    }
    set_default_options(&options);
    read_settings_file(platform_program_path(argv[0]), &options);
    const int name_index = parse_command_line(argc, argv, &options);

    int32_t file_size = 0;
    FILE* picture = load_picture(argv[name_index], &options, &params, &palette, &file_size);
    if (options.reverse) {
        rotate_palette(&palette, params.cycle_start, 1);
    }
    if (options.write_file) {
        return write_run(picture, file_size);
    }

    const uint8_t saved_video_mode = static_cast<uint8_t>(bios_get_video_mode());
    if (!detect_vesa(options.debug)) {
        printf("No VESA support found!\n");
        exit_run(1);
    }
    if (options.interactive) {
        print_animation_report(&params, &options);
    }
    set_display_mode(options.video_mode);
    upload_palette(&palette);
    draw_picture(picture);
    run_animation(&options, &params, &palette);
    restore_video_mode(saved_video_mode);
    return 0;
}
