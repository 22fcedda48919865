// SPDX-License-Identifier: MIT
// Fuzzing the scene readers (read_scene, and the JSON and IFF readers on
// their own) and the stepping behind them. Any bytes are either refused with
// one line, or they give a scene whose pixels and ranges lie in its palette;
// that scene is then stepped at times taken from the input's last bytes,
// with and without blend, without a memory or arithmetic fault.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/platform.h"
#include "cli/options.h"
#include "cli/scene_info.h"
#include "formats/scene_reader.h"
#include "opening/opening.h"

namespace {

void require(bool condition, const char* what) {
    if (!condition) {
        fprintf(stderr, "fuzz check failed: %s\n", what);
        abort();
    }
}

void one_line(const formats::FormatError& error) {
    require(strlen(error.what()) > 0 && strchr(error.what(), '\n') == nullptr, "one line of message");
}

uint64_t bytes_at(const uint8_t* data, size_t size, size_t from_end, int count) {
    uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
        const size_t back = from_end + static_cast<size_t>(i);
        value = value << 8 | (back < size ? data[size - 1 - back] : 0);
    }
    return value;
}

void check(const scene::Scene& s, const uint8_t* data, size_t size) {
    require(s.width > 0 && s.height > 0, "a scene has pixels");
    require(s.pixels.size() == static_cast<size_t>(s.width) * static_cast<size_t>(s.height), "the pixel count");
    require(s.colours >= 1 && s.colours <= 256, "1..256 colours");
    for (uint8_t p : s.pixels) {
        require(p < s.colours, "every pixel names a colour of the palette");
    }
    for (const scene::Range& range : s.ranges) {
        require(range.rate.den > 0 && range.rate.num >= 0, "a rate of 0 or more");
        for (uint8_t entry : range.entries) {
            require(entry < s.colours, "every range lies in the palette");
        }
    }
    int x = 0;
    int y = 0;
    scene::pixel_shape(s, &x, &y);
    require(x > 0 && y > 0, "a pixel shape");
    require(!cli::describe_scene(s).empty(), "a description");

    // Times from the input, within what a showing can reach (nanoseconds
    // that fit 63 bits): small and large numerators over small and large
    // denominators.
    const scene::Fraction times[] = {
        scene::make_fraction(0, 1),
        scene::make_fraction(static_cast<int64_t>(bytes_at(data, size, 0, 2)),
                             static_cast<int64_t>(bytes_at(data, size, 2, 2)) + 1),
        scene::make_fraction(static_cast<int64_t>(bytes_at(data, size, 4, 4)), 1),
        scene::make_fraction(static_cast<int64_t>(bytes_at(data, size, 8, 5)), 1000000000),
        scene::seconds_from_ns(static_cast<int64_t>(bytes_at(data, size, 13, 8) & 0x7FFFFFFFFFFFFFFFull)),
    };
    scene::Palette palette;
    for (const scene::Fraction& t : times) {
        scene::palette_at(s, t, false, &palette);
        scene::palette_at(s, t, true, &palette);
        for (const scene::Range& range : s.ranges) {
            const scene::Position position = scene::position_at(range, t);
            require(position.towards.num >= 0 && position.towards.num < position.towards.den,
                    "the way towards the next shift is below 1");
            require(scene::steps_at(range, t) >= 0, "steps taken are not negative");
        }
        scene::Fraction next;
        if (scene::next_step_after(s, t, &next)) {
            require(t < next, "the next step comes after t");
        }
    }
    scene::Fraction period;
    if (scene::scene_period(s, &period)) {
        for (const scene::Range& range : s.ranges) {
            if (scene::range_moves(range)) {
                require(period.num > 0, "a moving scene has a period");
            }
        }
    }
}

}  // namespace

// ---- The platform, as far as the viewer's loader and settings file need
// it (files are the host's own, the rest is idle_platform.cpp); nothing
// here may end the process ----
int16_t vbe_set_mode(uint16_t) { return 0; }
void vbe_set_window(uint16_t) {}
void vram_write(uint16_t, uint8_t) {}
void platform_exit(int) {
    require(false, "reading a scene never ends the process");
    abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    opening::SceneOptions options;
    // A --range from the input's last byte, for the pictures without ranges.
    if (size > 0 && (data[size - 1] & 1)) {
        scene::Range range = scene::contiguous_range(data[size - 1] >> 4, (data[size - 1] >> 4) + 3);
        range.rate = scene::make_fraction(10, 1);
        range.origin = "--range";
        options.extra_ranges.push_back(range);
    }
    try {
        check(opening::read_scene(data, size, options), data, size);
    } catch (const formats::FormatError& error) {
        one_line(error);
    }
    // The JSON reader sees every input, whatever it looks like; the IFF
    // reader's ranges are checked the same way.
    try {
        check(formats::read_json_scene(data, size), data, size);
    } catch (const formats::FormatError& error) {
        one_line(error);
    }
    try {
        check(formats::scene_from_image(formats::read_ilbm(data, size)), data, size);
    } catch (const formats::FormatError& error) {
        one_line(error);
    }
    return 0;
}
