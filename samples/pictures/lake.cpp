// SPDX-License-Identifier: MIT
// The sun setting over a lake. The sun's path on the water is made of short
// glints, each at its own place in the 64 cycled colours: as the colours
// swing back and forth, the glints flare and fade one after another.
#include "samples/pictures/draw.h"

namespace samples {

using namespace art;

namespace {
constexpr int SKY = 0;        // 64 entries, zenith to horizon
constexpr int SUN = 64;       // 8, rim to centre
constexpr int HILL = 72;      // 8
constexpr int WATER = 80;     // 64, horizon to the near shore
constexpr int PATH = 144;     // 16, the sun's light on the water, faint to bright
constexpr int SHORE = 160;    // 8, silhouettes
constexpr int GLINT = 192;    // 64 cycled
constexpr int GLINT_COLOURS = 64;

constexpr int SUN_X = 160;
constexpr int HORIZON = 206;
constexpr int SUN_RADIUS = 46;  // in screen pixels (two per picture column)

void stops(Canvas& c, const int (*colours)[3], const int* entries, int count) {
    for (int i = 0; i + 1 < count; ++i) c.ramp(entries[i], entries[i + 1], colours[i], colours[i + 1]);
}

void palette(Canvas& c) {
    const int sky[][3] = {{4, 3, 16}, {20, 9, 32}, {46, 18, 28}, {61, 34, 18}, {63, 52, 26}};
    const int sky_at[] = {SKY, SKY + 22, SKY + 40, SKY + 54, SKY + 63};
    stops(c, sky, sky_at, 5);
    const int rim[3] = {63, 50, 24}, centre[3] = {63, 63, 50};
    c.ramp(SUN, SUN + 7, rim, centre);
    const int hill_far[3] = {16, 7, 20}, hill_near[3] = {9, 4, 14};
    c.ramp(HILL, HILL + 7, hill_far, hill_near);
    const int water[][3] = {{44, 20, 24}, {22, 9, 26}, {8, 5, 20}, {2, 2, 9}};
    const int water_at[] = {WATER, WATER + 16, WATER + 38, WATER + 63};
    stops(c, water, water_at, 4);
    const int path_faint[3] = {30, 13, 18}, path_bright[3] = {58, 30, 14};
    c.ramp(PATH, PATH + 15, path_faint, path_bright);
    const int shore_black[3] = {1, 1, 3}, shore_dim[3] = {7, 4, 10};
    c.ramp(SHORE, SHORE + 7, shore_black, shore_dim);
    // Two flares per cycle over a warm ground that itself breathes a little.
    for (int k = 0; k < GLINT_COLOURS; ++k) {
        const int s = clamp(isin(k * 2048 / GLINT_COLOURS + 40), 0, 4096);
        const int flare = static_cast<int>(static_cast<int64_t>(s) * s / 4096 * s / 4096);
        const int ground = 2048 + isin(k * 1024 / GLINT_COLOURS) / 2;
        const int red = 38 + ground * 10 / 4096, green = 16 + ground * 8 / 4096, blue = 12 + ground * 3 / 4096;
        c.set_colour(GLINT + k, lerp(red, 63, flare, 4096), lerp(green, 60, flare, 4096), lerp(blue, 42, flare, 4096));
    }
}

int hill(int x) {
    // Low hills on both sides, open around the sun.
    const int left = 150 - x, right = x - 200;
    const int rise = left > 0 ? left * 26 / 150 : right > 0 ? right * 18 / 120 : -10;
    return HORIZON - rise - (fractal2(x, 0, 40, 3, 90) - 2048) * 8 / 4096;
}

int shore(int x) { return 356 + x * 2 / 5 + (fractal2(x, 0, 30, 3, 91) - 2048) * 14 / 4096; }

void reed(Canvas& c, int base_x, int base_y, int height, int bend) {
    for (int t = 0; t < height; ++t) {
        const int x = base_x + bend * t * t / (height * height);
        c.set(x, base_y - t, SHORE);
        if (t > height - 14 && t < height - 3) c.set(x + 1, base_y - t, SHORE);  // the seed head
    }
}

void bird(Canvas& c, int x, int y, int span) {
    for (int i = -span; i <= span; ++i) {
        const int a = i < 0 ? -i : i;
        const int lift = a < span / 2 ? a : span - a;
        c.set(x + i, y - lift, SHORE + 1);
        c.set(x + i, y - lift + 1, SHORE + 1);
    }
}
}  // namespace

void draw_lake(Canvas& c) {
    c.cycle_start = GLINT;
    c.loop_mode = 1;
    palette(c);
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            const int dx = 2 * (x - SUN_X), dy = y - HORIZON;
            const int distance = static_cast<int>(isqrt(static_cast<uint32_t>(dx * dx + dy * dy)));
            int index;
            if (y < HORIZON) {
                if (distance < SUN_RADIUS) {
                    index = SUN + clamp(dither((SUN_RADIUS - distance) * 7 * 16 / 18, x, y), 0, 7);
                } else {
                    int t = y * 63 * 16 / HORIZON + clamp(220 - distance, 0, 220) * 9 * 16 / 220;
                    // Thin clouds, darker against the glow.
                    const int cloud = noise2(x * 2, y * 9, 120, 92) + (noise2(x * 6, y * 12, 40, 93) - 2048) / 3;
                    if (cloud > 2700 && y > 40) t -= (cloud - 2700) * 16 * 14 / 1400;
                    index = SKY + clamp(dither(clamp(t, 0, 63 * 16), x, y), 0, 63);
                }
                if (y >= hill(x)) index = HILL + clamp((y - hill(x)) / 3 + static_cast<int>(hash(x, y, 94) & 1), 0, 7);
            } else {
                const int depth = y - HORIZON;
                const int ripple = (noise2(x, y * 10, 28, 95) - 2048) * 5 * 16 / 4096;
                index = WATER + clamp(dither(clamp(depth * 63 * 16 / (HEIGHT - HORIZON) + ripple, 0, 63 * 16), x, y), 0, 63);
                // The sun's path widens toward the viewer.
                const int half_width = 12 + depth * 48 / (HEIGHT - HORIZON);
                const int across = dx < 0 ? -dx / 2 : dx / 2;
                const int closeness = clamp(16 - across * 16 / half_width, 0, 16);
                const int light = closeness * (16 - depth * 8 / (HEIGHT - HORIZON)) / 16;
                if (light > dither_level(x, y)) index = PATH + clamp(light - 1, 0, 15);
                // Glints: short dashes along the wave crests, longer nearer.
                const int dash = 2 + depth / 22;
                const int cell = (x + static_cast<int>(hash(y, 96) % 8)) / dash;
                const uint32_t chance = hash(cell, y, 97) & 255;
                const int wave = noise2(x, y * 4, 24, 98);
                const uint32_t density = static_cast<uint32_t>(closeness * closeness * 110 / 256 + (wave > 2600 ? 6 : 0));
                if (chance < density && across < half_width * 2) {
                    index = GLINT + static_cast<int>(hash(cell, y, 99) % GLINT_COLOURS);
                }
            }
            c.set(x, y, index);
        }
    }
    // The near shore with reeds, and birds flying home.
    for (int x = 0; x < 120; ++x) {
        for (int y = shore(x); y < HEIGHT; ++y) c.set(x, y, SHORE + static_cast<int>(hash(x, y, 100) % 3));
    }
    for (int j = 0; j < 26; ++j) {
        const int x = 2 + j * 4 + static_cast<int>(hash(j, 101) % 4);
        reed(c, x, shore(x) + 2, 40 + static_cast<int>(hash(j, 102) % 70), static_cast<int>(hash(j, 103) % 13) - 4);
    }
    bird(c, 236, 92, 7);
    bird(c, 252, 104, 5);
    bird(c, 222, 110, 4);
}

}  // namespace samples
