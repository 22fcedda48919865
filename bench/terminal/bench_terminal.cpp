// SPDX-License-Identifier: MIT
// Processor time and bytes written per frame of the terminal display, for
// each renderer and a few terminal sizes: the first, full frame, and then
// one palette step per frame as the animation makes them. What a real
// terminal takes of them, frames a second, is measured by tmux_bench.sh.
//
//   bench_terminal [picture.bmp]
//
// Without a picture it draws a scene of its own: a sky, ground and a
// waterfall of 56 cycled colours. The chafa renderer is measured when the
// library was found at configuration.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/terminal/terminal_frame.h"

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 400;
constexpr int STEPS = 300;

struct Picture {
    std::vector<uint8_t> vram = std::vector<uint8_t>(WIDTH * HEIGHT);
    // The colour table as the adapter's 6-bit DAC puts it out.
    uint8_t palette[256 * 3] = {};
    int cycle_start = 200;
};

void set_colour(Picture& p, int i, int r, int g, int b) {
    const int levels[3] = {r, g, b};
    for (int c = 0; c < 3; ++c) {
        const int v = std::clamp(levels[c], 0, 63);
        p.palette[3 * i + c] = static_cast<uint8_t>((v << 2) | (v >> 4));
    }
}

Picture scene() {
    Picture p;
    for (int i = 0; i < 64; ++i) set_colour(p, 16 + i, 8 + i / 4, 20 + i / 3, 40 + i / 3);  // sky
    set_colour(p, 100, 63, 58, 30);                                                       // sun
    for (int i = 0; i < 40; ++i) set_colour(p, 110 + i, 15 + i / 3, 25 + i / 2, 8);      // ground
    for (int i = 0; i < 56; ++i) {                                                        // water
        const int wave = i < 28 ? i : 55 - i;
        set_colour(p, 200 + i, 20 + wave, 30 + wave, 50 + wave / 3);
    }
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            const int sx = x / 2;  // pixels doubled side by side, as the program draws them
            int index;
            if (sx >= 120 && sx < 200 && y >= 60) {
                index = 200 + (y + sx / 4) % 56;
            } else if (y < 240) {
                const int dx = sx - 240, dy = y - 80;
                index = dx * dx + dy * dy < 400 ? 100 : 16 + y * 64 / 240;
            } else {
                index = 110 + (sx * 7 + y * 13) % 40;
            }
            p.vram[static_cast<size_t>(y) * WIDTH + x] = static_cast<uint8_t>(index);
        }
    }
    return p;
}

bool load(const char* path, Picture& p) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::vector<uint8_t> b(131072);
    b.resize(std::fread(b.data(), 1, b.size(), f));
    std::fclose(f);
    if (b.size() < 129078 || b[0] != 'B' || b[1] != 'M') return false;
    for (int i = 0; i < 256; ++i) {
        set_colour(p, i, b[56 + 4 * i] >> 2, b[55 + 4 * i] >> 2, b[54 + 4 * i] >> 2);
    }
    p.cycle_start = b[50] ? b[50] : 255;
    for (int row = 0; row < HEIGHT; ++row) {
        for (int x = 0; x < 320; ++x) {
            const uint8_t v = b[1078 + static_cast<size_t>(row) * 320 + x];
            uint8_t* out = &p.vram[static_cast<size_t>(HEIGHT - 1 - row) * WIDTH + 2 * x];
            out[0] = out[1] = v;
        }
    }
    return true;
}

void step(Picture& p) {
    // One forward rotation of the cycled range.
    std::rotate(p.palette + 3 * p.cycle_start, p.palette + 3 * p.cycle_start + 3, p.palette + 768);
}

double cpu_ms() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void measure(const char* name, TerminalRenderer& renderer, Picture picture, int cols, int rows,
             TerminalColours colours = TerminalColours::direct) {
    const IndexedScreen screen = {.width = WIDTH, .height = HEIGHT, .pixels = picture.vram.data(), .stride = WIDTH,
                                  .palette = picture.palette, .aspect = {4, 3}};
    TerminalFrame frame;
    frame.set_colours(colours);
    std::string out;
    double start = cpu_ms();
    frame.draw(screen, renderer, cols, rows, out);
    const double first_ms = cpu_ms() - start;
    const size_t first_bytes = out.size();
    size_t bytes = 0;
    start = cpu_ms();
    for (int k = 0; k < STEPS; ++k) {
        step(picture);
        out.clear();
        frame.draw(screen, renderer, cols, rows, out);
        bytes += out.size();
    }
    const double step_ms = (cpu_ms() - start) / STEPS;
    std::printf("| %-10s | %3dx%-3d | %8.2f | %8zu | %8.2f | %8zu |\n", name, cols, rows, first_ms, first_bytes,
                step_ms, bytes / STEPS);
}

}  // namespace

int main(int argc, char** argv) {
    Picture picture = scene();
    if (argc > 1 && !load(argv[1], picture)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::printf("Per frame, %s, mean of %d palette steps:\n\n", argc > 1 ? argv[1] : "built-in scene", STEPS);
    std::printf("| renderer   | terminal | full ms  | full B   | step ms  | step B   |\n");
    std::printf("|------------|----------|----------|----------|----------|----------|\n");
    const int sizes[][2] = {{80, 24}, {160, 50}, {200, 60}, {640, 240}};
    for (const auto& size : sizes) {
        auto half = make_half_block_renderer();
        measure("half-block", *half, picture, size[0], size[1]);
#ifdef TINTWAVE_HAVE_CHAFA
        // chafa takes most of a second a frame at 640 x 240.
        if (size[0] <= 200) {
            auto chafa = make_chafa_renderer();
            measure("chafa", *chafa, picture, size[0], size[1]);
        }
#endif
    }
    // The half-block renderer on terminals without 24-bit colour.
    std::printf("\nHalf-block renderer at each colour depth:\n\n");
    std::printf("| colours    | terminal | full ms  | full B   | step ms  | step B   |\n");
    std::printf("|------------|----------|----------|----------|----------|----------|\n");
    const struct {
        const char* name;
        TerminalColours colours;
    } depths[] = {{"24-bit", TerminalColours::direct},
                  {"256", TerminalColours::palette256},
                  {"16", TerminalColours::palette16},
                  {"8", TerminalColours::palette8}};
    for (const auto& size : sizes) {
        for (const auto& depth : depths) {
            auto half = make_half_block_renderer();
            measure(depth.name, *half, picture, size[0], size[1], depth.colours);
        }
    }
    return 0;
}
