// SPDX-License-Identifier: MIT
// A harbour town at night in the rain, by moonlight: 640 x 480, 256 colours.
// Sixteen ranges move at their own paces: the waves roll in, the moon's
// path and the town's lights glitter on the water, the lighthouse beam
// sweeps the sky, stars twinkle, rain falls, a brazier burns on the quay and
// shines on its wet stones, chimney smoke rises, windows flicker, a buoy
// blinks, a harbour light shimmers, foam laps at the quay, mist drifts over
// the water and the boats' lanterns sway.
//
// Forward cycling carries a colour from entry i to entry i + 1, so whatever
// moves forward has its index rising the way it moves (smoke upward, rain
// downward); the reflections move backward.
#include <algorithm>

#include "samples/art.h"
#include "samples/scenes/scenes.h"

namespace samples {

using namespace art;

namespace {

constexpr int W = 640;
constexpr int H = 480;
// Rows above this are sky and land, and rows from here down are water. H - HORIZON is 180, a
// figure water() also writes out as a plain number when it widens the moon's path, so the two
// change together.
constexpr int HORIZON = 300;

// Still colours.
constexpr int SKY = 0;        // 20, zenith to horizon
// Each block starts where the one before it ends: the sky's 20 entries are 0..19, so the moon
// starts at 20. The last block, LANTERN, ends at 255 and fills the table of 8 planes, so a longer
// block has to take its entries from another.
constexpr int MOON = 20;      // 4, shadow to bright
constexpr int HALO = 24;      // 8, faint to bright
constexpr int HILL = 32;      // 6, dark to moonlit
constexpr int WALL = 38;      // 8
constexpr int ROOF = 46;      // 6
constexpr int QUAY = 52;      // 10, dark to firelit
constexpr int DEEP = 62;      // 12, the water, horizon to near
constexpr int BOAT = 74;      // 6
constexpr int TOWER = 80;     // 6: white shades, then red ones
constexpr int ROCK = 86;      // 6
constexpr int LIT = 92;       // 2, windows that stay as they are
// The ranges, each with its own entries.
constexpr int WAVES = 94;     // 24
constexpr int GLITTER = 118;  // 12
constexpr int REFLECT = 130;  // 8
constexpr int BEAM = 138;     // 16
constexpr int LAMP = 154;     // 4
constexpr int STARS = 158;    // 8
constexpr int RAIN = 166;     // 8
constexpr int FIRE = 174;     // 12
constexpr int FIRE_SHINE = 186;  // 6
constexpr int SMOKE = 192;    // 16
constexpr int WINDOWS = 208;  // 8
constexpr int BUOY = 216;     // 8
constexpr int GREEN = 224;    // 8
constexpr int FOAM = 232;     // 8
constexpr int MIST = 240;     // 8
constexpr int LANTERN = 248;  // 8

constexpr int MOON_X = 320, MOON_Y = 64, MOON_R = 20;
constexpr int LAMP_X = 590, LAMP_Y = 161;
constexpr int FIRE_X = 70, FIRE_BASE = 416;

// What each pixel shows, for the layers drawn over others.
enum Kind : uint8_t { SKY_K, GLOW_K, HILL_K, ROCK_K, TOWER_K, TOWN_K, LIGHT_K, WATER_K, BOAT_K, QUAY_K, OUTSIDE_K };

// Holds the picture and, beside it, a map of what each pixel shows, so that a later layer can ask
// what it would cover. The two agree only while pixels are written through put(); a direct p.set()
// would leave the map behind.
struct Painter {
    iff::Picture p{iff::Form::ilbm, W, H, 8};
    std::vector<uint8_t> kind = std::vector<uint8_t>(static_cast<size_t>(W) * H, SKY_K);

    void put(int x, int y, int index, Kind k) {
        // Clipping here lets shapes run over the picture's edge, as houses that begin at a
        // negative x do.
        if (x < 0 || x >= W || y < 0 || y >= H) return;
        p.set(x, y, index);
        kind[static_cast<size_t>(y) * W + x] = k;
    }
    Kind at(int x, int y) const {
        // No caller stores OUTSIDE_K, so a layer that tests for a kind it may paint on skips
        // pixels beyond the edge without a bounds check of its own.
        if (x < 0 || x >= W || y < 0 || y >= H) return OUTSIDE_K;
        return static_cast<Kind>(kind[static_cast<size_t>(y) * W + x]);
    }
    void colour(int index, int r, int g, int b) { p.set_colour(index, r, g, b); }
};

// The squares are summed as int before the cast, so the offsets must be small enough for that sum
// to fit.
int distance(int dx, int dy) { return static_cast<int>(isqrt(static_cast<uint32_t>(dx * dx + dy * dy))); }

// A cycle's colours: a bright head with a tail over a ground colour.
void pulse(Painter& s, int first, int count, const int ground[3], const int peak[3], int tail) {
    for (int k = 0; k < count; ++k) {
        // The weight falls in equal steps: a tail of 3 gives 256, 170 and 85, then 0, so the
        // remaining entries hold the plain ground colour. The test on k keeps the weight from
        // going negative.
        const int t = k < tail ? (tail - k) * 256 / tail : 0;
        s.colour(first + k, lerp(ground[0], peak[0], t, 256), lerp(ground[1], peak[1], t, 256),
                 lerp(ground[2], peak[2], t, 256));
    }
}

void palette(Painter& s) {
    s.p.ramp(SKY, SKY + 19, {6, 9, 30}, {62, 56, 96});
    s.p.ramp(MOON, MOON + 3, {176, 180, 170}, {250, 248, 228});
    s.p.ramp(HALO, HALO + 7, {34, 38, 76}, {132, 136, 160});
    s.p.ramp(HILL, HILL + 5, {12, 14, 28}, {52, 56, 84});
    s.p.ramp(WALL, WALL + 7, {24, 22, 32}, {112, 104, 116});
    s.p.ramp(ROOF, ROOF + 5, {18, 14, 22}, {78, 56, 62});
    s.p.ramp(QUAY, QUAY + 9, {18, 18, 26}, {150, 96, 58});
    s.p.ramp(DEEP, DEEP + 11, {44, 44, 80}, {6, 10, 24});
    s.p.ramp(BOAT, BOAT + 5, {10, 8, 10}, {74, 50, 36});
    // Two ramps of three shades in the same order, dark to light, so headland() can pick a shade
    // first and then add 3 to turn white into red.
    s.p.ramp(TOWER, TOWER + 2, {120, 122, 134}, {226, 226, 230});
    s.p.ramp(TOWER + 3, TOWER + 5, {70, 20, 24}, {170, 44, 40});
    s.p.ramp(ROCK, ROCK + 5, {14, 14, 20}, {70, 70, 86});
    s.colour(LIT, 180, 130, 60);
    s.colour(LIT + 1, 230, 180, 90);

    // Waves: a smooth swell with one bright crest a cycle.
    for (int k = 0; k < 24; ++k) {
        const int swell = 2048 + isin(k * 1024 / 24) / 2;  // 0..4096
        // Only the top of the sine clears 3000, which makes the crest narrow: about six of the 24
        // entries. It is brightest at k = 1, where the angle is 42 + 200 = 242, close to the
        // quarter turn at 256, while the swell itself peaks later, at k = 6.
        const int crest = std::max(0, isin(k * 1024 / 24 + 200) - 3000) * 4;
        s.colour(WAVES + k, 14 + swell * 22 / 4096 + crest * 70 / 4096, 18 + swell * 26 / 4096 + crest * 80 / 4096,
                 36 + swell * 40 / 4096 + crest * 90 / 4096);
    }
    // The glitter, the reflections, the foam and the lanterns all start from this colour, so their
    // dim entries sink into the sea around them.
    const int water[3] = {18, 22, 44};
    const int silver[3] = {236, 236, 220}, warm[3] = {250, 196, 104}, red[3] = {255, 40, 30};
    const int green[3] = {60, 255, 120}, foam[3] = {210, 220, 230}, mist[3] = {96, 100, 128};
    for (int k = 0; k < 12; ++k) {  // three glints a cycle, fading
        // The pattern repeats every four entries and four divides twelve, so there is no seam
        // where the range wraps from its last entry to its first.
        const int t = (k % 4 == 0) ? 256 : (k % 4 == 1) ? 120 : 0;
        s.colour(GLITTER + k, lerp(water[0], silver[0], t, 256), lerp(water[1], silver[1], t, 256),
                 lerp(water[2], silver[2], t, 256));
    }
    for (int k = 0; k < 8; ++k) {  // two warm streaks a cycle
        const int t = (k % 4 == 0) ? 256 : (k % 4 == 1) ? 150 : (k % 4 == 3) ? 60 : 0;
        s.colour(REFLECT + k, lerp(water[0], warm[0], t, 256), lerp(water[1], warm[1], t, 256),
                 lerp(water[2], warm[2], t, 256));
    }
    // The beam: the lit direction bright, its neighbours dimmer, the rest the
    // sky around the lamp.
    const int beam_sky[3] = {36, 35, 66}, beam[3] = {250, 246, 200};
    for (int k = 0; k < 16; ++k) {
        // The range is a ring, so entry 15 is as much a neighbour of entry 0 as entry 1 is. Entry
        // k colours direction k in beam(), and one step of the cycle therefore turns the light by
        // a sixteenth of a circle.
        const int t = k == 0 ? 256 : k == 1 ? 150 : k == 15 ? 90 : k == 2 ? 50 : 0;
        s.colour(BEAM + k, lerp(beam_sky[0], beam[0], t, 256), lerp(beam_sky[1], beam[1], t, 256),
                 lerp(beam_sky[2], beam[2], t, 256));
    }
    s.colour(LAMP, 255, 255, 230);
    s.colour(LAMP + 1, 255, 236, 150);
    s.colour(LAMP + 2, 230, 190, 90);
    s.colour(LAMP + 3, 255, 222, 120);
    // The levels are out of order on purpose of effect: neighbouring entries differ strongly, so
    // each step makes a star jump in brightness instead of fading.
    const int star_level[8] = {255, 150, 90, 200, 120, 230, 70, 170};
    for (int k = 0; k < 8; ++k) {
        const int v = star_level[k];
        s.colour(STARS + k, v * 220 / 255, v * 226 / 255, v);
    }
    const int rain_dark[3] = {44, 48, 76}, rain_bright[3] = {176, 186, 210};
    pulse(s, RAIN, 8, rain_dark, rain_bright, 3);
    // The colours cool from pale yellow to dark red at entry 8 and then warm up again, which
    // softens the jump back to entry 0 when the cycle wraps.
    const int tongue[12][3] = {{255, 250, 160}, {255, 220, 80}, {255, 180, 30}, {250, 140, 10},
                               {230, 100, 0},   {190, 70, 0},   {150, 44, 6},  {110, 30, 10},
                               {100, 26, 12},   {120, 36, 10},  {170, 60, 8},  {220, 120, 16}};
    for (int k = 0; k < 12; ++k) s.colour(FIRE + k, tongue[k][0], tongue[k][1], tongue[k][2]);
    const int wet[3] = {40, 34, 40}, shine[3] = {240, 150, 50};
    pulse(s, FIRE_SHINE, 6, wet, shine, 3);
    for (int k = 0; k < 16; ++k) {  // two puffs a cycle, from the sky's colour to grey
        const int t = 2048 + isin(k * 2048 / 16) / 2;
        s.colour(SMOKE + k, 44 + t * 96 / 4096, 44 + t * 92 / 4096, 76 + t * 70 / 4096);
    }
    // 256 is full strength, so no window gets brighter than the warm colour itself, and the lowest
    // level, 190, still leaves it clearly lit.
    const int flicker[8] = {256, 224, 244, 200, 236, 212, 250, 190};
    for (int k = 0; k < 8; ++k) {
        s.colour(WINDOWS + k, warm[0] * flicker[k] / 256, warm[1] * flicker[k] / 256, warm[2] * flicker[k] / 256);
    }
    const int dark_water[3] = {14, 16, 32};
    pulse(s, BUOY, 8, dark_water, red, 2);
    for (int k = 0; k < 8; ++k) {  // a steady light that shimmers on the water
        // The sine is shifted to 0..8192 and scaled to 0..126, so the weight stays within 130..256
        // and the light never goes out.
        const int t = 130 + (isin(k * 1024 / 8) + 4096) * 126 / 8192;
        s.colour(GREEN + k, lerp(dark_water[0], green[0], t, 256), lerp(dark_water[1], green[1], t, 256),
                 lerp(dark_water[2], green[2], t, 256));
    }
    pulse(s, FOAM, 8, water, foam, 3);
    for (int k = 0; k < 8; ++k) {
        const int t = 2048 + isin(k * 1024 / 8) / 2;
        s.colour(MIST + k, mist[0] - 20 + t * 40 / 4096, mist[1] - 20 + t * 40 / 4096, mist[2] - 16 + t * 36 / 4096);
    }
    for (int k = 0; k < 8; ++k) {
        // Two peaks four entries apart give two sways a cycle. The floor of 60 keeps a faint glow
        // between them.
        const int t = (k == 0 || k == 4) ? 256 : (k == 1 || k == 5) ? 170 : 60;
        s.colour(LANTERN + k, lerp(water[0], 255, t, 256), lerp(water[1], 210, t, 256), lerp(water[2], 120, t, 256));
    }
}

// With noise in 0..4096 the crest lies in rows 252..296, so the hills always show at least a few
// rows above the horizon.
int hill_top(int x) { return 252 + (fractal2(x, 0, 90, 4, 301) * 44 / 4096); }
// The ground climbs to the left, from row 300 at column 270 to row 215 at column 0. It goes on
// climbing for negative x, which town() uses for houses that start off the picture.
int town_ground(int x) { return x >= 270 ? HORIZON : HORIZON - (270 - x) * 85 / 270; }
// Level up to column 500, then 34 rows higher by column 640, with up to 8 more rows of roughness
// on top.
int headland_top(int x) { return HORIZON - std::max(0, x - 500) * 34 / 140 - fractal2(x, 0, 16, 3, 302) * 8 / 4096; }
// The edge runs diagonally toward the viewer: column 60 at row 392, column 286 at row 479. Rows
// above 392 have no quay.
int quay_edge(int y) { return 60 + (y - 392) * 26 / 10; }

void sky(Painter& s) {
    for (int y = 0; y < HORIZON; ++y) {
        for (int x = 0; x < W; ++x) {
            const int d = distance(x - MOON_X, y - MOON_Y);
            // The shade is passed in sixteenths of a palette step. Row 150 gives 150 * 19 * 16 /
            // 300 = 152, or 9.5 steps, so its pixels mix entries 9 and 10.
            int index = SKY + clamp(dither(y * 19 * 16 / HORIZON, x, y), 0, 19);
            Kind k = SKY_K;
            if (d < MOON_R) {
                const int craters = fractal2(x * 3, y * 3, 24, 3, 303) * 3 / 4096;
                index = MOON + clamp(3 - craters + (x - MOON_X < -12 ? -1 : 0), 0, 3);
                // GLOW_K shuts out later layers: the beam, smoke, mist and rain test for kinds
                // they may cover, and this one is not among them. The moon, its halo and the stars
                // stay whole.
                k = GLOW_K;
            } else if (d < 80) {
                // The halo fades with the square of the distance. At d = 20 it is 128, eight full
                // steps, at d = 50 it is 32, and at d = 70 it is 3, which passes the next test
                // only where the dither level is 0 or 1, so the rim breaks up into scattered dots.
                const int glow = (80 - d) * (80 - d) * 8 * 16 / (60 * 60);
                if (glow > dither_level(x, y) * 2) {
                    index = HALO + clamp(dither(glow, x, y), 0, 7);
                    k = GLOW_K;
                }
            }
            if (k == SKY_K && y < 250 && d > 100 && hash(x, y, 304) % 320 == 0) {
                index = STARS + static_cast<int>(hash(x, y, 305) % 8);
                k = GLOW_K;
            }
            s.put(x, y, index, k);
        }
    }
    // Far hills behind the town and the headland.
    for (int x = 0; x < W; ++x) {
        const int top = hill_top(x);
        for (int y = top; y < HORIZON; ++y) {
            // The three topmost rows get 5, 4 and 3 extra shades, a thin moonlit line along the
            // crest.
            const int rim = y - top < 3 ? 5 - (y - top) : 0;
            const int shade = fractal2(x * 2, y * 4, 32, 3, 306) * 3 / 4096 + rim;
            s.put(x, y, HILL + clamp(shade, 0, 5), HILL_K);
        }
    }
}

void headland(Painter& s) {
    for (int x = 480; x < W; ++x) {
        const int top = headland_top(x);
        // The rock goes two rows below the horizon. water() leaves ROCK_K pixels alone, so the
        // shoreline stays there, and quay() lays its foam from the row just beneath.
        for (int y = top; y < HORIZON + 2; ++y) {
            // Lit from the moon on the left: slopes facing left are brighter.
            const int slope = headland_top(x + 3) - top;
            const int shade = 2 + slope / 2 + (fractal2(x * 3, y * 3, 12, 3, 307) - 2048) * 3 / 4096;
            s.put(x, y, ROCK + clamp(shade, 0, 5), ROCK_K);
        }
    }
    // The lighthouse: white with red bands, lit on its left side.
    const int base = headland_top(LAMP_X) + 4;
    // Each row is drawn as one span, so the outline is fully described by half, the span's half
    // width. The base lies four rows below the ground line, which sinks the foot into the rock.
    for (int y = LAMP_Y - 14; y < base; ++y) {
        int half;
        if (y < LAMP_Y - 7) {
            half = y - (LAMP_Y - 14);  // the roof
        } else if (y < LAMP_Y + 6) {
            half = 6;  // the lamp room
        } else if (y < LAMP_Y + 10) {
            half = 10;  // the gallery
        } else {
            // The shaft widens evenly from 6 at the gallery to 9 in its last row. The divisor is
            // the shaft's height, so the base must stay below LAMP_Y + 10.
            half = 6 + (y - LAMP_Y - 10) * 4 / (base - LAMP_Y - 10);
        }
        for (int x = LAMP_X - half; x <= LAMP_X + half; ++x) {
            // Dividing by half + 1 keeps the result inside the limits and also works at the tip of
            // the roof, where half is 0.
            const int across = (x - LAMP_X) * 256 / (half + 1);  // -256..256
            int index;
            if (y < LAMP_Y - 7) {
                index = BOAT + 1;
            } else if (y < LAMP_Y + 6) {
                const int glow = distance(x - LAMP_X, (y - LAMP_Y) * 2) / 2;
                // Glazing bars stand on every fourth column but give way within the glow's inner
                // part, so the flame is unbroken. The cap of 3 keeps the index within the lamp's
                // four entries.
                index = (x - LAMP_X) % 4 == 0 && glow > 2 ? BOAT : LAMP + std::min(3, glow);
            } else if (y < LAMP_Y + 10) {
                index = y == LAMP_Y + 6 ? TOWER + 1 : BOAT + 1;
            } else {
                const bool red = (y - LAMP_Y - 10) / 18 % 2 == 1;
                // The left edge works out at 2 or more, the middle at 1 and the right edge at 0 or
                // less, and the clamp brings these to the three shades of a ramp.
                const int light = clamp(2 - (across + 256) * 3 / 512 + (across < -180 ? 1 : 0), 0, 2);
                index = (red ? TOWER + 3 : TOWER) + light;
            }
            s.put(x, y, index, y < LAMP_Y + 6 && y >= LAMP_Y - 7 ? LIGHT_K : TOWER_K);
        }
    }
}

// The lighthouse beam: sixteen directions a turn, one lit at a time. Seen
// from the side, a beam pointing left or right reaches far, one pointing
// at or away from the viewer stays short.
void beam(Painter& s) {
    for (int y = LAMP_Y - 60; y < LAMP_Y + 60; ++y) {
        // The longest direction reaches 20 + 260 = 280 columns, so the light ends at column 590 -
        // 280 = 310, and starting at 300 misses none of it.
        for (int x = 300; x < W; ++x) {
            // The beam may replace plain sky alone, so hills, tower, moon, halo and stars stand in
            // front of it.
            if (s.at(x, y) != SKY_K) continue;
            const int px = x - LAMP_X, py = y - LAMP_Y;
            int best = -1, best_ratio = 256;
            int best_along = 0, best_length = 1;
            for (int k = 0; k < 16; ++k) {
                const int angle = k * 64;
                // The vertical part is cut to 12 hundredths, which flattens the circle of
                // directions into the narrow ellipse seen from the side.
                const int cx = icos(angle), sy = isin(angle) * 12 / 100;  // direction, 4096 = 1
                const int length = 20 + (cx < 0 ? -cx : cx) * 260 / 4096;
                // The flattened vector is no longer 4096 long, so its own length has to be divided
                // out. Straight toward the viewer it is only about 491, which gives a norm of 481.
                const int norm = distance(cx / 16, sy / 16) * 16 + 1;
                const int along = (px * cx + py * sy) / norm;
                if (along <= 4 || along >= length) continue;
                // With the direction normalised, along and across are pixel distances down the
                // beam's axis and away from it. across is compared with a half width that grows
                // from 2 to 18 over the full reach.
                const int across = (px * sy - py * cx) / norm;
                const int half = 2 + along * 6 / 100;
                const int ratio = (across < 0 ? -across : across) * 256 / half;
                // 256 stands for the beam's edge, and best_ratio starts there, so a pixel outside
                // every beam keeps best at -1. Where beams overlap near the lamp, the one whose
                // axis is relatively closest wins, since a pixel can hold only one direction's
                // entry.
                if (ratio < best_ratio) {
                    best_ratio = ratio;
                    best = k;
                    best_along = along;
                    best_length = length;
                }
            }
            if (best < 0) continue;
            // The light thins toward the edge and toward the far end. Halfway along the axis the
            // density is about 128, or 8 in sixteenths, so roughly half the pixels are painted.
            const int density = (256 - best_ratio) * (best_length - best_along) / best_length;  // 0..256
            if (density * 16 / 256 > dither_level(x, y)) s.put(x, y, BEAM + best, GLOW_K);
        }
    }
}

// ground is the row just below the wall, height is the wall without the roof, and the roof's rows
// stand on top of that. x may be negative.
struct House {
    int x, width, ground, height, roof;
};

// Draws the hill and the houses, and leaves the list of houses filled and sorted for smoke() and
// water(), which work out chimneys and window reflections from it.
void town(Painter& s, std::vector<House>& houses) {
    // The hill the town stands on.
    for (int x = 0; x < 300; ++x) {
        // From column 200 on, the hilltop drops two extra rows a column, so it meets the horizon
        // near column 255 and the hill ends there without a cliff.
        const int top = town_ground(x) - 104 + (fractal2(x, 0, 40, 3, 309) - 2048) * 16 / 4096 + std::max(0, x - 200) * 2;
        for (int y = std::max(0, top); y < HORIZON; ++y) {
            const int shade = 1 + (y - top < 2 ? 2 : 0) + (fractal2(x * 2, y * 2, 20, 3, 308) - 2048) * 2 / 4096;
            s.put(x, y, HILL + clamp(shade, 0, 5), HILL_K);
        }
    }
    // Rows of houses up the hill, the back rows first.
    for (int row = 0; row < 7; ++row) {
        // The loop has no step of its own; the body moves x on by the house's width, at least 22,
        // plus a gap of 0 to 5. Each row begins 7 columns further left, so the rows do not line
        // up.
        for (int x = -10 - row * 7; x < 270;) {
            const int width = 22 + static_cast<int>(hash(x, row, 310) % 22);
            // Each row stands 12 rows higher than the one in front. At the shore the front row's
            // ground is 308, past the horizon, and water(), drawn later, covers the part below row
            // 300.
            const int ground = town_ground(x + width / 2) - row * 12 + 8;
            const int height = 16 + static_cast<int>(hash(x, row, 311) % 14);
            // Walls that would reach 90 rows or more above the ground line are dropped so that
            // houses stay against the hill, and one place in seven is left empty.
            if (ground - height > town_ground(x + width / 2) - 90 && hash(x, row, 312) % 7 != 0) {
                houses.push_back({x, width, ground, height, 6 + static_cast<int>(hash(x, row, 313) % 8)});
            }
            x += width + static_cast<int>(hash(x, row, 314) % 6);
        }
    }
    // A smaller ground is higher on the screen and so further away. Drawing in this order lets the
    // nearer houses cover the ones behind.
    std::sort(houses.begin(), houses.end(), [](const House& a, const House& b) { return a.ground < b.ground; });
    for (const House& h : houses) {
        const int top = h.ground - h.height;
        for (int y = top - h.roof; y < h.ground; ++y) {
            for (int x = h.x; x < h.x + h.width; ++x) {
                if (y < top) {  // the roof, a low gable
                    // The gable narrows as it rises. For a width of 30 and a roof of 6 the lowest
                    // row cuts 2 columns from each side, and the top row cuts 15, leaving a single
                    // pixel at the ridge.
                    const int rise = (top - y) * h.width / 2 / h.roof;
                    const int from_middle = x - h.x - h.width / 2;
                    if ((from_middle < 0 ? -from_middle : from_middle) > h.width / 2 - rise) continue;
                    s.put(x, y, ROOF + clamp(2 + (from_middle < 0 ? 2 : 0) - (top - y) * 2 / h.roof, 0, 5), TOWN_K);
                } else {
                    const int shade = 3 + (x - h.x < 3 ? 2 : 0) + (fractal2(x * 4, y * 4, 16, 2, 315) - 2048) * 3 / 4096;
                    s.put(x, y, WALL + clamp(shade - (h.ground - y < 3 ? 2 : 0), 0, 7), TOWN_K);
                }
            }
        }
        // Windows in a row or two; most are lit.
        for (int wy = top + 4; wy + 6 < h.ground - 2; wy += 12) {
            for (int wx = h.x + 4; wx + 5 < h.x + h.width - 2; wx += 9) {
                // water() walks the same grid with the same hash to find the windows again, so the
                // spacing, the limits and the seed 316 must match in both places. Of ten values,
                // 0..2 leave a window dark, 3 gives a steady light and 4..9 a flickering one.
                const uint32_t r = hash(wx, wy, 316);
                if (r % 10 < 3) continue;
                const int index = r % 10 == 3 ? LIT + static_cast<int>(r >> 20) % 2 : WINDOWS + static_cast<int>(r >> 24) % 8;
                for (int y = wy; y < wy + 6; ++y) {
                    // The darkest wall colour makes the middle column a glazing bar. LIGHT_K keeps
                    // the rain off the window.
                    for (int x = wx; x < wx + 5; ++x) s.put(x, y, x == wx + 2 ? WALL : index, LIGHT_K);
                }
            }
        }
    }
}

void smoke(Painter& s, const std::vector<House>& houses) {
    int chimneys = 0;
    for (const House& h : houses) {
        // About one house in five gets a chimney, until there are five. The list is sorted back to
        // front, so the far houses are served first.
        if (hash(h.x, h.ground, 320) % 5 != 0 || chimneys == 5) continue;
        ++chimneys;
        const int cx = h.x + h.width / 4, top = h.ground - h.height - h.roof + 2;
        for (int y = top; y < top + 8; ++y) {
            for (int x = cx; x < cx + 4; ++x) s.put(x, y, WALL + 1, TOWN_K);
        }
        for (int up = 0; up < 90; ++up) {
            const int y = top - up;
            // The drift grows with the square of the height, 49 columns to the right at the top,
            // as if the wind took hold slowly. The chimney's number is part of the noise seed, so
            // the plumes sway differently.
            const int centre = cx + 2 + up * up / 160 + (noise1(up, 14, 321 + chimneys) - 2048) * 6 / 4096;
            const int half = 2 + up / 7;
            for (int x = centre - half; x <= centre + half; ++x) {
                if (y < 0 || x < 0 || x >= W || s.at(x, y) != SKY_K) continue;
                const int edge = (x - centre) * 256 / (half + 1);
                const int density = (256 - (edge < 0 ? -edge : edge)) * (90 - up) / 90;
                const int puff = noise2(x * 3, y * 2, 10, 322) * 12 / 4096;
                // The extra 2 raises the bar, so the smoke stays loose even at the middle of its
                // base.
                if (density * 16 / 256 <= dither_level(x, y) + 2) continue;
                // Each entry covers three rows, and at the rate of 1792, about 6.6 steps a second,
                // the puffs climb some 20 rows a second.
                s.put(x, y, SMOKE + (up / 3 + puff) % 16, GLOW_K);
            }
        }
    }
}

void water(Painter& s, const std::vector<House>& houses) {
    for (int y = HORIZON; y < H; ++y) {
        const int near = y - HORIZON;  // 0..180
        // Distance along the water falls off with height on the screen; the
        // swell's bands are equally spaced out there.
        const int depth = 16000 / (near + 12);
        for (int x = 0; x < W; ++x) {
            // The headland is already in place and its foot reaches into these rows, so the water
            // has to go round it.
            if (s.at(x, y) == ROCK_K) continue;
            const int ripple = (noise2(x, y * 6, 40, 330) - 2048) * 2 / 4096;
            int index = DEEP + clamp(dither(near * 11 * 16 / (H - HORIZON), x, y) + ripple, 0, 11);
            // The pattern is stretched toward the viewer: x is multiplied by 2 at the horizon and
            // by about an eighth at the bottom. The 12 added to near also keeps both divisions
            // from dividing by zero in the first row.
            const int texture = noise2(x * 2 * 12 / (near + 12), depth, 24, 331);
            if (texture > 1900) {
                // depth falls from 1333 at the horizon to 83 at the bottom, so subtracting it
                // makes the index rise down the screen, and forward cycling rolls the waves in.
                // The noise terms bend the crests so that they are not straight lines.
                const int phase = 4000 - depth + texture / 200 + noise2(x, y, 30, 332) / 400;
                index = WAVES + (phase % 24 + 24) % 24;
            }
            s.put(x, y, index, WATER_K);
        }
    }
    // The moon's path: glints on a column that widens toward the viewer.
    for (int y = HORIZON + 1; y < H; ++y) {
        const int near = y - HORIZON;
        const int half = 6 + near * 70 / 180;
        for (int x = MOON_X - half; x <= MOON_X + half; ++x) {
            if (s.at(x, y) != WATER_K) continue;
            const int edge = (x - MOON_X) * 256 / (half + 1);
            const int wobble = noise2(x * 3, y * 8, 12, 333);
            // The wobble lifts the strength from 200 to as much as 328, so the middle of the path
            // is solid in some places and broken in others.
            const int density = (256 - (edge < 0 ? -edge : edge)) * (200 + wobble / 32) / 256;
            if (density * 16 / 256 <= dither_level(x, y)) continue;
            // Three neighbouring columns share one hash, which turns single dots into short
            // dashes.
            s.put(x, y, GLITTER + static_cast<int>((y / 2 + wobble / 400 + hash(x / 3, y, 334) % 3) % 12), WATER_K);
        }
    }
    // The town's lit windows mirrored in the water below them.
    for (const House& h : houses) {
        const int top = h.ground - h.height;
        for (int wy = top + 4; wy + 6 < h.ground - 2; wy += 12) {
            for (int wx = h.x + 4; wx + 5 < h.x + h.width - 2; wx += 9) {
                const uint32_t r = hash(wx, wy, 316);
                // One value more is skipped than in town(), so the windows with a steady light
                // cast no reflection and only the flickering ones do.
                if (r % 10 < 4) continue;
                // Reflects the window about the horizon: one at row 280 lands at 316, and its
                // streak runs from 314 to 329. The kind test below drops whatever falls on land or
                // beyond the picture.
                const int mirror = 2 * HORIZON - wy - 4;
                for (int y = mirror - 2; y < mirror + 14; ++y) {
                    for (int x = wx - 1; x < wx + 6; ++x) {
                        if (x < 0 || y >= H || s.at(x, y) != WATER_K) continue;
                        const int fade = 16 - (y - mirror + 2);
                        if (fade <= dither_level(x * 3, y) || hash(x, y, 335) % 3 == 0) continue;
                        s.put(x, y, REFLECT + static_cast<int>((y + hash(x, wy, 336)) % 8), WATER_K);
                    }
                }
            }
        }
    }
}

// Must follow water(), since the reflection and the lantern's streak are painted only on WATER_K.
// The height is a divisor, so length has to be at least 5.
void boat(Painter& s, int cx, int waterline, int length) {
    const int height = length / 5, mast = length * 9 / 10;
    // Its dark reflection first, then the hull, the mast and the lantern.
    for (int y = waterline; y < waterline + height + 6; ++y) {
        const int half = length / 2 - (y - waterline) * length / 5 / height;
        for (int x = cx - half; x <= cx + half; ++x) {
            if ((y + x / 4) % 3 != 0 && s.at(x, y) == WATER_K) s.put(x, y, DEEP + 11, WATER_K);
        }
    }
    for (int y = waterline - height; y < waterline; ++y) {
        // A boat of length 80 has a half width of 40 at the deck and 25 in its lowest row.
        const int half = length / 2 - (y - (waterline - height)) * length / 5 / height;  // narrower at the keel
        for (int x = cx - half; x <= cx + half; ++x) {
            const int shade = y == waterline - height ? 4 : 1 + (x < cx - half / 2 ? 1 : 0);
            s.put(x, y, BOAT + shade, BOAT_K);
        }
    }
    for (int y = waterline - height - mast; y < waterline - height; ++y) s.put(cx - length / 8, y, BOAT + 2, BOAT_K);
    for (int y = waterline - height - 8; y < waterline - height; ++y) {  // the cabin
        for (int x = cx; x < cx + length / 4; ++x) s.put(x, y, BOAT + 3, BOAT_K);
    }
    const int lx = cx - length / 8, ly = waterline - height - mast;
    for (int y = ly - 3; y <= ly + 3; ++y) {
        for (int x = lx - 3; x <= lx + 3; ++x) {
            const int d = distance(x - lx, y - ly);
            if (d <= 3) s.put(x, y, LANTERN + (d <= 1 ? 0 : 1), LIGHT_K);
        }
    }
    // The lantern's streak on the water, swaying.
    for (int y = waterline + 2; y < waterline + height + mast; ++y) {
        // The streak ends as far below the waterline as the lantern hangs above it, height + mast
        // rows.
        for (int x = lx - 2; x <= lx + 2; ++x) {
            if (x < 0 || x >= W || y >= H || s.at(x, y) != WATER_K) continue;
            if (hash(x, y, 340) % 3 == 0) continue;
            s.put(x, y, LANTERN + static_cast<int>((y + hash(x, 341)) % 8), WATER_K);
        }
    }
}

void quay(Painter& s) {
    for (int y = 392; y < H; ++y) {
        const int edge = quay_edge(y);
        for (int x = 0; x < edge; ++x) {
            // The doubled and quadrupled offsets make the pool of firelight an ellipse: it fades
            // out 75 columns to the side but only about 37 rows up or down.
            const int light = clamp(300 - distance((x - FIRE_X) * 2, (y - FIRE_BASE) * 4) * 2, 0, 300);
            // Paving stones: joints between rows and between stones.
            const int row = (y - 392) / 8;
            // Stones are 26 columns wide and each row is shifted by 13, half a stone, so the
            // upright joints alternate.
            const bool joint = (y - 392) % 8 == 0 || (x + row * 13) % 26 == 0;
            int shade = 1 + light * 8 / 300 + (noise2(x * 4, y * 4, 12, 350) - 2048) * 2 / 4096 - (joint ? 1 : 0);
            if (x >= edge - 5) shade = 0;  // the edge's dark face
            s.put(x, y, QUAY + clamp(shade, 0, 9), QUAY_K);
        }
        // Foam where the water meets the edge.
        for (int x = edge; x < edge + 4; ++x) {
            if (s.at(x, y) != WATER_K || hash(x, y, 351) % 4 == 0) continue;
            // The index rises with x, away from the stones, so forward cycling sends the foam
            // outward from the edge.
            s.put(x, y, FOAM + static_cast<int>((x + y / 2 + hash(y, 352) % 3) % 8), WATER_K);
        }
    }
    // Foam along the foot of the headland.
    for (int x = 480; x < W; ++x) {
        for (int y = HORIZON + 2; y < HORIZON + 5; ++y) {
            if (s.at(x, y) != WATER_K || hash(x, y, 353) % 3 == 0) continue;
            s.put(x, y, FOAM + static_cast<int>((x / 3 + y) % 8), WATER_K);
        }
    }
    // The brazier: a basket on three legs, then the fire.
    for (int y = FIRE_BASE; y < FIRE_BASE + 26; ++y) {
        // The middle leg is straight, while the outer two spread from 4 columns at the top to 12
        // at the foot.
        for (int leg = -1; leg <= 1; ++leg) s.put(FIRE_X + leg * (4 + (y - FIRE_BASE) / 3), y, BOAT, QUAY_K);
    }
    for (int y = FIRE_BASE - 8; y < FIRE_BASE; ++y) {
        for (int x = FIRE_X - 12 + (FIRE_BASE - y) / 3; x <= FIRE_X + 12 - (FIRE_BASE - y) / 3; ++x) {
            s.put(x, y, (x + y) % 3 == 0 ? BOAT + 1 : FIRE + 8 + static_cast<int>(hash(x, y, 354) % 4), QUAY_K);
        }
    }
    for (int x = FIRE_X - 14; x <= FIRE_X + 14; ++x) {
        const int dx = x - FIRE_X;
        // 196 is 14 squared, so the flames have no height at the two ends and peak in the middle.
        // The noise scales that by a third up to the whole, which gives 16 to 48 rows at the
        // centre.
        const int height = 48 * (196 - dx * dx) / 196 * (2048 + noise1(x, 5, 355)) / 6144;
        for (int up = 0; up < height; ++up) {
            const int y = FIRE_BASE - 8 - up;
            // This can bite only in about the last dozen rows under the tip, where two pixels in
            // three of those tested are dropped, leaving a ragged edge.
            if ((height - up) * 16 / 12 <= dither_level(x * 5, y * 3) && hash(x, y, 356) % 3 != 0) continue;
            const int phase = fractal2(x * 6, y, 12, 2, 357) * 10 / 4096;
            s.put(x, y, FIRE + (up / 3 + phase) % 12, LIGHT_K);
        }
    }
    // Its shine on the wet paving, moving down as the flames move up.
    for (int y = FIRE_BASE + 4; y < H; ++y) {
        const int spread = 6 + (y - FIRE_BASE) / 5;
        for (int x = FIRE_X - spread; x <= FIRE_X + spread; ++x) {
            // The brazier's legs carry QUAY_K like the paving, so their colour is what tells them
            // apart and keeps the shine behind them.
            if (s.at(x, y) != QUAY_K || s.p.at(x, y) == BOAT) continue;
            const int fade = 16 - (y - FIRE_BASE) * 16 / (H - FIRE_BASE) - (x < FIRE_X ? FIRE_X - x : x - FIRE_X) * 8 / spread;
            if (fade <= dither_level(x, y * 7)) continue;
            s.put(x, y, FIRE_SHINE + static_cast<int>((y / 2 + hash(x, 360) % 2) % 6), QUAY_K);
        }
    }
}

void lights(Painter& s) {
    // A red buoy, blinking, with its light on the water.
    const int bx = 418, by = 326;
    for (int y = by - 8; y < by; ++y) {
        for (int x = bx - 3; x <= bx + 3; ++x) s.put(x, y, (y - by) % 3 == 0 ? BOAT + 4 : TOWER + 3, BOAT_K);
    }
    for (int y = by - 12; y < by - 8; ++y) {
        // The lamp uses one entry, so it shows the red peak once a cycle. At 2816, about 10.3
        // steps a second over 8 entries, that is a blink roughly every 0.8 seconds.
        for (int x = bx - 1; x <= bx + 1; ++x) s.put(x, y, BUOY, LIGHT_K);
    }
    for (int y = by; y < by + 26; ++y) {
        for (int x = bx - 2; x <= bx + 2; ++x) {
            // The 26 rows take entries 0, 1 and 2 in turn, so the flash reaches the lower parts of
            // the reflection a step or two after the lamp.
            if (s.at(x, y) == WATER_K && hash(x, y, 370) % 2 == 0) s.put(x, y, BUOY + (y - by) / 10, WATER_K);
        }
    }
    // The harbour light on a post at the headland's foot, with its shimmer.
    const int gx = 506, gy = headland_top(506) - 2;
    for (int y = gy - 14; y < gy + 4; ++y) s.put(gx, y, BOAT + 3, TOWER_K);
    for (int y = gy - 19; y < gy - 14; ++y) {
        // A checkerboard of two neighbouring entries makes the lamp itself shimmer slightly as the
        // range turns.
        for (int x = gx - 2; x <= gx + 2; ++x) s.put(x, y, GREEN + ((x + y) & 1), LIGHT_K);
    }
    for (int y = HORIZON + 1; y < HORIZON + 60; ++y) {
        for (int x = gx - 3; x <= gx + 3; ++x) {
            if (s.at(x, y) != WATER_K || hash(x, y, 371) % 3 == 0) continue;
            // The reflection thins out evenly and is gone by 60 rows below the horizon.
            if ((y - HORIZON) * 16 / 60 > 15 - dither_level(x, y)) continue;
            s.put(x, y, GREEN + static_cast<int>((y + hash(x, 372)) % 8), WATER_K);
        }
    }
}

// Mist lying on the water and the foot of the hills, drifting.
void mist(Painter& s) {
    for (int y = HORIZON - 24; y < HORIZON + 22; ++y) {
        for (int x = 0; x < W; ++x) {
            const Kind k = s.at(x, y);
            if (k != WATER_K && k != HILL_K && k != ROCK_K && k != SKY_K) continue;
            const int off = y - (HORIZON - 2);
            // The mist is densest two rows above the horizon. The loop's rows are at most 23 away
            // from there, so the strength stays above 0; a taller band would need a larger divisor
            // than 24.
            const int fall = 256 - (off < 0 ? -off : off) * 256 / 24;
            const int cloud = fractal2(x, y * 4, 64, 3, 380);
            const int density = fall * clamp(cloud - 1500, 0, 2600) / 2600;  // 0..256
            if (density * 16 / 256 <= dither_level(x, y)) continue;
            // The pixel keeps its former kind, so the rain, drawn afterwards, still treats it as
            // sky, hill, rock or water.
            s.put(x, y, MIST + (x / 14 + cloud / 500) % 8, k);
        }
    }
}

// Rain: thin slanting streaks over everything dark, each with a drop
// running down it.
void rain(Painter& s) {
    for (int i = 0; i < 700; ++i) {
        const int x0 = static_cast<int>(hash(i, 390) % (W + 60));
        const int y0 = static_cast<int>(hash(i, 391) % H);
        const int length = 8 + static_cast<int>(hash(i, 392) % 12);
        // Each streak starts at its own point of the cycle, so the drops do not fall in step.
        const int start = static_cast<int>(hash(i, 393) % 8);
        for (int t = 0; t < length; ++t) {
            // The shift depends on the row of the picture and not on t alone, so the streaks are
            // parallel and x0 is where the line would cross row 0. One starting at row 400 begins
            // 100 columns to the left of x0.
            const int x = x0 - (y0 + t) / 4, y = y0 + t;
            if (x < 0 || x >= W || y >= H) continue;
            const Kind k = s.at(x, y);
            if (k != SKY_K && k != HILL_K && k != WATER_K && k != QUAY_K && k != ROCK_K) continue;
            // One entry a row at 60 steps a second makes a drop fall 60 rows a second.
            s.put(x, y, RAIN + (start + t) % 8, k);
        }
    }
}

}  // namespace

// Paints from back to front, and the order matters because layers test the kinds left by earlier
// ones. The headland precedes the water that flows round it, the town fills the list that water()
// and smoke() read, the beam takes its sky before the smoke does, and the rain comes last, over
// finished colours.
iff::Picture draw_harbour() {
    Painter s;
    s.p.compress = true;
    s.p.x_aspect = 1;
    s.p.y_aspect = 1;
    palette(s);
    sky(s);
    headland(s);
    std::vector<House> houses;
    town(s, houses);
    water(s, houses);
    boat(s, 470, 352, 80);
    boat(s, 196, 326, 46);
    lights(s);
    quay(s);
    beam(s);
    smoke(s, houses);
    mist(s);
    rain(s);

    // Rates in CRNG units (16384 = 60 steps a second), each range its own.
    struct Cycle {
        // count is the number of entries and has to match the block's size in the table at the
        // top; a larger one would drag the next block's colours into the cycle.
        int first, count, rate, flags;
    };
    // The rate divided by 16384 and multiplied by 60 gives steps a second. The beam's 1024 makes
    // 3.75, so its 16 directions take about 4.3 seconds for a full turn.
    const Cycle cycles[] = {
        {WAVES, 24, 3072, iff::CRNG_ACTIVE},
        {GLITTER, 12, 4608, iff::CRNG_ACTIVE | iff::CRNG_REVERSE},
        {REFLECT, 8, 2048, iff::CRNG_ACTIVE | iff::CRNG_REVERSE},
        {BEAM, 16, 1024, iff::CRNG_ACTIVE},
        {LAMP, 4, 1536, iff::CRNG_ACTIVE},
        {STARS, 8, 1280, iff::CRNG_ACTIVE},
        {RAIN, 8, 16384, iff::CRNG_ACTIVE},
        {FIRE, 12, 12288, iff::CRNG_ACTIVE},
        {FIRE_SHINE, 6, 9216, iff::CRNG_ACTIVE | iff::CRNG_REVERSE},
        {SMOKE, 16, 1792, iff::CRNG_ACTIVE},
        {WINDOWS, 8, 2560, iff::CRNG_ACTIVE},
        {BUOY, 8, 2816, iff::CRNG_ACTIVE},
        {GREEN, 8, 5120, iff::CRNG_ACTIVE | iff::CRNG_REVERSE},
        {FOAM, 8, 6144, iff::CRNG_ACTIVE},
        {MIST, 8, 2304, iff::CRNG_ACTIVE | iff::CRNG_REVERSE},
        {LANTERN, 8, 3584, iff::CRNG_ACTIVE},
    };
    // A range names its first and last entry, both included, hence the minus 1: the waves' 24
    // entries become 94..117.
    for (const Cycle& c : cycles) s.p.ranges.push_back(iff::Crng{c.first, c.first + c.count - 1, c.rate, c.flags});
    return s.p;
}

}  // namespace samples
