// SPDX-License-Identifier: MIT
// A waterfall pouring from a wooded cliff into a pool. The falling water
// and the rings spreading over the pool use the 32 cycled colours; a colour
// moves from a pixel to its neighbour of the next lower index on every
// step, so the index falls along the direction the water moves.
#include "samples/pictures/draw.h"

namespace samples {

using namespace art;

namespace {
constexpr int SKY = 0;         // 20 entries, zenith to horizon
constexpr int CLOUD = 20;      // 8
constexpr int MOUNTAIN = 28;   // 12
constexpr int ROCK = 40;       // 32, dark to light
constexpr int LEAF = 72;       // 32, dark to light
constexpr int POOL = 104;      // 24, dark to light
constexpr int WATER = 224;     // 32 cycled
constexpr int WATER_COLOURS = 32;

constexpr int FALL_X = 160;
constexpr int LIP_Y = 124;
constexpr int POOL_Y = 318;

int cliff_top(int x) { return 116 + (noise1(x, 37, 11) - 2048) * 14 / 4096; }
int ridge(int x) { return 78 + fractal2(x, 0, 90, 4, 12) * 44 / 4096; }
int fall_half_width(int y) { return 30 + (y - LIP_Y) * 8 / (POOL_Y - LIP_Y) + (noise1(y, 9, 13) - 2048) * 3 / 4096; }

// Where a column of falling water stands in the cycle: neighbouring columns
// are close, so the streaks hang together like curtains.
int fall_phase(int x) { return static_cast<int>(hash(x / 2, 16) % 20) + static_cast<int>(hash(x, 17) % 12); }

void palette(Canvas& c) {
    const int zenith[3] = {8, 19, 42}, horizon[3] = {40, 50, 58};
    c.ramp(SKY, SKY + 19, zenith, horizon);
    const int cloud_dim[3] = {42, 48, 56}, cloud_lit[3] = {62, 62, 63};
    c.ramp(CLOUD, CLOUD + 7, cloud_dim, cloud_lit);
    const int far[3] = {20, 28, 42}, near[3] = {30, 38, 48};
    c.ramp(MOUNTAIN, MOUNTAIN + 11, far, near);
    const int rock_dark[3] = {5, 5, 6}, rock_lit[3] = {46, 40, 32};
    c.ramp(ROCK, ROCK + 31, rock_dark, rock_lit);
    const int leaf_dark[3] = {1, 7, 4}, leaf_lit[3] = {30, 46, 14};
    c.ramp(LEAF, LEAF + 31, leaf_dark, leaf_lit);
    const int pool_dark[3] = {2, 9, 13}, pool_lit[3] = {16, 32, 38};
    c.ramp(POOL, POOL + 23, pool_dark, pool_lit);
    // The water: deep blue with one broad and two narrow white streaks per
    // cycle, every entry a distinct 6-bit colour.
    for (int k = 0; k < WATER_COLOURS; ++k) {
        const int a = k * 1024 / WATER_COLOURS;
        const int v = clamp(1800 + isin(a) * 8 / 16 + isin(3 * a + 200) * 5 / 16, 0, 4096);
        c.set_colour(WATER + k, lerp(6, 60, v, 4096), lerp(20, 63, v, 4096), lerp(36, 63, v, 4096));
    }
}

int rock_shade(int x, int y) {
    // Strata: noise stretched sideways, with finer cracks on top.
    int s = fractal2(x * 2, y * 3, 64, 4, 20) * 20 / 4096 + 4;
    s += (noise2(x * 5, y, 12, 21) - 2048) * 6 / 4096;
    // Wet and shadowed beside the falling water, darker toward the bottom.
    const int distance = (x > FALL_X ? x - FALL_X : FALL_X - x) - fall_half_width(y);
    if (distance < 24) s -= (24 - distance) / 3;
    s -= (y - LIP_Y) * 5 / (POOL_Y - LIP_Y);
    // Ledges: a lit top edge over a shadowed crack, every dozen rows or so.
    const int layer = (y + (noise2(x, y, 23, 23) - 2048) * 16 / 4096 + 16) % 13;
    if (noise2(x * 2, y / 13, 16, 26) > 1700) {
        if (layer == 0) s += 5;
        if (layer == 1 || layer == 2) s -= 6;
    }
    if (noise2(x * 9, y, 40, 24) > 3500) s -= 5;  // upright cracks
    if (y < cliff_top(x) + 6) s -= 4;
    return clamp(s, 0, 31);
}

bool in_tree(int x, int y, int* shade) {
    // Round crowns along the cliff top, left free over the falling water.
    for (int j = -1; j < 28; ++j) {
        const int tx = j * 12 + static_cast<int>(hash(j, 30) % 8);
        if ((tx > FALL_X ? tx - FALL_X : FALL_X - tx) < 42) continue;
        const int r = 14 + static_cast<int>(hash(j, 31) % 12);
        const int ty = cliff_top(tx) - r * 2 / 3 - static_cast<int>(hash(j, 32) % 10);
        const int dx = 2 * (x - tx), dy = y - ty;
        if (dx * dx + dy * dy < r * r) {
            const int lit = (ty + r - y) * 16 / (2 * r) + (r - (dx < 0 ? -dx : dx)) * 4 / r;
            *shade = clamp(lit + (fractal2(x * 2, y, 8, 2, 33 + j) - 2048) * 18 / 4096 + 4, 0, 31);
            return true;
        }
    }
    return false;
}
}  // namespace

void draw_waterfall(Canvas& c) {
    c.cycle_start = WATER;
    c.loop_mode = 0;
    palette(c);
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            int index;
            int shade;
            const int half = fall_half_width(y);
            const int from_fall = x > FALL_X ? x - FALL_X : FALL_X - x;
            if (y >= POOL_Y) {
                // The pool: rings from where the water lands, fading into
                // still water with the sky's light near the viewer.
                const int dx = 2 * (x - FALL_X), dy = (y - POOL_Y - 4) * 5;
                const int r = static_cast<int>(isqrt(static_cast<uint32_t>(dx * dx + dy * dy)));
                const int ring = 24 - r * 32 / 200;
                const int still = (y - POOL_Y) * 18 * 16 / (HEIGHT - POOL_Y) +
                                  (noise2(x, y * 8, 24, 40) - 2048) * 3 * 16 / 4096;
                if (ring > static_cast<int>(hash(x, y, 43) & 15)) {
                    const int wobble = (noise2(x, y, 10, 41) * 6) / 4096;
                    index = WATER + ((wobble - r / 4) & (WATER_COLOURS - 1));
                } else {
                    index = POOL + clamp(dither(clamp(still, 0, 23 * 16), x, y), 0, 23);
                }
            } else if (y >= LIP_Y && from_fall < half) {
                // Falling water: it speeds up as it falls, so the streaks
                // stretch toward the bottom.
                const int fallen = static_cast<int>(isqrt(static_cast<uint32_t>((y - LIP_Y + 4) * 256))) * 7 / 16;
                index = WATER + ((fall_phase(x) - fallen) & (WATER_COLOURS - 1));
            } else if (y >= POOL_Y - 26 && from_fall < half + 30 &&
                       (half + 30 - from_fall) * (y - POOL_Y + 26) / 50 > dither_level(x * 3, y * 5)) {
                // Spray where the water lands, twinkling.
                index = WATER + static_cast<int>(hash(x, y, 42) % WATER_COLOURS);
            } else if (y >= cliff_top(x) || (y >= LIP_Y - 4 && from_fall < half + 2)) {
                index = ROCK + rock_shade(x, y);
                const int moss = noise2(x * 2, y, 18, 22);
                const int moss_edge = 3000 + (noise2(x * 4, y * 2, 6, 25) - 2048) / 2;
                if (moss > moss_edge && from_fall > half + 6) {
                    index = LEAF + clamp(rock_shade(x, y) * 3 / 4 + (moss - moss_edge) / 150, 0, 31);
                }
            } else if (in_tree(x, y, &shade)) {
                index = LEAF + shade;
            } else if (y >= ridge(x)) {
                const int haze = (y - ridge(x)) * 11 * 16 / 50 + (noise2(x * 3, y * 3, 16, 50) - 2048) * 16 / 4096;
                index = MOUNTAIN + clamp(dither(clamp(haze, 0, 11 * 16), x, y), 0, 11);
            } else {
                const int sky = y * 19 * 16 / 110;
                const int cloud = fractal2(x * 2, y * 5, 120, 5, 60) - 2150;
                if (cloud * 16 / 300 > dither_level(x, y)) {
                    index = CLOUD + clamp(7 - (y - 10) / 14 + cloud / 150, 0, 7);
                } else {
                    index = SKY + clamp(dither(clamp(sky, 0, 19 * 16), x, y), 0, 19);
                }
            }
            c.set(x, y, index);
        }
    }
    // Boulders in the foreground, at both ends of the pool.
    const int boulders[][3] = {{18, 392, 60}, {62, 402, 40}, {300, 388, 70}, {256, 404, 34}, {96, 330, 16}, {228, 326, 18}};
    for (const auto& b : boulders) {
        for (int y = b[1] - b[2]; y < HEIGHT; ++y) {
            for (int x = b[0] - b[2] / 2; x <= b[0] + b[2] / 2; ++x) {
                const int dx = 2 * (x - b[0]), dy = (y - b[1]) * 2;
                if (dx * dx + dy * dy < b[2] * b[2]) {
                    const int lit = (b[1] - y) * 14 / b[2] - dx * 6 / b[2] + 6;
                    c.set(x, y, ROCK + clamp(lit + (fractal2(x * 2, y * 2, 16, 3, 70) - 2048) * 10 / 4096, 0, 31));
                }
            }
        }
    }
}

}  // namespace samples
