// SPDX-License-Identifier: MIT
// The viewer's own picture, read as the viewer reads and shows it: the
// viewer's loader checks the file and takes its parameters and colour
// table, the viewer's pacing rule gives the steps a second, and the one
// range moves as the viewer's animation loop moves it.
#include <cstdio>

#include "app/app.h"
#include "base/platform.h"
#include "base/run.h"
#include "opening/opening.h"
#include "opening/viewer_settings.h"
#include "picture/picture.h"

namespace opening {

bool read_viewer_picture(const uint8_t* data, size_t size, const char* program_path, scene::Scene* out) {
    // The loader reads a stream; the bytes in memory are one. Its checks
    // decide, so whatever the viewer shows is read here, and nothing else.
    FILE* stream = size > 0 ? fmemopen(const_cast<uint8_t*>(data), size, "rb") : nullptr;
    if (!stream) {
        return false;
    }
    RunOptions options;
    set_default_options(&options);
    CycleParams params = {0, 0};
    DacPalette palette = {};
    if (read_picture_header(stream, static_cast<long>(size), &options, &params, &palette) != PICTURE_OK) {
        std::fclose(stream);
        return false;
    }
    // The stream stands at the first pixel; rows are stored bottom up, as
    // the viewer draws them.
    scene::Scene result;
    result.width = IMAGE_WIDTH;
    result.height = IMAGE_HEIGHT;
    result.pixels.resize(static_cast<size_t>(IMAGE_WIDTH) * IMAGE_HEIGHT);
    for (int row = 0; row < IMAGE_HEIGHT; ++row) {
        uint8_t* line = result.pixels.data() + static_cast<size_t>(IMAGE_HEIGHT - 1 - row) * IMAGE_WIDTH;
        const size_t got = std::fread(line, 1, IMAGE_WIDTH, stream);
        // A byte that cannot be read shows as 255, as the viewer draws it
        // (the loader's size check leaves none such).
        for (size_t x = got; x < static_cast<size_t>(IMAGE_WIDTH); ++x) line[x] = 255;
    }
    std::fclose(stream);
    for (int i = 0; i < 256; ++i) {
        result.palette[i] = {dac_to_8bit(palette.entries[i][0]), dac_to_8bit(palette.entries[i][1]),
                             dac_to_8bit(palette.entries[i][2])};
    }
    result.colours = 256;

    // Entries cycle_start..255 move one place a frame; 0 is a still picture,
    // and 255 or more leaves fewer than two entries.
    const int cycle_start = params.cycle_start;
    if (cycle_start > 0 && cycle_start < 255) {
        if (program_path) {
            read_viewer_settings(program_path, &options);
        }
        scene::Range range = scene::contiguous_range(cycle_start, 255);
        range.origin = VIEWER_PICTURE_ORIGIN;
        range.rate = viewer_rate(options.frame_ms);
        // The viewer's rotation direction 0 moves every colour one index
        // down: the scene's reverse. Reversed by the viewer's own option,
        // it would move up.
        range.reverse = options.reverse == 0;
        if (params.loop_mode > 0) {
            // Back and forth: 255 - cycle_start steps down, as many up.
            range.motion = scene::Motion::swing;
            range.swing_half = 255 - cycle_start;
        }
        result.ranges.push_back(range);
    }
    *out = std::move(result);
    return true;
}

}  // namespace opening
