// SPDX-License-Identifier: MIT
// Draws the desktop icon from a sample picture: a square from the middle of
// the picture as the screen shows it (4:3, so 240 of its 320 columns),
// each icon pixel the mean of the screen area it covers, in the nearest
// colour of the picture's own table.
//
//   make_icon INPUT.bmp OUTPUT.png SIZE
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <vector>

#include "samples/picture_bytes.h"
#include "formats/png_writer.h"

namespace {
using picture_bytes::HEIGHT;
using picture_bytes::PIXELS;
using picture_bytes::WIDTH;
// A 4:3 screen of 320 x 400 pixels: its middle square is 3/4 of the width.
constexpr int SQUARE_WIDTH = WIDTH * 3 / 4;
constexpr int SQUARE_LEFT = (WIDTH - SQUARE_WIDTH) / 2;

int fail(const char* message, const char* name) {
    std::fprintf(stderr, "make_icon: %s %s\n", message, name);
    return 1;
}

uint32_t key(const scene::Rgb& c) { return static_cast<uint32_t>(c.r << 16 | c.g << 8 | c.b); }

long square(int d) { return long{d} * d; }
}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_icon INPUT.bmp OUTPUT.png SIZE\n");
        return 2;
    }
    const int size = std::atoi(argv[3]);
    if (size < 16 || size > 512) {
        std::fprintf(stderr, "make_icon: SIZE must be 16..512\n");
        return 2;
    }
    std::vector<uint8_t> file;
    if (!picture_bytes::read(argv[1], file)) return fail("cannot open", argv[1]);
    if (file.size() < picture_bytes::MINIMUM) return fail("too short:", argv[1]);

    // The colour table as the screen shows it: 6-bit values widened to 8.
    // The file stores each entry as blue, green, red and a spare byte.
    const auto widened = [&](size_t at) {
        const int six = file[at] >> 2;
        return static_cast<uint8_t>(six << 2 | six >> 4);
    };
    std::vector<scene::Rgb> palette(256);
    for (size_t i = 0; i < 256; ++i) {
        palette[i] = {widened(56 + 4 * i), widened(55 + 4 * i), widened(54 + 4 * i)};
    }
    const auto pixel = [&](int x, int y) -> const scene::Rgb& {
        return palette[file[PIXELS + static_cast<size_t>(HEIGHT - 1 - y) * WIDTH + x]];
    };
    std::map<uint32_t, uint8_t> nearest;
    const auto index_of = [&](const scene::Rgb& rgb) {
        auto found = nearest.find(key(rgb));
        if (found != nearest.end()) return found->second;
        int best = 0;
        long best_distance = std::numeric_limits<long>::max();
        for (int i = 0; i < 256; ++i) {
            const scene::Rgb& p = palette[i];
            const long distance = square(rgb.r - p.r) + square(rgb.g - p.g) + square(rgb.b - p.b);
            if (distance < best_distance) {
                best_distance = distance;
                best = i;
            }
        }
        return nearest[key(rgb)] = static_cast<uint8_t>(best);
    };

    std::vector<uint8_t> image(static_cast<size_t>(size) * size);
    for (int row = 0; row < size; ++row) {
        const int y0 = row * HEIGHT / size;
        const int y1 = std::max(y0 + 1, (row + 1) * HEIGHT / size);
        for (int column = 0; column < size; ++column) {
            const int x0 = SQUARE_LEFT + column * SQUARE_WIDTH / size;
            const int x1 = std::max(x0 + 1, SQUARE_LEFT + (column + 1) * SQUARE_WIDTH / size);
            long red = 0, green = 0, blue = 0;
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    red += pixel(x, y).r;
                    green += pixel(x, y).g;
                    blue += pixel(x, y).b;
                }
            }
            const long count = long{y1 - y0} * (x1 - x0);
            const auto mean_of = [count](long sum) { return static_cast<uint8_t>((sum + count / 2) / count); };
            const scene::Rgb mean{mean_of(red), mean_of(green), mean_of(blue)};
            image[static_cast<size_t>(row) * size + column] = index_of(mean);
        }
    }

    const auto bytes = png::encode(size, size, palette, image);
    FILE* out = std::fopen(argv[2], "wb");
    if (!out) return fail("cannot create", argv[2]);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !written) {
        std::remove(argv[2]);
        return fail("cannot write", argv[2]);
    }
    return 0;
}
