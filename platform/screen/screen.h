// SPDX-License-Identifier: MIT
// An indexed screen, as every presenter takes it: a picture of colour
// indices of any size, a table of 256 colours of 8 bits a component, and the
// shape the whole picture is shown in. The emulated VESA adapter gives such
// screens (640 x 400 or 640 x 480, both filling a 4:3 monitor), and so does
// the player (a scene at its own size, in its own pixel shape).
#ifndef TINTWAVE_SCREEN_SCREEN_H
#define TINTWAVE_SCREEN_SCREEN_H

#include <cstdint>

// The shape of a whole picture as shown, width : height.
struct ScreenAspect {
    int x = 4;
    int y = 3;
};

struct IndexedScreen {
    int width = 0;
    int height = 0;
    // height rows of colour indices, stride bytes apart; the first width
    // of each row are shown.
    const uint8_t* pixels = nullptr;
    int stride = 0;
    // 256 entries of red, green, blue, 0..255.
    const uint8_t* palette = nullptr;
    // Change with every new colour table and with every change of the
    // pixels (or of the size) respectively.
    uint64_t palette_serial = 0;
    uint64_t pixels_serial = 0;
    ScreenAspect aspect;
    // One short line of text shown over the picture for a while (what a key
    // just changed), UTF-8, or null for none; line_serial changes with it.
    const char* line = nullptr;
    uint64_t line_serial = 0;

    const uint8_t* row(int y) const { return pixels + static_cast<int64_t>(y) * stride; }
    // Entry i as 0xRRGGBB.
    uint32_t rgb(int i) const {
        const uint8_t* entry = palette + 3 * i;
        return static_cast<uint32_t>(entry[0]) << 16 | static_cast<uint32_t>(entry[1]) << 8 | entry[2];
    }
};

// Where a picture of this shape goes in an area of width x height: as large
// as fits, centred; each length rounded to the nearest whole pixel.
struct ScreenPlace {
    int x, y, width, height;
};
inline ScreenPlace fit_picture(int width, int height, ScreenAspect aspect) {
    const int64_t ax = aspect.x > 0 ? aspect.x : 1;
    const int64_t ay = aspect.y > 0 ? aspect.y : 1;
    ScreenPlace place;
    if (static_cast<int64_t>(width) * ay > static_cast<int64_t>(height) * ax) {
        place.height = height;
        place.width = static_cast<int>((2 * height * ax + ay) / (2 * ay));
    } else {
        place.width = width;
        place.height = static_cast<int>((2 * width * ay + ax) / (2 * ax));
    }
    place.x = (width - place.width) / 2;
    place.y = (height - place.height) / 2;
    return place;
}

#endif
