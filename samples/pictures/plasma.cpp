// SPDX-License-Identifier: MIT
// Plasma: a sum of sine waves over the whole picture, mapped onto 240
// cycled colours that run round in a closed loop, so the bands flow without
// a seam. Entries 0..15 hold the frame around it.
#include <algorithm>

#include "samples/pictures/draw.h"

namespace samples {

using namespace art;

namespace {
constexpr int FRAME = 0;      // 16 entries, dark to light
constexpr int PLASMA = 16;    // 240 cycled
constexpr int PLASMA_COLOURS = 240;
constexpr int BORDER = 10;    // frame width in screen pixels

void palette(Canvas& c) {
    const int dark[3] = {2, 2, 4}, light[3] = {40, 40, 46};
    c.ramp(FRAME, FRAME + 15, dark, light);
    for (int k = 0; k < PLASMA_COLOURS; ++k) {
        const int a = k * 1024 / PLASMA_COLOURS;
        // Hue turns once per cycle; brightness swells three times.
        const int glow = 1200 + (4096 + isin(3 * a)) * 2896 / 8192;
        auto channel = [&](int offset) { return (2048 + isin(a + offset) / 2) * glow / 4096 * 63 / 4096; };
        c.set_colour(PLASMA + k, channel(0), channel(341), channel(683));
    }
}
}  // namespace

void draw_plasma(Canvas& c) {
    c.cycle_start = PLASMA;
    c.loop_mode = 0;
    palette(c);
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            const int sx = 2 * x;  // screen pixels are twice as wide
            const int from_edge = std::min(std::min(sx, 638 - sx), std::min(y, 399 - y));
            if (from_edge < BORDER) {
                // A bevelled frame: lit from the top left.
                const bool lit = (y < BORDER && sx < 640 - y * 2) || (sx < BORDER && y < 400 - sx / 2);
                c.set(x, y, FRAME + (lit ? 15 - from_edge : 2 + from_edge / 2));
                continue;
            }
            const int dx = sx - 420, dy = y - 150;
            const int ring = static_cast<int>(isqrt(static_cast<uint32_t>(dx * dx + dy * dy)));
            const int dx2 = sx - 180, dy2 = y - 300;
            const int ring2 = static_cast<int>(isqrt(static_cast<uint32_t>(dx2 * dx2 + dy2 * dy2)));
            const int v = isin(sx * 3 + isin(y * 2) / 24) + isin(y * 4 + isin(sx * 2) / 32) +
                          isin((sx + y) * 2) + isin(ring * 5) + isin(ring2 * 4);
            // -5 * 4096 .. 5 * 4096 onto three turns of the colours.
            const int turn = (v + 5 * 4096) * 3 * PLASMA_COLOURS / (10 * 4096);
            c.set(x, y, PLASMA + turn % PLASMA_COLOURS);
        }
    }
}

}  // namespace samples
