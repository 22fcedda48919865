// SPDX-License-Identifier: MIT
// A volcano island at dusk: 320 x 200, one byte a pixel (PBM), its pixels
// 5:6 as on a 4:3 screen. Lava runs down the slopes into the sea, where it
// raises steam and shines on the water; the crater's glow pulses, the ash
// plume rises and the waves roll in.
//
// The ranges are written the way a PC paint program writes them: no CRNG
// range has its active bit set, every one with a rate and two or more
// entries cycles all the same; the glow's CRNG carries only the reverse bit.
// The plume and the waves are CCRT ranges, the waves running backward. Two
// more CRNG chunks do nothing, as such files have them: one entry at a rate,
// and a span at rate 0.
//
// All the paces divide 3.2 seconds, after which the whole scene repeats.
#include <algorithm>

#include "samples/art.h"
#include "samples/scenes/scenes.h"

namespace samples {

using namespace art;

namespace {

constexpr int W = 320;
constexpr int H = 200;
constexpr int HORIZON = 128;
constexpr int PEAK_X = 160, PEAK_Y = 54;

constexpr int SKY = 0;        // 32, zenith to horizon
constexpr int ROCK = 32;      // 16, shadow to rim-lit
constexpr int SEA = 48;       // 16, horizon to near
constexpr int SAND = 64;      // 8
constexpr int PALM = 72;      // 6
constexpr int CRUST = 78;     // 8, cooling lava beside the flows
// The ranges.
constexpr int LAVA = 128;     // 16
constexpr int GLOW = 144;     // 8
constexpr int PLUME = 152;    // 16
constexpr int WAVES = 168;    // 16
constexpr int SHINE = 184;    // 12
constexpr int STEAM = 196;    // 6

// Pixels are 5 wide to 6 high: distances on the screen.
int distance(int dx, int dy) {
    return static_cast<int>(isqrt(static_cast<uint32_t>(dx * dx * 25 + dy * dy * 36))) / 6;
}

void palette(iff::Picture& p) {
    p.ramp(SKY, SKY + 11, {22, 14, 54}, {96, 40, 96});
    p.ramp(SKY + 12, SKY + 23, {104, 42, 96}, {214, 92, 70});
    p.ramp(SKY + 24, SKY + 31, {222, 100, 68}, {252, 170, 80});
    p.ramp(ROCK, ROCK + 9, {10, 6, 14}, {50, 26, 40});
    p.ramp(ROCK + 10, ROCK + 15, {62, 30, 40}, {130, 60, 56});
    p.ramp(SEA, SEA + 15, {150, 70, 86}, {14, 10, 34});
    p.ramp(SAND, SAND + 7, {30, 20, 26}, {104, 64, 54});
    p.ramp(PALM, PALM + 5, {4, 4, 8}, {26, 16, 24});
    p.ramp(CRUST, CRUST + 7, {40, 10, 10}, {150, 40, 8});
    for (int k = 0; k < 16; ++k) {  // molten rock: two hot pulses a cycle
        const int t = (isin(k * 2048 / 16) + 4096) / 32;  // 0..256
        p.set_colour(LAVA + k, 180 + t * 75 / 256, 40 + t * 180 / 256, t * 90 / 256);
    }
    for (int k = 0; k < 8; ++k) {
        const int t = (isin(k * 1024 / 8) + 4096) / 32;
        p.set_colour(GLOW + k, 150 + t * 100 / 256, 50 + t * 90 / 256, 40 + t * 40 / 256);
    }
    for (int k = 0; k < 16; ++k) {  // ash: dark billows with lit edges
        const int t = (isin(k * 2048 / 16) + 4096) / 32;
        p.set_colour(PLUME + k, 40 + t * 70 / 256, 30 + t * 44 / 256, 44 + t * 42 / 256);
    }
    for (int k = 0; k < 16; ++k) {  // the swell, one crest a cycle catching the sky
        const int t = (isin(k * 1024 / 16) + 4096) / 32;
        const int crest = std::max(0, isin(k * 1024 / 16 + 128) - 3400) * 256 / 696;
        p.set_colour(WAVES + k, 40 + t * 50 / 256 + crest * 150 / 256, 24 + t * 24 / 256 + crest * 80 / 256,
                       56 + t * 30 / 256 + crest * 40 / 256);
    }
    for (int k = 0; k < 12; ++k) {
        const int t = k % 3 == 0 ? 256 : k % 3 == 1 ? 110 : 0;
        p.set_colour(SHINE + k, 60 + t * 195 / 256, 24 + t * 130 / 256, 44 - t * 20 / 256);
    }
    for (int k = 0; k < 6; ++k) {
        const int t = k == 0 ? 256 : k == 1 ? 170 : k == 5 ? 120 : 60;
        p.set_colour(STEAM + k, 110 + t * 140 / 256, 80 + t * 150 / 256, 100 + t * 140 / 256);
    }
    // The entries the idle CRNG span covers: a still ramp the rocks use.
    p.ramp(208, 223, {24, 14, 30}, {70, 34, 48});
    p.palette.resize(256);  // the whole table, as paint programs write it
}

// The cone's outline: steep near the top, spreading toward the shore.
int slope_top(int x) {
    const int dx = x < PEAK_X ? PEAK_X - x : x - PEAK_X;
    if (dx < 14) return PEAK_Y + 3 - (dx > 10 ? 3 : 0);  // the crater's rim and its dip
    const int left = std::max(0, 150 - (dx - 14));  // 150 at the rim, 0 at the foot
    const int fall = (HORIZON - PEAK_Y + 4) * (22500 - left * left) / 22500;
    return PEAK_Y + fall - 2 + (fractal2(x, 0, 24, 3, 401) - 2048) * 5 / 4096;
}

// A flow's middle at a height: wandering down from the crater.
int flow_x(int flow, int y) {
    const int spread[3] = {-70, 14, 92};
    const int t = (y - PEAK_Y) * 256 / (HORIZON - PEAK_Y);  // 0..256 down the slope
    return PEAK_X + (flow - 1) * 6 + spread[flow] * t * t / 65536 + (noise1(y, 10, 402 + flow) - 2048) * 8 / 4096;
}

void draw(iff::Picture& p) {
    // The sky, then the plume over it.
    for (int y = 0; y < HORIZON; ++y) {
        for (int x = 0; x < W; ++x) p.set(x, y, SKY + clamp(dither(y * 31 * 16 / HORIZON, x, y), 0, 31));
    }
    for (int y = 0; y < PEAK_Y + 4; ++y) {
        const int up = PEAK_Y + 4 - y;  // 0 at the crater
        const int centre = PEAK_X + up * up / 90 + (noise1(y, 16, 403) - 2048) * 10 / 4096;
        const int half = 12 + up * 9 / 10;
        for (int x = centre - half; x <= centre + half; ++x) {
            const int edge = (x - centre) * 256 / (half + 1);
            const int billow = fractal2(x * 2, y * 3, 28, 3, 404);
            const int density = (256 - (edge < 0 ? -edge : edge)) * 3 + billow / 12 - 300;
            if (density * 16 / 256 <= dither_level(x, y)) continue;
            // The index rises upward so that forward steps carry the ash up.
            p.set(x, y, PLUME + (up / 3 + billow * 6 / 4096) % 16);
        }
    }
    // The crater's glow on the underside of the plume.
    for (int y = PEAK_Y - 30; y < PEAK_Y + 4; ++y) {
        for (int x = PEAK_X - 30; x <= PEAK_X + 30; ++x) {
            const int d = distance(x - PEAK_X, y - PEAK_Y - 2);
            if (d >= 26 || (26 - d) * 16 / 26 <= dither_level(x, y)) continue;
            p.set(x, y, GLOW + d / 3 % 8);
        }
    }
    // The cone, rim-lit from the sunset on the left.
    for (int x = 0; x < W; ++x) {
        const int top = slope_top(x);
        for (int y = std::max(0, top); y < HORIZON; ++y) {
            const int facing = slope_top(x + 2) - slope_top(x - 2);  // > 0 where the slope faces left
            int shade = 4 + facing + (fractal2(x * 3, y * 2, 14, 3, 405) - 2048) * 4 / 4096 - (y - top) / 12;
            if (y - top < 2 && x < PEAK_X) shade += 5;
            const int index = y - top > 30 && hash(x, y, 406) % 2 ? 208 + clamp(shade + 4, 0, 15) : ROCK + clamp(shade, 0, 15);
            p.set(x, y, index);
        }
    }
    // The flows with their crust, and steam where they meet the sea.
    for (int flow = 0; flow < 3; ++flow) {
        for (int y = PEAK_Y + 2; y < HORIZON; ++y) {
            const int centre = flow_x(flow, y);
            const int half = 1 + (y - PEAK_Y) / 30;
            for (int x = centre - half - 2; x <= centre + half + 2; ++x) {
                if (y < slope_top(x)) continue;
                const int off = x < centre ? centre - x : x - centre;
                if (off > half) {
                    p.set(x, y, CRUST + clamp(7 - (off - half) * 3 + static_cast<int>(hash(x, y, 407) % 2), 0, 7));
                } else {
                    p.set(x, y, LAVA + (y + noise2(x * 8, y, 8, 408) * 5 / 4096) % 16);
                }
            }
        }
        const int mouth = flow_x(flow, HORIZON - 1);
        for (int up = 0; up < 22; ++up) {
            const int y = HORIZON - 1 - up;
            const int half = 2 + up / 3;
            for (int x = mouth - half; x <= mouth + half; ++x) {
                const int edge = (x - mouth) * 16 / (half + 1);
                if ((16 - (edge < 0 ? -edge : edge)) * (22 - up) / 22 <= dither_level(x, y)) continue;
                p.set(x + up / 4, y, STEAM + (up / 2 + static_cast<int>(hash(x, y, 409) % 2)) % 6);
            }
        }
    }
    // The sea: still water with the swell over it, and the lava's shine.
    for (int y = HORIZON; y < H; ++y) {
        const int near = y - HORIZON;
        const int depth = 4000 / (near + 8);
        for (int x = 0; x < W; ++x) {
            int index = SEA + clamp(dither(near * 15 * 16 / (H - HORIZON), x, y), 0, 15);
            const int texture = noise2(x * 2 * 8 / (near + 8), depth, 20, 410);
            if (texture > 2000) {
                // The index falls toward the viewer: backward steps bring the waves in.
                index = WAVES + ((depth + texture / 300) % 16 + 16) % 16;
            }
            p.set(x, y, index);
        }
    }
    for (int flow = 0; flow < 3; ++flow) {
        const int mouth = flow_x(flow, HORIZON - 1);
        for (int y = HORIZON; y < H - 10; ++y) {
            const int half = 2 + (y - HORIZON) / 6;
            for (int x = mouth - half; x <= mouth + half; ++x) {
                if ((H - 10 - y) * 16 / (H - 10 - HORIZON) <= dither_level(x, y) || hash(x, y, 411) % 3 == 0) continue;
                p.set(x, y, SHINE + static_cast<int>((y + hash(x / 2, 412) % 4) % 12));
            }
        }
    }
    // A spit of beach in the foreground with two palms.
    auto beach_top = [](int x) {
        return H - 6 - std::max(0, 110 - x) * 22 / 110 + (fractal2(x, 0, 40, 2, 413) - 2048) * 4 / 4096;
    };
    for (int x = 0; x < W; ++x) {
        const int top = beach_top(x);
        for (int y = top; y < H; ++y) p.set(x, y, SAND + clamp((y - top) / 2 + static_cast<int>(hash(x, y, 414) % 2), 0, 7));
    }
    const int palm_x[2] = {30, 70}, palm_h[2] = {96, 72}, lean[2] = {26, -18};
    for (int j = 0; j < 2; ++j) {
        const int base = beach_top(palm_x[j]) + 3;
        int top_x = 0, top_y = 0;
        for (int t = 0; t < palm_h[j]; ++t) {  // a curved trunk, thinner toward the top
            const int x = palm_x[j] + lean[j] * t * t / (palm_h[j] * palm_h[j]);
            for (int w = -1; w < 3 - t * 2 / palm_h[j]; ++w) p.set(x + w, base - t, PALM + (t % 5 == 0 ? 2 : 1));
            top_x = x;
            top_y = base - t;
        }
        for (int frond = 0; frond < 8; ++frond) {  // arching fronds, tapering
            const int angle = -70 + frond * 660 / 7 + static_cast<int>(hash(frond, j, 415) % 30);
            const int reach = 24 + static_cast<int>(hash(frond, j, 416) % 10);
            for (int q = 0; q < reach * 4; ++q) {  // in quarter pixels along the frond
                const int fx = top_x + 1 + icos(angle) * q * 6 / 5 / 4 / 4096;
                const int fy = top_y - isin(angle) * q * 3 / 4 / 4 / 4096 + q * q / (36 * 16);
                const int leaf = 1 + (reach * 4 - q) * 3 / (reach * 4);  // leaflets hang below
                for (int y = fy - 1; y <= fy + leaf; ++y) p.set(fx, y, PALM + (y == fy - 1 ? 3 : 1));
            }
        }
    }
}

}  // namespace

iff::Picture draw_volcano() {
    iff::Picture p(iff::Form::pbm, W, H, 8);
    p.compress = true;
    p.x_aspect = 5;
    p.y_aspect = 6;
    palette(p);
    draw(p);
    auto& ranges = p.ranges;
    ranges.push_back(iff::Crng{LAVA, LAVA + 15, 4096, 0});                     // 15 steps/s
    ranges.push_back(iff::Crng{GLOW, GLOW + 7, 2048, iff::CRNG_REVERSE});      // 7.5 steps/s
    ranges.push_back(iff::Ccrt{1, PLUME, PLUME + 15, 0, 200000});              // 5 steps/s
    ranges.push_back(iff::Ccrt{-1, WAVES, WAVES + 15, 0, 100000});             // 10 steps/s
    ranges.push_back(iff::Crng{SHINE, SHINE + 11, 3072, 0});                   // 11.25 steps/s
    ranges.push_back(iff::Crng{STEAM, STEAM + 5, 6144, 0});                    // 22.5 steps/s
    ranges.push_back(iff::Crng{0, 0, 2730, 0});                                // one entry: nothing moves
    ranges.push_back(iff::Crng{208, 223, 0, 0});                               // rate 0: still
    return p;
}

}  // namespace samples
