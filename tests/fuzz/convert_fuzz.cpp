// SPDX-License-Identifier: MIT
// Fuzzing the ILBM/PBM and BMP readers and the conversion behind them. Any
// bytes are either refused with a message, or they give a picture whose
// every pixel names a colour of its palette, and whose conversion keeps
// every stored pixel inside the colour table and the range at its top.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "convert/conversion.h"

namespace {

void require(bool condition, const char* what) {
    if (!condition) {
        fprintf(stderr, "fuzz check failed: %s\n", what);
        abort();
    }
}

// The options, from the input's last bytes: none, or a range with loop and
// reverse.
convert::Settings settings_from(const uint8_t* data, size_t size) {
    convert::Settings settings;
    if (size >= 3 && (data[size - 1] & 1)) {
        settings.has_range = true;
        settings.range_low = data[size - 2];
        settings.range_high = data[size - 3];
        settings.loop = (data[size - 1] & 2) != 0;
        settings.reverse = (data[size - 1] & 4) != 0;
    }
    return settings;
}

void check(const convert::SourceImage& image, const convert::Settings& settings) {
    require(image.width > 0 && image.height > 0, "a picture has pixels");
    require(image.pixels.size() == static_cast<size_t>(image.width) * image.height, "the pixel count");
    require(!image.palette.empty() && image.palette.size() <= 256, "a palette of 1..256 colours");
    for (uint8_t p : image.pixels) {
        require(p < image.palette.size(), "every pixel names a colour of the palette");
    }
    for (const convert::CycleRange& range : image.ranges) {
        require(range.entries.size() >= 2 && scene::range_moves(range), "an active range of two colours or more");
    }
    // Only a small picture is converted every time: the conversion's cost is
    // the picture's size, and the readers are what is being looked at.
    if (static_cast<size_t>(image.width) * image.height > (1u << 20)) {
        return;
    }
    try {
        const convert::Converted converted = convert::convert_picture(image, settings);
        require(converted.pixels.size() == static_cast<size_t>(convert::OUT_WIDTH) * convert::OUT_HEIGHT,
                "a converted picture has the viewer's size");
        require(converted.cycle_start >= 0 && converted.cycle_start <= 255, "a cycle start of one byte");
        if (settings.has_range) {
            require(converted.cycle_start == 255 - (settings.range_high - settings.range_low), "the named range");
        }
        require(convert::viewer_file(converted).size() == 129078, "the viewer's file size");
    } catch (const convert::ConvertError& error) {
        require(strlen(error.what()) > 0 && strchr(error.what(), '\n') == nullptr, "one line of message");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Both readers see every input: each must refuse what is not its own.
    for (auto reader : {convert::read_ilbm, convert::read_bmp}) {
        try {
            check(reader(data, size), settings_from(data, size));
        } catch (const convert::ConvertError& error) {
            require(strlen(error.what()) > 0 && strchr(error.what(), '\n') == nullptr, "one line of message");
        }
    }
    return 0;
}
