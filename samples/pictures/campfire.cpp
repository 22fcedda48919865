// SPDX-License-Identifier: MIT
// A campfire at night. The bright core of the flames is fixed; the tongues
// around it, the glowing coals and the sparks use the 12 cycled colours.
// The tongues' index rises toward the bottom, so each step carries their
// colours one place upward.
#include <algorithm>

#include "samples/pictures/draw.h"

namespace samples {

using namespace art;

namespace {
constexpr int SKY = 0;        // 16 entries, zenith to horizon
constexpr int STAR = 16;      // 4
constexpr int TREE = 20;      // 8, black to firelit
constexpr int GROUND = 28;    // 32, dark to firelit
constexpr int STONE = 60;     // 16
constexpr int LOG = 76;       // 16
constexpr int CORE = 100;     // 32, red to white-hot
constexpr int HALO = 132;     // 16, night air to glowing air
constexpr int FIRE = 244;     // 12 cycled
constexpr int FIRE_COLOURS = 12;

constexpr int FIRE_X = 160;
constexpr int BASE_Y = 318;
constexpr int HORIZON = 262;
constexpr int FLAME_WIDTH = 74;  // half width in screen pixels

void palette(Canvas& c) {
    const int zenith[3] = {0, 0, 4}, low[3] = {5, 6, 16};
    c.ramp(SKY, SKY + 15, zenith, low);
    const int star_dim[3] = {24, 26, 34}, star_bright[3] = {60, 60, 63};
    c.ramp(STAR, STAR + 3, star_dim, star_bright);
    const int tree_black[3] = {1, 1, 2}, tree_lit[3] = {16, 7, 4};
    c.ramp(TREE, TREE + 7, tree_black, tree_lit);
    const int ground_dark[3] = {2, 2, 3}, ground_lit[3] = {46, 24, 9};
    c.ramp(GROUND, GROUND + 31, ground_dark, ground_lit);
    const int stone_dark[3] = {4, 4, 5}, stone_lit[3] = {50, 36, 26};
    c.ramp(STONE, STONE + 15, stone_dark, stone_lit);
    const int log_dark[3] = {3, 2, 1}, log_lit[3] = {38, 20, 8};
    c.ramp(LOG, LOG + 15, log_dark, log_lit);
    const int red[3] = {50, 12, 0}, orange[3] = {63, 36, 2}, white[3] = {63, 63, 46};
    c.ramp(CORE, CORE + 15, red, orange);
    c.ramp(CORE + 16, CORE + 31, orange, white);
    const int night[3] = {3, 3, 10}, glow[3] = {34, 12, 6};
    c.ramp(HALO, HALO + 15, night, glow);
    // One tongue of flame per cycle: a bright head, a fading tail, then the
    // dark glow between tongues.
    const int tongue[FIRE_COLOURS][3] = {{63, 62, 36}, {63, 54, 16}, {63, 44, 6}, {62, 34, 2},
                                         {56, 24, 0}, {46, 16, 0}, {36, 10, 1}, {28, 7, 2},
                                         {24, 6, 3}, {26, 8, 3}, {34, 12, 2}, {50, 26, 2}};
    for (int k = 0; k < FIRE_COLOURS; ++k) c.set_colour(FIRE + k, tongue[k][0], tongue[k][1], tongue[k][2]);
}

// The tongues' place in the cycle: two rows per colour, bent by noise so
// the bands break up into licks.
int tongue_index(int x, int y) {
    const int phase = fractal2(x * 4, y, 20, 2, 80) * 40 / 4096 + noise1(x, 3, 81) * 6 / 4096;
    return FIRE + ((y + phase) / 2) % FIRE_COLOURS;
}

// How tall the flames stand above a column, 0 outside them.
int flame_height(int x) {
    const int dx = 2 * (x - FIRE_X);
    if (dx <= -FLAME_WIDTH || dx >= FLAME_WIDTH) return 0;
    const int envelope = 200 * (FLAME_WIDTH * FLAME_WIDTH - dx * dx) / (FLAME_WIDTH * FLAME_WIDTH);
    const int tongues = 1000 + noise1(dx + 1000, 7, 82) + noise1(dx + 1000, 19, 83);
    return envelope * tongues / (1000 + 4096 + 4096);
}

// Light from the fire at a point, 0..256.
int firelight(int x, int y) {
    const int dx = 2 * (x - FIRE_X), dy = (y - BASE_Y + 30) * 2;
    const int distance = static_cast<int>(isqrt(static_cast<uint32_t>(dx * dx + dy * dy)));
    const int near = clamp(330 - distance, 0, 330);
    return near * near / 425;
}

int treeline(int x) {
    int top = HORIZON - 10 - fractal2(x, 0, 30, 3, 84) * 20 / 4096;
    for (int j = 0; j < 14; ++j) {  // pines: narrow triangles above the bushes
        const int tx = j * 24 + static_cast<int>(hash(j, 85) % 16);
        if (tx > 100 && tx < 220) continue;
        const int height = 60 + static_cast<int>(hash(j, 86) % 90);
        const int away = 2 * (x > tx ? x - tx : tx - x);
        const int peak = HORIZON - height + away * height / 30;
        if (peak < top) top = peak;
    }
    return top;
}

void draw_log(Canvas& c, int x0, int y0, int x1, int y1, int thickness) {
    // A thick segment, shaded across its width, with a lighter cut end.
    const int length = static_cast<int>(isqrt(static_cast<uint32_t>(4 * (x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0))));
    for (int y = std::min(y0, y1) - thickness; y <= std::max(y0, y1) + thickness; ++y) {
        for (int x = std::min(x0, x1) - thickness; x <= std::max(x0, x1) + thickness; ++x) {
            const int px = 2 * (x - x0), py = y - y0;
            const int along = (px * 2 * (x1 - x0) + py * (y1 - y0)) * 256 / (length * length);
            const int across = (px * (y1 - y0) - py * 2 * (x1 - x0)) / length;
            if (along < 0 || along > 256 || across <= -thickness || across >= thickness) continue;
            int shade = 8 - across * 8 / thickness + (noise2(along * 6, across * 8, 10, 87) - 2048) * 4 / 4096;
            shade = shade * (96 + firelight(x, y)) / 352;
            if (along > 246) shade = 12 - (across < 0 ? -across : across) * 8 / thickness;
            c.set(x, y, LOG + clamp(shade, 0, 15));
        }
    }
}
}  // namespace

void draw_campfire(Canvas& c) {
    c.cycle_start = FIRE;
    c.loop_mode = 0;
    palette(c);
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            const int light = firelight(x, y);
            int index;
            if (y < treeline(x)) {
                const int dx = 2 * (x - FIRE_X), dy = y - BASE_Y;
                const int distance = static_cast<int>(isqrt(static_cast<uint32_t>(dx * dx + dy * dy)));
                const int near = clamp(240 - distance, 0, 240);
                const int glow = near * near * 15 * 16 / (240 * 240);
                index = SKY + clamp(dither(y * 15 * 16 / HORIZON, x, y), 0, 15);
                // The glowing air fades into the night sky over a dithered edge.
                if (glow > dither_level(x, y) * 3) index = HALO + clamp(dither(glow, x, y), 0, 15);
                const uint32_t star = hash(x, y, 88);
                if (glow < 40 && (star & 1023) < 3) index = STAR + static_cast<int>(star >> 30);
            } else if (y < HORIZON + 4) {
                index = TREE + clamp(dither(light * 7 * 16 / 256, x, y), 0, 7);
            } else {
                const int t = (y - HORIZON) * 6 * 16 / (HEIGHT - HORIZON) + light * 26 * 16 / 256 +
                              (fractal2(x * 2, y * 3, 24, 3, 90) - 2048) * 4 * 16 / 4096;
                index = GROUND + clamp(dither(clamp(t, 0, 31 * 16), x, y), 0, 31);
            }
            c.set(x, y, index);
        }
    }
    // Stones round the fire, lit on the side facing it.
    for (int j = 0; j < 16; ++j) {
        const int angle = j * 64 + static_cast<int>(hash(j, 91) % 20);
        const int sx = FIRE_X + icos(angle) * 64 / 4096, sy = BASE_Y + 8 + isin(angle) * 24 / 4096;
        const int r = 14 + static_cast<int>(hash(j, 92) % 8);
        for (int y = sy - r; y <= sy + r; ++y) {
            for (int x = sx - r / 2; x <= sx + r / 2; ++x) {
                const int dx = 2 * (x - sx), dy = (y - sy) * 3 / 2;
                if (dx * dx + dy * dy >= r * r) continue;
                const int facing = ((FIRE_X - sx) * dx + (BASE_Y - 20 - sy) * dy) * 6 / (r * 40 + 1);
                const int shade = clamp(firelight(x, y) * 12 / 256 + facing - dy * 4 / r, 0, 15);
                c.set(x, y, STONE + shade);
            }
        }
    }
    draw_log(c, 112, 334, 204, 306, 9);
    draw_log(c, 212, 336, 118, 304, 9);
    // Coals under the flames, twinkling.
    for (int y = BASE_Y - 8; y < BASE_Y + 12; ++y) {
        for (int x = FIRE_X - 36; x <= FIRE_X + 36; ++x) {
            const int dx = 2 * (x - FIRE_X), dy = (y - BASE_Y - 2) * 6;
            if (dx * dx + dy * dy < 70 * 70 && (hash(x, y, 93) & 3) != 0) {
                c.set(x, y, FIRE + static_cast<int>(hash(x, y, 94) % FIRE_COLOURS));
            }
        }
    }
    // The flames: a fixed white-hot core, tongues around it.
    for (int x = 0; x < WIDTH; ++x) {
        const int height = flame_height(x);
        const int dx = 2 * (x - FIRE_X);
        const int core = height * (120 - (dx < 0 ? -dx : dx) * 90 / FLAME_WIDTH) / 256;
        for (int up = 0; up < height; ++up) {
            const int y = BASE_Y - up;
            if (up < core) {
                c.set(x, y, CORE + clamp(dither(31 * 16 - up * 31 * 16 / (core + 1) * 2 / 3, x, y), 0, 31));
            } else if ((height - up) * 16 / 24 > dither_level(x * 7, y * 3) ||
                       (hash(x, y, 96) & 3) == 0) {
                c.set(x, y, tongue_index(x, y));  // ragged toward the tips
            }
        }
        // Sparks rising above the flames.
        for (int y = 60; y < BASE_Y - height; ++y) {
            const int spread = 30 + (BASE_Y - y) / 4;
            if ((dx < 0 ? -dx : dx) < spread && (hash(x, y, 95) % 1000) < static_cast<uint32_t>(4 + (y - 60) / 40)) {
                c.set(x, y, tongue_index(x, y));
            }
        }
    }
}

}  // namespace samples
