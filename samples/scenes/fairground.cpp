// SPDX-License-Identifier: MIT
// A Ferris wheel on a pier at night: 640 x 400, 64 colours in 6 planes,
// stored without packing, its pixels as tall as a 4:3 screen makes them
// (the header gives no aspect). The lights on the wheel chase round its rim
// and out along its spokes; the sea mirrors them, stars twinkle, and the
// ticket booth's sign flashes.
//
// The wheel's lights are a DRNG range: its eight registers are every other
// entry of 34..48, each beside the colour of one gondola, so the chase runs
// over entries that are not neighbours in the table. The rest are CRNG
// ranges with their active bit set.
#include <algorithm>

#include "samples/art.h"
#include "samples/scenes/scenes.h"

namespace samples {

using namespace art;

namespace {

constexpr int W = 640;
constexpr int H = 400;
constexpr int HORIZON = 250;
constexpr int HUB_X = 410, HUB_Y = 148;
constexpr int RADIUS_Y = 108;                 // the rim in rows
constexpr int RADIUS_X = RADIUS_Y * 6 / 5;    // and in columns: pixels are 5 wide to 6 high
constexpr int DECK = 272;                     // the pier's top

constexpr int SKY = 0;         // 12, zenith to horizon
constexpr int SHORE = 12;      // 4, the far shore
constexpr int SEA = 16;        // 8, horizon to near
constexpr int WOOD = 24;       // 6
constexpr int STEEL = 30;      // 4
constexpr int BULB = 34;       // 8 registers, every other entry to 48
constexpr int GONDOLA = 35;    // 8 colours, every other entry to 49
constexpr int SHIMMER = 50;    // 6
constexpr int STARS = 56;      // 4
constexpr int NEON = 60;       // 4

struct Painter {
    iff::Picture p{iff::Form::ilbm, W, H, 6};
    void disc(int cx, int cy, int r, int index) {
        for (int y = cy - r; y <= cy + r; ++y) {
            for (int x = cx - r * 6 / 5 - 1; x <= cx + r * 6 / 5 + 1; ++x) {
                const int dx = (x - cx) * 5, dy = (y - cy) * 6;
                if (dx * dx + dy * dy <= r * r * 36 + 12) p.set(x, y, index);
            }
        }
    }
    // A line of the given thickness in rows.
    void line(int x0, int y0, int x1, int y1, int index) {
        const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0)) + 1;
        for (int i = 0; i <= steps; ++i) p.set(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, index);
    }
};

// A point on a circle round the hub, angle in 1024ths of a turn.
int around_x(int angle, int radius_y) { return HUB_X + icos(angle) * radius_y * 6 / 5 / 4096; }
int around_y(int angle, int radius_y) { return HUB_Y - isin(angle) * radius_y / 4096; }

void palette(Painter& s) {
    s.p.ramp(SKY, SKY + 11, {4, 6, 24}, {40, 34, 82});
    s.p.ramp(SHORE, SHORE + 3, {10, 10, 26}, {26, 24, 48});
    s.p.ramp(SEA, SEA + 7, {30, 28, 66}, {4, 6, 20});
    s.p.ramp(WOOD, WOOD + 5, {16, 10, 10}, {92, 62, 44});
    s.p.ramp(STEEL, STEEL + 3, {40, 44, 64}, {150, 156, 176});
    // The chase: a bright head, a fading tail, and a second, dimmer head.
    const int bulb[8][3] = {{255, 250, 200}, {255, 210, 90}, {200, 130, 40}, {90, 50, 30},
                            {60, 36, 30},    {240, 190, 80}, {110, 70, 36}, {60, 36, 30}};
    const int gondola[8][3] = {{200, 40, 50}, {230, 180, 40}, {40, 110, 200}, {40, 170, 90},
                               {200, 90, 180}, {230, 120, 30}, {60, 190, 200}, {220, 220, 220}};
    for (int k = 0; k < 8; ++k) {
        s.p.set_colour(BULB + 2 * k, bulb[k][0], bulb[k][1], bulb[k][2]);
        s.p.set_colour(GONDOLA + 2 * k, gondola[k][0] / 2 + 20, gondola[k][1] / 2 + 20, gondola[k][2] / 2 + 24);
    }
    const int light[6][3] = {{250, 210, 120}, {180, 130, 80}, {80, 60, 60}, {14, 14, 40}, {200, 160, 90}, {40, 34, 52}};
    for (int k = 0; k < 6; ++k) s.p.set_colour(SHIMMER + k, light[k][0], light[k][1], light[k][2]);
    const int star[4] = {250, 120, 190, 80};
    for (int k = 0; k < 4; ++k) s.p.set_colour(STARS + k, star[k] * 7 / 8, star[k] * 7 / 8, star[k]);
    s.p.set_colour(NEON, 255, 90, 200);
    s.p.set_colour(NEON + 1, 150, 40, 120);
    s.p.set_colour(NEON + 2, 60, 24, 60);
    s.p.set_colour(NEON + 3, 150, 40, 120);
}

void backdrop(Painter& s) {
    iff::Picture& p = s.p;
    for (int y = 0; y < HORIZON; ++y) {
        for (int x = 0; x < W; ++x) {
            int index = SKY + clamp(dither(y * 11 * 16 / HORIZON, x, y), 0, 11);
            if (y < 200 && hash(x, y, 501) % 400 == 0) index = STARS + static_cast<int>(hash(x, y, 502) % 4);
            p.set(x, y, index);
        }
    }
    // Low hills across the bay, a few lights on them.
    for (int x = 0; x < W; ++x) {
        const int top = HORIZON - 6 - fractal2(x, 0, 120, 3, 503) * 22 / 4096;
        for (int y = top; y < HORIZON; ++y) p.set(x, y, SHORE + clamp((y - top) / 5, 0, 2));
        if (hash(x, 504) % 23 == 0) p.set(x, HORIZON - 3, STARS + static_cast<int>(hash(x, 508) % 4));
    }
    for (int y = HORIZON; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const int wave = (noise2(x, y * 8, 48, 505) - 2048) * 3 / 4096;
            p.set(x, y, SEA + clamp(dither((y - HORIZON) * 7 * 16 / (H - HORIZON), x, y) + wave, 0, 7));
        }
    }
    // The wheel's lights and the booth's sign mirrored in the water.
    for (int y = DECK + 22; y < H; ++y) {
        for (int x = HUB_X - RADIUS_X; x <= HUB_X + RADIUS_X; ++x) {
            const int column = (x - HUB_X) * 256 / RADIUS_X;
            const int strength = (256 - std::abs(column)) * (H - y) / (H - DECK);
            const int streak = noise2(x * 6, y, 18, 506);
            if (strength * 16 / 256 <= dither_level(x, y) + (streak < 2048 ? 6 : 0)) continue;
            p.set(x, y, SHIMMER + static_cast<int>((y / 2 + hash(x / 3, 507) % 6) % 6));
        }
    }
}

void pier(Painter& s) {
    iff::Picture& p = s.p;
    for (int x = 150; x < W; ++x) {  // the deck, then the posts under it
        for (int y = DECK; y < DECK + 10; ++y) {
            const int shade = y == DECK ? 5 : y < DECK + 3 ? 3 : (x % 24 == 0 ? 0 : 2);
            p.set(x, y, WOOD + shade);
        }
        if (x % 40 < 6) {
            for (int y = DECK + 10; y < DECK + 40; ++y) p.set(x, y, WOOD + (x % 40 < 2 ? 1 : 0));
        }
    }
    for (int x = 150; x < W; ++x) {  // the rail
        p.set(x, DECK - 12, WOOD + 4);
        if (x % 16 == 0) {
            for (int y = DECK - 12; y < DECK; ++y) p.set(x, y, WOOD + 3);
        }
    }
    // The ticket booth, its sign's border chasing round.
    const int bx0 = 196, bx1 = 276, by0 = DECK - 58;
    for (int y = by0; y < DECK; ++y) {
        for (int x = bx0; x < bx1; ++x) p.set(x, y, WOOD + (y < by0 + 20 ? 1 : 2) + (x < bx0 + 4 ? 1 : 0));
    }
    for (int y = by0 + 26; y < by0 + 40; ++y) {
        for (int x = bx0 + 16; x < bx1 - 16; ++x) p.set(x, y, STEEL + 3);  // the lit window
    }
    int step = 0;
    auto border = [&](int x, int y) { p.set(x, y, NEON + (step++ / 3) % 4); };
    for (int x = bx0 + 4; x < bx1 - 4; ++x) border(x, by0 + 4);
    for (int y = by0 + 4; y < by0 + 16; ++y) border(bx1 - 5, y);
    for (int x = bx1 - 5; x >= bx0 + 4; --x) border(x, by0 + 16);
    for (int y = by0 + 16; y >= by0 + 4; --y) border(bx0 + 4, y);
    for (int x = bx0 + 10; x < bx1 - 10; x += 6) {  // the letters, as dots
        for (int y = by0 + 8; y < by0 + 13; ++y) {
            if (hash(x, y, 510) % 3) p.set(x + static_cast<int>(hash(y, x, 511) % 3), y, NEON);
        }
    }
}

void wheel(Painter& s) {
    // The two legs of the stand, from the deck up to the hub.
    for (int side = -1; side <= 1; side += 2) {
        for (int w = 0; w < 4; ++w) s.line(HUB_X + side * 110 + w, DECK, HUB_X + side * 3 + w / 2, HUB_Y, STEEL + 1 + (w == 0 ? 1 : 0));
    }
    // Rim, inner ring and spokes.
    for (int a = 0; a < 1024 * 4; ++a) {
        const int angle = a / 4;
        s.p.set(around_x(angle, RADIUS_Y), around_y(angle, RADIUS_Y), STEEL + 3);
        s.p.set(around_x(angle, RADIUS_Y - 1), around_y(angle, RADIUS_Y - 1), STEEL + 2);
        s.p.set(around_x(angle, RADIUS_Y - 8), around_y(angle, RADIUS_Y - 8), STEEL + 1);
    }
    for (int spoke = 0; spoke < 16; ++spoke) {
        const int angle = spoke * 64;
        s.line(HUB_X, HUB_Y, around_x(angle, RADIUS_Y), around_y(angle, RADIUS_Y), STEEL + 1);
        s.line(around_x(angle, RADIUS_Y - 8), around_y(angle, RADIUS_Y - 8), around_x(angle + 32, RADIUS_Y),
               around_y(angle + 32, RADIUS_Y), STEEL);
    }
    // Bulbs on the rim, in order round it, and out along every other spoke,
    // so the chase runs round and outward at once.
    for (int j = 0; j < 64; ++j) {
        const int angle = j * 16;
        s.disc(around_x(angle, RADIUS_Y + 3), around_y(angle, RADIUS_Y + 3), 2, BULB + 2 * (j % 8));
    }
    for (int spoke = 0; spoke < 16; spoke += 2) {
        for (int r = 1; r <= 8; ++r) {
            const int radius = r * (RADIUS_Y - 14) / 8;
            s.disc(around_x(spoke * 64, radius), around_y(spoke * 64, radius), 1, BULB + 2 * ((r - 1) % 8));
        }
    }
    s.disc(HUB_X, HUB_Y, 5, STEEL + 3);
    s.disc(HUB_X, HUB_Y, 2, BULB);
    // Gondolas hanging level from the rim.
    for (int g = 0; g < 16; ++g) {
        const int angle = g * 64 + 32;
        const int gx = around_x(angle, RADIUS_Y), gy = around_y(angle, RADIUS_Y);
        const int colour = GONDOLA + 2 * (g % 8);
        for (int y = gy; y < gy + 4; ++y) s.p.set(gx, y, STEEL + 2);
        for (int y = gy + 4; y < gy + 16; ++y) {
            const int half = y < gy + 7 ? 5 + (y - gy - 4) * 2 : 11;
            for (int x = gx - half; x <= gx + half; ++x) {
                const bool window = y > gy + 7 && y < gy + 12 && (x - gx + 11) % 6 > 1;
                s.p.set(x, y, window ? STEEL + 3 : colour);
            }
        }
        for (int x = gx - 11; x <= gx + 11; ++x) s.p.set(x, gy + 16, STEEL);
    }
}

}  // namespace

iff::Picture draw_fairground() {
    Painter s;
    s.p.compress = false;
    s.p.x_aspect = 0;
    s.p.y_aspect = 0;
    s.p.camg = 0x8004;  // high resolution, interlaced
    palette(s);
    backdrop(s);
    pier(s);
    wheel(s);
    iff::Drng chase{0, 7, 2048, iff::DRNG_ACTIVE, {}, {}};  // 7.5 cells a second
    for (int k = 0; k < 8; ++k) chase.registers.push_back({k, BULB + 2 * k});
    s.p.ranges.push_back(chase);
    s.p.ranges.push_back(iff::Crng{SHIMMER, SHIMMER + 5, 3072, iff::CRNG_ACTIVE});
    s.p.ranges.push_back(iff::Crng{STARS, STARS + 3, 1024, iff::CRNG_ACTIVE | iff::CRNG_REVERSE});
    s.p.ranges.push_back(iff::Crng{NEON, NEON + 3, 1536, iff::CRNG_ACTIVE});
    return s.p;
}

}  // namespace samples
