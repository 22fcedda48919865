// SPDX-License-Identifier: MIT
// Renders a picture file as PNG, the way the screen shows it: every pixel
// twice as wide, colours through the 6-bit colour table. Several frames of
// the animation can stand side by side.
//
//   picture_to_png INPUT.bmp OUTPUT.png [frames [steps_between [half]]]
//
// Frame k shows the colour table after k * steps_between forward steps.
// With half, each frame is shown at half size (320 x 200).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "animation/animation.h"
#include "display/display.h"
#include "samples/picture_bytes.h"
#include "formats/png_writer.h"

namespace {
using picture_bytes::HEIGHT;
using picture_bytes::PIXELS;
using picture_bytes::WIDTH;
constexpr int GAP = 6;

uint8_t widen(uint8_t component) { return static_cast<uint8_t>(component << 2 | component >> 4); }

uint32_t key(const scene::Rgb& c) { return static_cast<uint32_t>(c.r << 16 | c.g << 8 | c.b); }
int brightness(const scene::Rgb& c) { return c.r + c.g + c.b; }

int fail(const char* message, const char* name) {
    std::fprintf(stderr, "picture_to_png: %s %s\n", message, name);
    return 1;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 6) {
        std::fprintf(stderr, "usage: picture_to_png INPUT.bmp OUTPUT.png [frames [steps_between [half]]]\n");
        return 2;
    }
    const int frames = argc > 3 ? std::atoi(argv[3]) : 1;
    const int steps = argc > 4 ? std::atoi(argv[4]) : 1;
    const bool half = argc > 5 && std::strcmp(argv[5], "half") == 0;
    if (frames < 1 || frames > 16 || steps < 0) {
        std::fprintf(stderr, "picture_to_png: frames must be 1..16, steps_between 0 or more\n");
        return 2;
    }

    std::vector<uint8_t> file;
    if (!picture_bytes::read(argv[1], file)) return fail("cannot open", argv[1]);
    if (file.size() < picture_bytes::MINIMUM) return fail("too short:", argv[1]);

    // The colour table as the program loads it.
    DacPalette palette{};
    for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) palette.entries[i][c] = static_cast<uint8_t>(file[54 + 4 * i + 2 - c] >> 2);
    }
    const int16_t cycle_start = file[50];

    const int frame_width = half ? WIDTH : 2 * WIDTH;
    const int frame_height = half ? HEIGHT / 2 : HEIGHT;
    const int width = frames * frame_width + (frames - 1) * GAP;
    std::vector<scene::Rgb> colours;
    std::map<uint32_t, uint8_t> known;
    std::vector<uint8_t> image(static_cast<size_t>(width) * frame_height, 0);
    auto index_of = [&](const scene::Rgb& rgb) {
        // Rotation only reorders the table, so all frames together use at
        // most its 256 colours.
        auto found = known.find(key(rgb));
        if (found != known.end()) return found->second;
        colours.push_back(rgb);
        return known[key(rgb)] = static_cast<uint8_t>(colours.size() - 1);
    };
    for (int frame = 0; frame < frames; ++frame) {
        for (int row = 0; row < frame_height; ++row) {
            const int y = half ? 2 * row : row;
            for (int column = 0; column < frame_width; ++column) {
                const int x = half ? column : column / 2;
                const uint8_t* entry = palette.entries[file[PIXELS + static_cast<size_t>(HEIGHT - 1 - y) * WIDTH + x]];
                image[static_cast<size_t>(row) * width + frame * (frame_width + GAP) + column] =
                    index_of({widen(entry[0]), widen(entry[1]), widen(entry[2])});
            }
        }
        for (int step = 0; step < steps; ++step) rotate_palette(&palette, cycle_start, 0);
    }
    // The gaps between frames take the darkest colour of the picture.
    uint8_t darkest = 0;
    for (size_t i = 0; i < colours.size(); ++i) {
        if (brightness(colours[i]) < brightness(colours[darkest])) {
            darkest = static_cast<uint8_t>(i);
        }
    }
    for (int frame = 1; frame < frames; ++frame) {
        for (int row = 0; row < frame_height; ++row) {
            for (int g = 0; g < GAP; ++g) image[static_cast<size_t>(row) * width + frame * (frame_width + GAP) - GAP + g] = darkest;
        }
    }

    const auto bytes = png::encode(width, frame_height, colours, image);
    if (bytes.empty()) return fail("cannot encode", argv[2]);
    FILE* out = std::fopen(argv[2], "wb");
    if (!out) return fail("cannot create", argv[2]);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !written) return fail("cannot write", argv[2]);
    return 0;
}
