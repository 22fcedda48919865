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
    std::vector<png::Rgb> palette(256);
    for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) {
            const int six = file[54 + 4 * i + 2 - c] >> 2;
            palette[i][c] = static_cast<uint8_t>(six << 2 | six >> 4);
        }
    }
    const auto pixel = [&](int x, int y) -> const png::Rgb& {
        return palette[file[PIXELS + static_cast<size_t>(HEIGHT - 1 - y) * WIDTH + x]];
    };
    std::map<png::Rgb, uint8_t> nearest;
    const auto index_of = [&](const png::Rgb& rgb) {
        auto found = nearest.find(rgb);
        if (found != nearest.end()) return found->second;
        int best = 0;
        long best_distance = std::numeric_limits<long>::max();
        for (int i = 0; i < 256; ++i) {
            long distance = 0;
            for (int c = 0; c < 3; ++c) distance += long{rgb[c] - palette[i][c]} * (rgb[c] - palette[i][c]);
            if (distance < best_distance) {
                best_distance = distance;
                best = i;
            }
        }
        return nearest[rgb] = static_cast<uint8_t>(best);
    };

    std::vector<uint8_t> image(static_cast<size_t>(size) * size);
    for (int row = 0; row < size; ++row) {
        const int y0 = row * HEIGHT / size;
        const int y1 = std::max(y0 + 1, (row + 1) * HEIGHT / size);
        for (int column = 0; column < size; ++column) {
            const int x0 = SQUARE_LEFT + column * SQUARE_WIDTH / size;
            const int x1 = std::max(x0 + 1, SQUARE_LEFT + (column + 1) * SQUARE_WIDTH / size);
            long sum[3] = {0, 0, 0};
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    for (int c = 0; c < 3; ++c) sum[c] += pixel(x, y)[c];
                }
            }
            const long count = long{y1 - y0} * (x1 - x0);
            png::Rgb mean;
            for (int c = 0; c < 3; ++c) mean[c] = static_cast<uint8_t>((sum[c] + count / 2) / count);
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
