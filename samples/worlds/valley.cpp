// SPDX-License-Identifier: MIT
// A mountain valley through the day: 640 x 480, 256 colours. Far peaks with
// snow, green hills, a dark forest on the far shore, a lake, a waterfall
// down a cliff into it with mist at its foot, a village whose chimneys
// smoke and whose windows light up at night, and a meadow in the wind with
// flowers, fireflies and trees in front.
//
// The day is in the palettes. The sky is drawn in bands of 8 rows, one
// colour each; whatever shows only at some hours (the sun at five places
// along its way, the moon, the stars, the rain) is drawn with colours of
// its own that, while it is hidden, repeat the band of sky behind it
// exactly. So each palette shows the sun where it stands at its hour; it
// moves on at once as an hour's hold ends, and the fade to the next hour
// follows with the sun in its new place, so that a fade never shows two
// suns (see day_lights). Forward
// cycling carries a colour from entry i to entry i + 1: whatever moves
// forward has its index rising the way it goes (the falls and the rain
// downward, smoke upward, the grass' waves along the wind).
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/json_scene.h"
#include "samples/art.h"
#include "samples/worlds/worlds.h"

namespace samples {

using namespace art;

namespace {

constexpr int W = 640;
constexpr int H = 480;
constexpr int BAND_ROWS = 8;
constexpr int BANDS = 36;  // the sky's rows 0..287

// The colour table.
constexpr int OUTLINE = 1;
constexpr int SKY = 2;       // 36 bands, the zenith first
constexpr int RAIN = 38;     // 36: one a band, repeating it or streaked
constexpr int DISC = 74;     // 6 discs x 5 bands: the suns and the moon
constexpr int DISC_BANDS = 5;
constexpr int STAR = 104;    // 8: one a band of the top 8
constexpr int FAR = 112;     // 8, far mountain rock, dark to light
constexpr int SNOW = 120;    // 4
constexpr int HILL = 124;    // 8
constexpr int FOREST = 132;  // 6
constexpr int CLIFF = 138;   // 8
constexpr int FALLS = 146;   // 12, range
constexpr int MIST = 158;    // 6, range
constexpr int LAKE = 164;    // 12, far to near
constexpr int GLINT = 176;   // 8, range
constexpr int WALL = 184;    // 6
constexpr int ROOF = 190;    // 4
constexpr int WINDOW = 194;  // 8, range
constexpr int SMOKE = 202;   // 10, range
constexpr int GRASS = 212;   // 16, range
constexpr int TUFT = 228;    // 6: 3 dark grass, 3 earth of the path
constexpr int FLOWER = 234;  // 6, range
constexpr int FIREFLY = 240; // 6, range
constexpr int BALLOON = 246; // 8
constexpr int BIRD = 254;    // 2

constexpr int LAKE_TOP = 300;
constexpr int SHORE = 370;

struct Disc {
    int x, y, r;
};
// Sunrise, morning, noon, afternoon, sunset, and the moon. The setting sun
// stands low in the saddle between two far peaks, its lower part behind
// the ridge: the mountains are drawn over the sky, its discs included.
constexpr Disc DISCS[6] = {{196, 176, 14}, {226, 110, 12}, {340, 54, 12}, {486, 100, 12}, {562, 220, 15}, {452, 60, 9}};
constexpr int MOON = 5;

int band_of(int y) { return clamp(y / BAND_ROWS, 0, BANDS - 1); }
int first_band(const Disc& d) { return band_of(d.y - d.r); }

// ---- The picture ----

// The far range: peaks as cones of their own, rough at their edges. The
// face of a peak that looks west is lit.
struct Peak {
    int x, top, half;
};
constexpr Peak PEAKS[] = {{150, 190, 80}, {262, 122, 120}, {352, 168, 70}, {428, 112, 110},
                          {520, 176, 80}, {600, 196, 70},  {700, 160, 110}};
constexpr int FOOT = 268;

// The height of the range at x, and which peak is in front there.
int far_ridge(int x, int* which = nullptr) {
    int best = FOOT;
    for (int i = 0; i < static_cast<int>(sizeof PEAKS / sizeof PEAKS[0]); ++i) {
        const Peak& p = PEAKS[i];
        const int y = p.top + std::abs(x - p.x) * (FOOT - p.top) / p.half;
        if (y < best) {
            best = y;
            if (which) *which = i;
        }
    }
    const int rough = (fractal2(x, 0, 40, 5, 11) - 2048) * (8 + (FOOT - best) / 5) / 2048;
    return clamp(best + rough, 100, FOOT);
}

int hill_ridge(int x) { return 258 + (fractal2(x, 5, 96, 3, 23) - 2048) * 20 / 2048 - (x > 470 ? (x - 470) / 8 : 0); }

int cliff_top(int x) {  // the cliff on the left, falling to the lake
    const int t = x * 4096 / 180;
    return 150 + static_cast<int>(static_cast<int64_t>(t) * t * 150 / (4096LL * 4096)) +
           (fractal2(x, 9, 24, 3, 31) - 2048) * 8 / 2048;
}

int cliff_right(int y) { return 168 + (y - 290) / 3 + (fractal2(0, y, 20, 3, 37) - 2048) * 10 / 2048; }

struct Valley {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(static_cast<size_t>(W) * H, 0);
    std::vector<uint8_t> sky = std::vector<uint8_t>(static_cast<size_t>(W) * H, 0);  // still open sky

    void put(int x, int y, int index) {
        if (x >= 0 && x < W && y >= 0 && y < H) pixels[static_cast<size_t>(y) * W + x] = static_cast<uint8_t>(index);
    }
    int at(int x, int y) const { return pixels[static_cast<size_t>(y) * W + x]; }
    bool open_sky(int x, int y) const {
        return x >= 0 && x < W && y >= 0 && y < H && sky[static_cast<size_t>(y) * W + x];
    }
};

void draw_sky(Valley& v) {
    for (int y = 0; y < BANDS * BAND_ROWS; ++y) {
        for (int x = 0; x < W; ++x) {
            v.put(x, y, SKY + band_of(y));
            v.sky[static_cast<size_t>(y) * W + x] = 1;
        }
    }
    // Rain: slanting streaks, each pixel the rain colour of its band.
    for (int i = 0; i < 900; ++i) {
        const int x0 = static_cast<int>(hash(i, 1, 71) % (W + 80)) - 40;
        const int y0 = static_cast<int>(hash(i, 2, 71) % (BANDS * BAND_ROWS));
        const int length = 5 + static_cast<int>(hash(i, 3, 71) % 7);
        for (int k = 0; k < length; ++k) {
            const int x = x0 - k / 3;
            const int y = y0 + k;
            if (y < BANDS * BAND_ROWS) v.put(x, y, RAIN + band_of(y));
        }
    }
    // Stars in the top 8 bands.
    for (int i = 0; i < 260; ++i) {
        const int x = static_cast<int>(hash(i, 4, 73) % W);
        const int y = static_cast<int>(hash(i, 5, 73) % (8 * BAND_ROWS));
        v.put(x, y, STAR + band_of(y));
    }
    // The discs, each in its own colours band by band.
    for (int d = 0; d < 6; ++d) {
        const Disc& disc = DISCS[d];
        for (int y = disc.y - disc.r; y <= disc.y + disc.r; ++y) {
            for (int x = disc.x - disc.r; x <= disc.x + disc.r; ++x) {
                const int dx = x - disc.x, dy = y - disc.y;
                if (dx * dx + dy * dy > disc.r * disc.r + disc.r / 2) continue;
                v.put(x, y, DISC + d * DISC_BANDS + clamp(band_of(y) - first_band(disc), 0, DISC_BANDS - 1));
            }
        }
    }
}

void close_sky(Valley& v, int x, int y, int index) {
    v.put(x, y, index);
    if (x >= 0 && x < W && y >= 0 && y < H) v.sky[static_cast<size_t>(y) * W + x] = 0;
}

void draw_mountains(Valley& v) {
    for (int x = 0; x < W; ++x) {
        int which = 0;
        const int ridge = far_ridge(x, &which);
        const Peak& peak = PEAKS[which];
        const bool west_face = x < peak.x;
        const int snowline = 186 + (noise1(x, 40, 43) - 2048) * 14 / 2048;
        for (int y = ridge; y < LAKE_TOP; ++y) {
            // Gullies run down the faces: noise stretched along their fall.
            const int along = west_face ? x + (y - peak.top) / 2 : x - (y - peak.top) / 2;
            const int gully = (fractal2(along * 3, y / 2, 24, 3, 41) - 2048) * 5 / 2048;
            const int grain = (noise2(x, y, 4, 45) - 2048) * 2 / 2048;
            int shade = (west_face ? 5 : 2) + gully + grain - (y - ridge) / 60;
            // The crest catches the light on both sides.
            if (y - ridge < 2) shade += 1;
            const int snow_noise = (fractal2(x, y, 10, 3, 47) - 2048) * 16 / 2048;
            if (y + snow_noise < snowline && y - ridge < 70) {
                close_sky(v, x, y, SNOW + clamp((west_face ? 3 : 1) + gully / 3, 0, 3));
            } else {
                close_sky(v, x, y, FAR + clamp(shade, 0, 7));
            }
        }
    }
    for (int x = 0; x < W; ++x) {
        const int ridge = hill_ridge(x);
        for (int y = ridge; y < LAKE_TOP; ++y) {
            const int grain = (fractal2(x, y, 16, 3, 47) - 2048) * 3 / 2048;
            const int shade = 6 - (y - ridge) / 6 + grain + dither(8, x, y) - 1;
            close_sky(v, x, y, HILL + clamp(shade, 0, 7));
        }
    }
    // The forest on the far shore: pointed firs in a row.
    for (int i = 0; i < 150; ++i) {
        const int cx = static_cast<int>(hash(i, 6, 53) % W);
        const int height = 10 + static_cast<int>(hash(i, 7, 53) % 16);
        const int base = LAKE_TOP;
        for (int y = base - height; y < base; ++y) {
            const int half = (y - (base - height)) * 4 / 10 + 1;
            for (int x = cx - half; x <= cx + half; ++x) {
                close_sky(v, x, y, FOREST + (x < cx ? 3 : 1) + ((y + x) % 5 == 0 ? 1 : 0));
            }
        }
    }
    for (int x = 0; x < W; ++x) {
        for (int y = LAKE_TOP - 7; y < LAKE_TOP; ++y) close_sky(v, x, y, FOREST + (y & 1));
    }
}

void draw_village(Valley& v) {
    struct House {
        int x, base, w, h;
        bool smoke;
    };
    const House houses[] = {{480, 296, 26, 15, false}, {512, 292, 30, 17, true}, {548, 297, 22, 13, false},
                            {574, 290, 28, 16, true},  {606, 295, 24, 14, false}};
    // The knoll they stand on.
    for (int x = 460; x < W; ++x) {
        const int top = 284 - (x - 460) / 12 + (noise1(x, 18, 59) - 2048) * 3 / 2048;
        for (int y = top; y < LAKE_TOP + 2; ++y) close_sky(v, x, y, HILL + clamp(5 - (y - top) / 4, 1, 6));
    }
    for (const House& house : houses) {
        const int left = house.x, right = house.x + house.w, top = house.base - house.h;
        for (int y = top; y < house.base; ++y) {
            for (int x = left; x < right; ++x) close_sky(v, x, y, WALL + (x < left + house.w / 3 ? 4 : 2) - (y > house.base - 3 ? 1 : 0));
        }
        // A gable roof, lit on the left.
        const int roof_h = house.w / 2 - 2;
        for (int y = top - roof_h; y < top + 1; ++y) {
            const int half = (y - (top - roof_h)) * (house.w / 2 + 2) / (roof_h + 1);
            const int mid = left + house.w / 2;
            for (int x = mid - half; x <= mid + half; ++x) close_sky(v, x, y, ROOF + (x < mid ? 3 : 1));
        }
        // Windows and a door.
        for (int wx = left + 4; wx + 3 < right - 2; wx += 8) {
            for (int y = top + 4; y < top + 8; ++y) {
                for (int x = wx; x < wx + 3; ++x) close_sky(v, x, y, WINDOW + static_cast<int>(hash(wx, house.x, 61) % 8));
            }
        }
        for (int y = house.base - 7; y < house.base; ++y) {
            for (int x = left + house.w / 2 - 2; x < left + house.w / 2 + 2; ++x) close_sky(v, x, y, ROOF);
        }
        if (!house.smoke) continue;
        // The chimney, and its smoke rising and drifting east.
        const int cx = left + house.w * 3 / 4, cy = top - roof_h / 2 - 4;
        for (int y = cy; y < cy + 7; ++y) {
            for (int x = cx; x < cx + 3; ++x) close_sky(v, x, y, WALL);
        }
        for (int rise = 1; rise < 90; ++rise) {
            const int y = cy - rise;
            const int drift = rise * rise / 140 + (isin(rise * 18 + house.x) * 3) / 4096;
            const int half = 1 + rise / 14;
            for (int x = cx + 1 + drift - half; x <= cx + 1 + drift + half; ++x) {
                // Thinner towards its edge and its top.
                const int edge = std::abs(x - (cx + 1 + drift)) * 16 / (half + 1);
                if (static_cast<int>(hash(x, y, 67) % 100) < 100 - rise / 2 - edge * 3) {
                    v.put(x, y, SMOKE + (rise / 3) % 10);
                    if (x >= 0 && x < W) v.sky[static_cast<size_t>(y) * W + x] = 0;
                }
            }
        }
    }
}

void draw_cliff_and_falls(Valley& v) {
    for (int x = 0; x < 230; ++x) {
        for (int y = cliff_top(x); y < SHORE + 10; ++y) {
            if (x > cliff_right(y)) continue;
            // Strata and cracks in the rock, darker low down.
            const int strata = (isin(y * 14 + x * 2 + (fractal2(x, y, 32, 2, 79) >> 3)) + 4096) / 2800;
            const int grain = (fractal2(x, y, 10, 4, 83) - 2048) * 5 / 2048;
            close_sky(v, x, y, CLIFF + clamp(3 + strata - (y - 200) / 70 + grain - (x > cliff_right(y) - 5 ? 2 : 0), 0, 7));
        }
    }
    // Grass along the cliff's top.
    for (int x = 0; x < 180; ++x) {
        const int top = cliff_top(x);
        const int depth = 3 + static_cast<int>(hash(x, 0, 81) % 3);
        for (int y = top - 1; y < top + depth; ++y) close_sky(v, x, y, HILL + clamp(6 - (y - top), 2, 7));
    }
    // The falls: a channel down the rock into the lake.
    const int top = cliff_top(100) - 2;
    for (int y = top; y < 338; ++y) {
        const int spread = (y - top) / 14;
        const int left = 90 - spread - (y > 320 ? (y - 320) / 2 : 0);
        const int right = 110 + spread / 2 + (y > 320 ? (y - 320) / 2 : 0);
        for (int x = left; x <= right; ++x) {
            const int streak = static_cast<int>(hash(x, 0, 89) % 5);
            close_sky(v, x, y, FALLS + ((y + streak * 3) / 2) % 12);
        }
    }
}

void draw_lake(Valley& v) {
    for (int y = LAKE_TOP; y < SHORE + 8; ++y) {
        const int shore = SHORE;
        for (int x = 0; x < W; ++x) {
            const int edge = SHORE + (fractal2(x, 0, 40, 3, 97) - 2048) * 6 / 2048;
            if (y >= edge) continue;
            if (x <= cliff_right(y) && y >= cliff_top(x)) continue;
            // Far to near, with long ripples between the shades.
            const int level16 = (y - LAKE_TOP) * 16 * 12 / (shore - LAKE_TOP);
            const int ripple = (noise2(x / 6, y * 3, 8, 101) - 2048) * 10 / 2048;
            close_sky(v, x, y, LAKE + clamp(dither(level16 + ripple, x, y), 0, 11));
        }
    }
    // Glints: short strokes, thicker under the sun's way.
    for (int i = 0; i < 700; ++i) {
        const int y = LAKE_TOP + 2 + static_cast<int>(hash(i, 8, 103) % (SHORE - LAKE_TOP - 6));
        const int x = 170 + static_cast<int>(hash(i, 9, 103) % (W - 170));
        const int length = 2 + (y - LAKE_TOP) / 10 + static_cast<int>(hash(i, 10, 103) % 4);
        const int phase = static_cast<int>(hash(i, 11, 103) % 8);
        for (int k = 0; k < length; ++k) {
            const int index = v.at(x + k < W ? x + k : W - 1, y);
            if (index >= LAKE && index < LAKE + 12) v.put(x + k, y, GLINT + (phase + k / 2) % 8);
        }
    }
    // Mist at the foot of the falls.
    for (int y = 300; y < 352; ++y) {
        for (int x = 30; x < 200; ++x) {
            const int dx = (x - 102) * 4096 / 80, dy = (y - 334) * 4096 / 18;
            const int r = (dx / 64) * (dx / 64) + (dy / 64) * (dy / 64);  // 4096 at the edge
            const int density = 16 - r * 16 / 4096 + (noise2(x, y, 10, 107) - 2048) * 6 / 2048;
            if (density > dither_level(x, y)) v.put(x, y, MIST + ((x / 5 + y / 3) % 6));
        }
    }
}

void draw_meadow(Valley& v) {
    for (int x = 0; x < W; ++x) {
        const int edge = SHORE + (fractal2(x, 0, 40, 3, 97) - 2048) * 6 / 2048;
        for (int y = edge; y < H; ++y) {
            if (x <= cliff_right(y) && y >= cliff_top(x) && y < SHORE + 10) continue;
            // Waves of wind across the grass, slanting as they come nearer.
            const int wave = (x + y * 3 + (fractal2(x, y, 24, 2, 109) >> 6)) / 7;
            v.put(x, y, GRASS + ((wave % 16) + 16) % 16);
        }
    }
    // The path from the front to the village.
    for (int y = SHORE; y < H; ++y) {
        const int t = (y - SHORE) * 4096 / (H - SHORE);
        const int centre = 560 - (560 - 300) * t / 4096 + isin(t / 8) * 30 / 4096;
        const int half = 2 + (y - SHORE) * 26 / (H - SHORE);
        for (int x = centre - half; x <= centre + half; ++x) {
            const int edge = std::abs(x - centre) * 4 / (half + 1);
            v.put(x, y, TUFT + 3 + clamp(2 - edge + (static_cast<int>(hash(x, y, 113) % 3) == 0 ? -1 : 0), 0, 2));
        }
    }
    // Dark tufts and flowers.
    for (int i = 0; i < 1600; ++i) {
        const int x = static_cast<int>(hash(i, 12, 127) % W);
        const int y = SHORE + 4 + static_cast<int>(hash(i, 13, 127) % (H - SHORE - 4));
        const int idx = v.at(x, y);
        if (idx < GRASS || idx >= GRASS + 16) continue;
        const int tall = 2 + (y - SHORE) / 25;
        for (int k = 0; k < tall; ++k) v.put(x + (k & 1 ? 0 : (i & 1)), y - k, TUFT + static_cast<int>(hash(i, 14, 127) % 3));
    }
    for (int i = 0; i < 900; ++i) {
        const int x = static_cast<int>(hash(i, 15, 131) % W);
        const int y = SHORE + 8 + static_cast<int>(hash(i, 16, 131) % (H - SHORE - 8));
        const int idx = v.at(x, y);
        if (idx < GRASS || idx >= GRASS + 16) continue;
        const int colour = FLOWER + static_cast<int>(hash(i, 17, 131) % 6);
        v.put(x, y, colour);
        if (y > 420) v.put(x + 1, y, colour);
    }
}

void draw_trees(Valley& v) {
    // Two trees in front, dark against the meadow, and fireflies about them.
    struct Tree {
        int x, y, rx, ry, trunk;
    };
    const Tree trees[] = {{40, 370, 78, 96, 24}, {622, 404, 62, 70, 16}};
    for (const Tree& t : trees) {
        for (int y = t.y; y < H; ++y) {
            for (int x = t.x - t.trunk / 2; x < t.x + t.trunk / 2; ++x) v.put(x, y, FOREST + (x < t.x ? 1 : 0));
        }
        for (int y = t.y - t.ry; y < t.y + t.ry / 2; ++y) {
            for (int x = t.x - t.rx; x <= t.x + t.rx; ++x) {
                const int dx = (x - t.x) * 64 / t.rx, dy = (y - t.y) * 64 / t.ry;
                const int leafy = (fractal2(x, y, 14, 3, 137) - 2048) * 900 / 2048;
                if (dx * dx + dy * dy > 4096 + leafy) continue;
                // Lit on the upper left.
                const int light = (-dx - dy) / 30 + (noise2(x, y, 5, 139) - 2048) / 1024;
                if (x >= 0 && x < W && y >= 0) close_sky(v, x, y, FOREST + clamp(1 + light, 0, 2));
            }
        }
    }
    for (int i = 0; i < 420; ++i) {
        const int x = static_cast<int>(hash(i, 18, 149) % W);
        const int y = 250 + static_cast<int>(hash(i, 19, 149) % (H - 250));
        if (v.at(x, y) == FOREST + 1) v.put(x, y, FIREFLY + static_cast<int>(hash(i, 20, 149) % 6));
    }
}

std::vector<uint8_t> draw_valley() {
    Valley v;
    draw_sky(v);
    draw_mountains(v);
    draw_cliff_and_falls(v);
    draw_lake(v);
    draw_village(v);
    draw_meadow(v);
    draw_trees(v);
    return v.pixels;
}

// ---- The overlays ----

struct Picture {
    int width, height;
    std::vector<uint8_t> pixels;
};

Picture balloon() {
    Picture p{34, 48, std::vector<uint8_t>(34 * 48, 0)};
    auto put = [&](int x, int y, int index) {
        if (x >= 0 && x < p.width && y >= 0 && y < p.height) p.pixels[static_cast<size_t>(y) * p.width + x] = static_cast<uint8_t>(index);
    };
    // The envelope: gores of red and cream, lit on the left, narrowing to
    // its mouth.
    for (int y = 0; y < 36; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const int dx = x - 17, dy = y - 16;
            int rx = 16;
            if (y > 16) rx = 16 - (y - 16) * (y - 16) * 11 / 400;
            if (std::abs(dx) > rx || (y <= 16 && dx * dx * 256 / (16 * 16) + dy * dy * 256 / (16 * 16) > 256)) continue;
            const int gore = ((dx * 3 + rx * 3) / (rx > 0 ? rx : 1)) % 2;
            const bool lit = dx < 3 - dy / 4;
            put(x, y, BALLOON + gore * 2 + (lit ? 0 : 1));
        }
    }
    // Ropes, the burner and the basket.
    for (int y = 36; y < 42; ++y) {
        put(11 + (y - 36) / 2, y, BALLOON + 5);
        put(23 - (y - 36) / 2, y, BALLOON + 5);
    }
    put(17, 37, BALLOON + 6);
    put(17, 38, BALLOON + 6);
    for (int y = 42; y < 48; ++y) {
        for (int x = 13; x < 22; ++x) put(x, y, BALLOON + (x < 16 ? 4 : 7));
    }
    return p;
}

Picture birds() {
    Picture p{30, 12, std::vector<uint8_t>(30 * 12, 0)};
    const int at[][2] = {{3, 4}, {11, 1}, {16, 6}, {24, 3}, {8, 9}};
    for (const auto& b : at) {
        for (int k = -3; k <= 3; ++k) {
            const int y = b[1] - (std::abs(k) == 3 ? 0 : std::abs(k) == 2 ? 1 : std::abs(k) == 1 ? 1 : 0);
            const int x = b[0] + k;
            if (x >= 0 && x < p.width && y >= 0 && y < p.height) p.pixels[static_cast<size_t>(y) * p.width + x] = BIRD;
        }
    }
    return p;
}

// ---- The palettes ----

struct Colour {
    int r, g, b;
};

Colour mix(Colour a, Colour b, int t, int scale) {
    return {lerp(a.r, b.r, t, scale), lerp(a.g, b.g, t, scale), lerp(a.b, b.b, t, scale)};
}
Colour scaled(Colour c, int percent) { return {c.r * percent / 100, c.g * percent / 100, c.b * percent / 100}; }

// The light of one hour.
struct Light {
    const char* name;
    Colour zenith, horizon;
    Colour ambient;   // what lit things are multiplied by, in 256ths
    int sun;          // which disc shows, or -1
    Colour sun_colour;
    int haze;         // how far far things take the horizon's colour, in 256ths
    int windows;      // how bright the windows glow, 0..256
    int stars;        // 0..256
    bool night_life;  // fireflies
    bool rain;
};

const Light LIGHTS[] = {
    {"night", {2, 4, 16}, {18, 26, 54}, {52, 62, 104}, MOON, {236, 236, 214}, 60, 256, 256, true, false},
    {"dawn", {46, 56, 118}, {252, 158, 96}, {182, 136, 128}, 0, {255, 196, 120}, 130, 120, 0, false, false},
    {"morning", {66, 128, 218}, {206, 224, 240}, {224, 222, 228}, 1, {255, 250, 228}, 110, 0, 0, false, false},
    {"noon", {34, 104, 228}, {166, 208, 250}, {256, 256, 252}, 2, {255, 255, 238}, 90, 0, 0, false, false},
    {"afternoon", {48, 108, 206}, {224, 214, 196}, {248, 232, 208}, 3, {255, 240, 200}, 110, 0, 0, false, false},
    {"dusk", {60, 46, 116}, {255, 118, 58}, {196, 120, 104}, 4, {255, 140, 60}, 140, 200, 0, false, false},
    {"twilight", {12, 14, 48}, {96, 52, 96}, {88, 78, 118}, -1, {0, 0, 0}, 100, 256, 150, true, false},
    {"rain night", {22, 25, 32}, {22, 25, 32}, {40, 45, 58}, -1, {0, 0, 0}, 90, 220, 0, false, true},
    {"rain day", {112, 118, 128}, {112, 118, 128}, {150, 156, 166}, -1, {0, 0, 0}, 170, 40, 0, false, true},
    {"rain dusk", {74, 62, 70}, {74, 62, 70}, {116, 92, 92}, -1, {0, 0, 0}, 160, 200, 0, false, true},
};
constexpr int LIGHT_COUNT = static_cast<int>(sizeof LIGHTS / sizeof LIGHTS[0]);

// Whether a fade from one light to the other would move the sun: a sun in
// each, in different places (the moon is not one).
bool moves_sun(const Light& from, const Light& to) {
    return from.sun >= 0 && from.sun != MOON && to.sun >= 0 && to.sun != MOON && from.sun != to.sun;
}

Colour lit(Colour albedo, const Light& l, int percent = 100) {
    return {albedo.r * l.ambient.r / 256 * percent / 100, albedo.g * l.ambient.g / 256 * percent / 100,
            albedo.b * l.ambient.b / 256 * percent / 100};
}
Colour hazed(Colour c, const Light& l, int amount) { return mix(c, l.horizon, amount * l.haze / 256, 256); }

Colour sky_band(const Light& l, int band) {
    // A little more of the zenith's colour high up.
    const int t = band * band * 256 / ((BANDS - 1) * (BANDS - 1)) / 2 + band * 128 / (BANDS - 1);
    return mix(l.zenith, l.horizon, t, 256);
}

struct Cycle {
    int low, high, rate;
};

struct PaletteOut {
    std::array<Colour, 256> colours{};
    std::vector<Cycle> cycles;
};

PaletteOut make_palette(const Light& l) {
    PaletteOut out;
    auto& c = out.colours;
    c[0] = lit({10, 10, 14}, l);
    c[OUTLINE] = lit({26, 24, 30}, l);
    for (int b = 0; b < BANDS; ++b) {
        c[SKY + b] = sky_band(l, b);
        // Rain: every third band a streak, the others the sky itself.
        c[RAIN + b] = l.rain && b % 3 == 0 ? mix(sky_band(l, b), {220, 226, 236}, 70, 256) : sky_band(l, b);
    }
    for (int d = 0; d < 6; ++d) {
        for (int j = 0; j < DISC_BANDS; ++j) {
            const Colour behind = sky_band(l, std::min(BANDS - 1, first_band(DISCS[d]) + j));
            Colour shown = l.sun_colour;
            if (d == MOON) shown = mix(l.sun_colour, {150, 156, 170}, j == 2 ? 40 : 0, 256);
            c[DISC + d * DISC_BANDS + j] = d == l.sun ? shown : behind;
        }
    }
    for (int s = 0; s < 8; ++s) {
        // Stars of different brightness; by day the sky of their band.
        const int bright = (s * 5) % 8;
        c[STAR + s] = mix(sky_band(l, s), {255, 250, 235}, l.stars * (60 + bright * 24) / 256, 256);
    }
    const int rock_shades[8] = {48, 58, 68, 78, 88, 98, 108, 118};
    for (int i = 0; i < 8; ++i) {
        c[FAR + i] = hazed(lit(scaled({122, 126, 142}, rock_shades[i]), l), l, 120);
        c[HILL + i] = hazed(lit(scaled({72, 112, 56}, 56 + i * 9), l), l, 40);
        c[CLIFF + i] = lit(scaled({118, 104, 92}, 42 + i * 10), l);
    }
    for (int i = 0; i < 4; ++i) c[SNOW + i] = hazed(lit(scaled({238, 242, 255}, 70 + i * 10), l), l, 70);
    for (int i = 0; i < 6; ++i) c[FOREST + i] = lit(scaled({30, 62, 38}, 48 + i * 14), l);
    // The falls: streaks of foam and clear water.
    const int falls[12] = {100, 82, 70, 90, 62, 76, 96, 68, 58, 84, 74, 92};
    for (int i = 0; i < 12; ++i) c[FALLS + i] = lit(scaled({214, 232, 248}, falls[i]), l);
    const int mist[6] = {72, 80, 88, 84, 76, 70};
    // The lake takes the sky's colours, darker the nearer it is.
    for (int i = 0; i < 12; ++i) {
        const Colour reflected = mix(sky_band(l, BANDS - 1), sky_band(l, 4), i * 256 / 11, 256);
        c[LAKE + i] = mix(scaled(reflected, 78 - i * 2), lit({24, 54, 66}, l), 90, 256);
    }
    for (int i = 0; i < 6; ++i) c[MIST + i] = mix(lit(scaled({220, 228, 236}, mist[i]), l), c[LAKE + 3], 60, 256);
    const Colour shine = l.sun >= 0 ? l.sun_colour : mix(c[LAKE + 4], {255, 210, 140}, l.windows / 3, 256);
    const int glint[8] = {100, 30, 0, 0, 60, 0, 15, 0};
    // Brighter the brighter the hour; faint in the rain.
    const int sparkle = l.rain ? 100 : 110 + (l.ambient.r + l.ambient.g + l.ambient.b) / 6;
    for (int i = 0; i < 8; ++i) c[GLINT + i] = mix(c[LAKE + 5], shine, glint[i] * sparkle / 256, 100);
    for (int i = 0; i < 6; ++i) c[WALL + i] = lit(scaled({206, 188, 160}, 52 + i * 10), l);
    for (int i = 0; i < 4; ++i) c[ROOF + i] = lit(scaled({156, 62, 46}, 56 + i * 14), l);
    // Windows: glass by day; lamplight at night, flickering.
    const int flicker[8] = {100, 92, 100, 84, 98, 100, 88, 96};
    for (int i = 0; i < 8; ++i) {
        c[WINDOW + i] = mix(lit({70, 80, 94}, l), scaled({255, 196, 96}, flicker[i]), l.windows, 256);
    }
    const int smoke[10] = {84, 92, 100, 94, 86, 80, 88, 96, 90, 82};
    for (int i = 0; i < 10; ++i) c[SMOKE + i] = hazed(lit(scaled({188, 188, 194}, smoke[i]), l), l, 60);
    for (int i = 0; i < 16; ++i) {
        // The wind's wave: brighter where the grass bends to the light.
        const int wave = 86 + isin(i * 64) * 14 / 4096;
        c[GRASS + i] = lit(scaled({92, 152, 62}, wave), l);
    }
    for (int i = 0; i < 3; ++i) {
        c[TUFT + i] = lit(scaled({52, 92, 42}, 60 + i * 14), l);
        c[TUFT + 3 + i] = lit(scaled({156, 126, 86}, 72 + i * 12), l);
    }
    const Colour petals[6] = {{226, 64, 60}, {244, 214, 64}, {246, 246, 240}, {164, 92, 206}, {242, 146, 176}, {244, 156, 52}};
    for (int i = 0; i < 6; ++i) c[FLOWER + i] = lit(petals[i], l);
    const int glow[6] = {100, 0, 0, 40, 0, 0};
    for (int i = 0; i < 6; ++i) {
        c[FIREFLY + i] = l.night_life ? mix(c[FOREST + 1], {214, 255, 120}, glow[i] * 256 / 100, 256) : c[FOREST + 1];
    }
    c[BALLOON + 0] = lit({222, 58, 44}, l);
    c[BALLOON + 1] = lit({150, 34, 30}, l);
    c[BALLOON + 2] = lit({240, 226, 186}, l);
    c[BALLOON + 3] = lit({170, 156, 122}, l);
    c[BALLOON + 4] = lit({140, 96, 52}, l);
    c[BALLOON + 5] = lit({60, 48, 40}, l);
    c[BALLOON + 6] = l.windows > 128 ? Colour{255, 190, 80} : lit({120, 110, 100}, l);
    c[BALLOON + 7] = lit({96, 64, 36}, l);
    c[BIRD] = lit({28, 28, 34}, l);
    c[BIRD + 1] = lit({50, 50, 56}, l);
    for (Colour& colour : c) {
        colour = {clamp(colour.r, 0, 255), clamp(colour.g, 0, 255), clamp(colour.b, 0, 255)};
    }
    // Rates in CRNG units, 16384 to 60 steps a second, as the valley was
    // drawn (the files write them in theirs, append_cycles).
    out.cycles = {{FALLS, FALLS + 11, l.rain ? 9830 : 8192}, {MIST, MIST + 5, 1024},       {GLINT, GLINT + 7, 2048},
                  {WINDOW, WINDOW + 7, 1365},                 {SMOKE, SMOKE + 9, 1638},     {GRASS, GRASS + 15, l.rain ? 4096 : 2731},
                  {FLOWER, FLOWER + 5, 546},                  {FIREFLY, FIREFLY + 5, 1092}};
    if (l.stars > 0) out.cycles.push_back({STAR, STAR + 7, 682});
    if (l.rain) out.cycles.push_back({RAIN, RAIN + BANDS - 1, 12288});
    return out;
}

// ---- JSON ----

void append_colours(std::string& out, const PaletteOut& p) {
    out += "[";
    char part[24];
    for (int i = 0; i < 256; ++i) {
        std::snprintf(part, sizeof part, "%s[%d,%d,%d]", i ? "," : "", p.colours[static_cast<size_t>(i)].r,
                      p.colours[static_cast<size_t>(i)].g, p.colours[static_cast<size_t>(i)].b);
        out += part;
    }
    out += "]";
}

// The rates as the JSON scenes give them, 280 to a step a second, the
// nearest to the same pace.
void append_cycles(std::string& out, const PaletteOut& p) {
    out += "[";
    char part[80];
    for (size_t i = 0; i < p.cycles.size(); ++i) {
        const int rate = static_cast<int>((p.cycles[i].rate * 60 * json_scene::ONE_STEP_A_SECOND + 8192) / 16384);
        std::snprintf(part, sizeof part, "%s{\"low\":%d,\"high\":%d,\"rate\":%d,\"reverse\":0}", i ? "," : "",
                      p.cycles[i].low, p.cycles[i].high, rate);
        out += part;
    }
    out += "]";
}

void append_pixels(std::string& out, const std::vector<uint8_t>& pixels) {
    out += "[";
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (i) out += ",";
        out += std::to_string(pixels[i]);
    }
    out += "]";
}

int light_named(const char* name) {
    for (int i = 0; i < LIGHT_COUNT; ++i) {
        if (std::string(LIGHTS[i].name) == name) return i;
    }
    return 0;
}

struct Hold {
    const char* light;
    int start, end;  // seconds since midnight
};
// A clear day: holds at each hour's light, fading between them.
const Hold CLEAR[] = {{"night", 0, 16200},      {"dawn", 20700, 22500},     {"morning", 26100, 30600},
                      {"noon", 39600, 54000},   {"afternoon", 58500, 63000}, {"dusk", 67500, 69300},
                      {"twilight", 72000, 73800}, {"night", 77400, 86400}};
const Hold RAINY[] = {{"rain night", 0, 18000},  {"rain day", 25200, 61200}, {"rain dusk", 66600, 69300},
                      {"rain night", 75600, 86400}};
constexpr int CLEAR_HOLDS = static_cast<int>(sizeof CLEAR / sizeof CLEAR[0]);

// A fade mixes two palettes entry by entry, so one from the sun in one
// place to the sun in another would show both suns, each partly there. The
// sun moves at the end of an hour's hold instead, at once: the hour's light
// with the sun where the next hour has it follows the hold, and the fade
// goes from that light to the next hour's, one sun in one place throughout.
// These lights come after the hours' own in the file.
struct DayLight {
    std::string name;
    Light light;
};

std::vector<DayLight> day_lights() {
    std::vector<DayLight> lights;
    for (const Light& light : LIGHTS) lights.push_back({light.name, light});
    for (int k = 0; k + 1 < CLEAR_HOLDS; ++k) {
        const Light& from = LIGHTS[light_named(CLEAR[k].light)];
        const Light& to = LIGHTS[light_named(CLEAR[k + 1].light)];
        if (!moves_sun(from, to)) continue;
        Light moved = from;
        moved.sun = to.sun;
        lights.push_back({std::string(from.name) + " with " + to.name + "'s sun", moved});
    }
    return lights;
}

int day_light_named(const std::vector<DayLight>& lights, const std::string& name) {
    for (size_t i = 0; i < lights.size(); ++i) {
        if (lights[i].name == name) return static_cast<int>(i);
    }
    return 0;
}

struct DayHold {
    std::string light;
    int start, end;
    bool sun_moved;  // the light that moves the sun on, at the end of the hold before
};

// The clear day's holds, each hold that a fade moving the sun follows
// followed by the moved sun's light, from its end on.
std::vector<DayHold> clear_day() {
    std::vector<DayHold> holds;
    for (int k = 0; k < CLEAR_HOLDS; ++k) {
        holds.push_back({CLEAR[k].light, CLEAR[k].start, CLEAR[k].end, false});
        if (k + 1 == CLEAR_HOLDS) continue;
        const Light& from = LIGHTS[light_named(CLEAR[k].light)];
        const Light& to = LIGHTS[light_named(CLEAR[k + 1].light)];
        if (moves_sun(from, to)) {
            holds.push_back({std::string(from.name) + " with " + to.name + "'s sun", CLEAR[k].end, CLEAR[k].end, true});
        }
    }
    return holds;
}

}  // namespace

std::string valley_maker_file() {
    std::string out = "{\"format\":{\"version\":2,\"type\":\"living-world\"},\"data\":{\"name\":\"Valley\",";
    out += "\"width\":" + std::to_string(W) + ",\"height\":" + std::to_string(H) + ",\"pixels\":";
    append_pixels(out, draw_valley());
    out += ",\"paletteInfos\":[";
    const std::vector<DayLight> lights = day_lights();
    for (size_t i = 0; i < lights.size(); ++i) {
        const PaletteOut p = make_palette(lights[i].light);
        out += std::string(i ? "," : "") + "{\"id\":" + std::to_string(i + 1) + ",\"name\":\"" + lights[i].name +
               "\",\"colors\":";
        append_colours(out, p);
        out += ",\"cycles\":";
        append_cycles(out, p);
        out += "}";
    }
    const Picture overlays[2] = {balloon(), birds()};
    const char* overlay_names[2] = {"balloon", "birds"};
    out += "],\"overlays\":[";
    for (int i = 0; i < 2; ++i) {
        out += std::string(i ? "," : "") + "{\"id\":" + std::to_string(i + 1) + ",\"name\":\"" + overlay_names[i] +
               "\",\"width\":" + std::to_string(overlays[i].width) + ",\"height\":" + std::to_string(overlays[i].height) +
               ",\"pixels\":";
        append_pixels(out, overlays[i].pixels);
        out += "}";
    }
    // The balloon drifts across in 40 minutes; the birds fly over in four.
    out += "],\"events\":["
           "{\"id\":1,\"name\":\"balloon\",\"durationSeconds\":2400,\"overlayId\":1,"
           "\"startPosition\":{\"x\":-40,\"y\":150},\"endPosition\":{\"x\":650,\"y\":64}},"
           "{\"id\":2,\"name\":\"birds\",\"durationSeconds\":240,\"overlayId\":2,"
           "\"startPosition\":{\"x\":650,\"y\":196},\"endPosition\":{\"x\":-40,\"y\":132}}]";
    out += ",\"modes\":[";
    std::vector<DayHold> rain;
    for (const Hold& hold : RAINY) rain.push_back({hold.light, hold.start, hold.end, false});
    const struct {
        const char* name;
        std::vector<DayHold> holds;
    } modes[2] = {{"clear", clear_day()}, {"rain", rain}};
    int key_id = 1;
    for (int m = 0; m < 2; ++m) {
        out += std::string(m ? "," : "") + "{\"id\":" + std::to_string(m + 1) + ",\"name\":\"" + modes[m].name +
               "\",\"modePaletteInfos\":[";
        for (size_t k = 0; k < modes[m].holds.size(); ++k) {
            const DayHold& hold = modes[m].holds[k];
            out += std::string(k ? "," : "") + "{\"id\":" + std::to_string(key_id++) +
                   ",\"paletteId\":" + std::to_string(day_light_named(lights, hold.light) + 1) +
                   ",\"startSeconds\":" + std::to_string(hold.start) + ",\"endSeconds\":" + std::to_string(hold.end) +
                   "}";
        }
        out += "]}";
    }
    out += "]}}\n";
    return out;
}

std::string valley_worlds_file() {
    // Every other pixel of every other row.
    const std::vector<uint8_t> full = draw_valley();
    std::vector<uint8_t> half;
    for (int y = 0; y < H; y += 2) {
        for (int x = 0; x < W; x += 2) half.push_back(full[static_cast<size_t>(y) * W + x]);
    }
    const PaletteOut noon = make_palette(LIGHTS[light_named("noon")]);
    std::string out = "{\"base\":{\"width\":" + std::to_string(W / 2) + ",\"height\":" + std::to_string(H / 2) +
                      ",\"colors\":";
    append_colours(out, noon);
    out += ",\"cycles\":";
    append_cycles(out, noon);
    out += ",\"pixels\":";
    append_pixels(out, half);
    out += "},\"palettes\":{";
    bool first = true;
    for (const DayLight& light : day_lights()) {
        if (light.light.rain) continue;  // the clear day's lights
        const PaletteOut p = make_palette(light.light);
        out += std::string(first ? "" : ",") + "\"" + light.name + "\":{\"colors\":";
        first = false;
        append_colours(out, p);
        out += ",\"cycles\":";
        append_cycles(out, p);
        out += "}";
    }
    // The timeline fades from each time to the next; a light named at two
    // times holds between them. It has no change at once: the light that
    // moves the sun comes a second after the hold before it ends.
    out += "},\"timeline\":{";
    first = true;
    for (const DayHold& hold : clear_day()) {
        const int times = hold.end == hold.start ? 1 : 2;
        for (int k = 0; k < times; ++k) {
            int at = k == 0 ? hold.start : hold.end;
            if (at >= 86400) continue;
            if (hold.sun_moved) ++at;
            out += std::string(first ? "" : ",") + "\"" + std::to_string(at) + "\":\"" + hold.light + "\"";
            first = false;
        }
    }
    out += "}}\n";
    return out;
}

}  // namespace samples
