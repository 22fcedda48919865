// SPDX-License-Identifier: MIT
// Northern lights over snowy mountains and a still lake. The curtains' rays
// are laid across the picture through 20 cycled colours; as the colours
// swing back and forth the rays sway sideways, in the sky and in the lake.
#include "samples/pictures/draw.h"

namespace samples {

using namespace art;

namespace {
constexpr int SKY = 0;         // 32 entries, zenith to horizon
constexpr int STAR = 32;       // 4
constexpr int SNOW = 36;       // 32, shadowed to lit
constexpr int LAKE = 68;       // 32, far to near
constexpr int TREE = 100;      // 4
constexpr int GLOW = 104;      // 16, faint green light in the air
constexpr int RAY = 236;       // 20 cycled
constexpr int RAY_COLOURS = 20;

constexpr int SHORE_Y = 300;

void palette(Canvas& c) {
    const int zenith[3] = {0, 0, 4}, horizon[3] = {3, 7, 18};
    c.ramp(SKY, SKY + 31, zenith, horizon);
    const int star_dim[3] = {26, 30, 36}, star_bright[3] = {58, 62, 63};
    c.ramp(STAR, STAR + 3, star_dim, star_bright);
    const int snow_dark[3] = {3, 6, 14}, snow_lit[3] = {40, 52, 56};
    c.ramp(SNOW, SNOW + 31, snow_dark, snow_lit);
    const int lake_far[3] = {4, 10, 20}, lake_near[3] = {1, 2, 6};
    c.ramp(LAKE, LAKE + 31, lake_far, lake_near);
    const int tree_black[3] = {0, 1, 1}, tree_dim[3] = {3, 6, 6};
    c.ramp(TREE, TREE + 3, tree_black, tree_dim);
    const int glow_faint[3] = {2, 8, 12}, glow_strong[3] = {8, 30, 22};
    c.ramp(GLOW, GLOW + 15, glow_faint, glow_strong);
    // Two rays per cycle: a bright green core with a hint of violet at one
    // side, dark gaps between.
    for (int k = 0; k < RAY_COLOURS; ++k) {
        const int s = isin(k * 2048 / RAY_COLOURS);
        const int ray = clamp(s, 0, 4096);
        const int fringe = clamp(-s, 0, 4096) / 3;
        c.set_colour(RAY + k, 3 + fringe * 20 / 4096 + ray * 14 / 4096, 10 + ray * 53 / 4096,
                     14 + fringe * 18 / 4096 + ray * 22 / 4096);
    }
}

// The curtain's lower edge and height above each column.
int curtain_edge(int x) { return 150 + isin(x * 3 + 100) * 40 / 4096 + isin(x * 9 + 300) * 12 / 4096; }
int curtain_height(int x) { return 60 + noise1(x, 40, 110) * 80 / 4096; }

// The curtain at a point: 0 outside, else its strength 1..16 (full at the
// lower edge, fading upward), and the cycled colour of its ray there. Folds
// bend the rays' spacing.
int curtain(int x, int y, int* ray) {
    const int above = curtain_edge(x) - y;
    const int height = curtain_height(x);
    if (above < 0 || above >= height) return 0;
    const int along = x + isin(x * 6) * 5 / 4096 + static_cast<int>(hash(x / 2, 111) % 3) + above / 30;
    *ray = RAY + (along + 400) % RAY_COLOURS;
    // Folds: some stretches of the curtain are brighter than others.
    const int fold = 1200 + noise1(x, 30, 120);
    return 1 + (height - above) * 15 / height * fold / 5296;
}

// The faint light the curtain spreads into the air below it, 0..10.
int airglow(int x, int y) {
    const int below = y - curtain_edge(x);
    return below < 0 || below >= 40 ? 0 : (40 - below) / 4;
}

int ridge(int x) {
    // Tall peaks on the left, low hills on the right leave the lake open
    // to the lights.
    const int peaks[][3] = {{40, 150, 70}, {110, 120, 60}, {170, 70, 50}, {250, 34, 90}};
    int top = SHORE_Y - 14;
    for (const auto& p : peaks) {
        const int away = 2 * (x > p[0] ? x - p[0] : p[0] - x);
        const int height = p[1] - away * p[1] / (2 * p[2]);
        if (SHORE_Y - height < top) top = SHORE_Y - height;
    }
    return top + (fractal2(x, 0, 48, 4, 112) - 2048) * 36 / 4096;
}

int snow(int x, int y) {
    // Lit on the slopes facing left, shadowed on the others.
    const int slope = ridge(x + 3) - ridge(x - 3);
    const int gully = (fractal2(x * 3, y, 24, 3, 114) - 2048) * 16 / 4096;
    const int lit = 15 + clamp(slope, -8, 8) + gully - (y - ridge(x)) / 6;
    return clamp(lit * 16, 0, 31 * 16);
}
}  // namespace

void draw_aurora(Canvas& c) {
    c.cycle_start = RAY;
    c.loop_mode = 1;
    palette(c);
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            int index;
            int ray = 0;
            int strength = 0;
            if (y < SHORE_Y) {
                index = SKY + clamp(dither(y * 31 * 16 / SHORE_Y, x, y), 0, 31);
                const uint32_t star = hash(x, y, 113);
                if ((star & 1023) < 4) index = STAR + static_cast<int>(star >> 30);
                strength = curtain(x, y, &ray);
                const int air = airglow(x, y);
                if (air > dither_level(x, y)) index = GLOW + air / 3;
                if (y >= ridge(x)) {
                    index = SNOW + clamp(dither(snow(x, y), x, y), 0, 31);
                    strength = 0;
                }
            } else {
                // The lake mirrors mountains and lights, broken by ripples.
                const int wobble = (noise2(x, y * 6, 16, 115) - 2048) * 4 / 4096;
                const int mirrored = SHORE_Y - (y - SHORE_Y) * 3 / 2;
                index = LAKE + clamp(dither((y - SHORE_Y) * 31 * 16 / (HEIGHT - SHORE_Y), x, y), 0, 31);
                if (mirrored >= ridge(x + wobble)) {
                    index = SNOW + clamp(dither(snow(x + wobble, mirrored) / 2, x, y), 0, 31);
                } else {
                    strength = curtain(x + wobble, mirrored, &ray) / 2;
                }
            }
            if (strength > 0) {
                if (strength > static_cast<int>(hash(x, y, 116) & 15)) {
                    index = ray;
                } else if (strength > dither_level(x, y) + 4) {
                    index = GLOW + clamp(strength - 4, 0, 15);
                }
            }
            c.set(x, y, index);
        }
    }
    // Firs along the shore.
    for (int j = 0; j < 40; ++j) {
        const int tx = j * 8 + static_cast<int>(hash(j, 117) % 8);
        const int height = 10 + static_cast<int>(hash(j, 118) % 26);
        for (int up = 0; up < height; ++up) {
            const int half = (height - up) / 5 + ((up % 5) < 2 ? 1 : 0);
            for (int x = tx - half; x <= tx + half; ++x) c.set(x, SHORE_Y + 2 - up, TREE + static_cast<int>(hash(x, up, 119) & 1));
        }
    }
}

}  // namespace samples
