// SPDX-License-Identifier: MIT
#include "formats/decoded_picture.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace formats {

namespace {

// Adding 127 before the division rounds to the nearest value: 200 at alpha 128 is 25727 / 255 =
// 100. Alpha 255 returns the value unchanged and alpha 0 returns 0.
uint8_t over_black(int value, int alpha) { return static_cast<uint8_t>((value * alpha + 127) / 255); }

}  // namespace

SourceImage png_picture(DecodedPng decoded, ColourReducer reduce) {
    const uint64_t bytes_per_pixel = decoded.indexed ? 1 : 4;
    // The signs are tested before the casts, and two positive ints times four still fit in 64
    // bits, so the product cannot wrap. At four bytes a pixel 4096 x 4096 is exactly the limit and
    // passes.
    if (decoded.width <= 0 || decoded.height <= 0 ||
        static_cast<uint64_t>(decoded.width) * static_cast<uint64_t>(decoded.height) * bytes_per_pixel >
            MAX_WORK_BYTES) {
        fail("PNG: the picture is too large (" + std::to_string(decoded.width) + " x " +
             std::to_string(decoded.height) + "); at most 64 MiB of pixels are read");
    }
    const size_t count = static_cast<size_t>(decoded.width) * static_cast<size_t>(decoded.height);
    // The loops and checks below trust this count; the true-colour loop reads four bytes at a time
    // and writes three, with no bounds test of its own.
    if (decoded.pixels.size() != count * bytes_per_pixel) {
        fail("PNG: the pixels do not fill the picture");
    }
    SourceImage image;
    image.width = decoded.width;
    image.height = decoded.height;
    if (decoded.indexed) {
        if (decoded.palette.empty()) {
            fail("the PNG palette picture has no palette");
        }
        // Entries past 256 are dropped, as a one-byte index cannot reach them. Alpha values beyond
        // the palette's end are ignored.
        for (size_t i = 0; i < decoded.palette.size() && i < 256; ++i) {
            const int a = i < decoded.alpha.size() ? decoded.alpha[i] : 255;
            const Rgb& c = decoded.palette[i];
            image.palette.push_back({over_black(c.r, a), over_black(c.g, a), over_black(c.b, a)});
        }
        image.pixels = std::move(decoded.pixels);
        check_pixels_in_palette(image, "PNG palette");
        return image;
    }
    // Transparent pixels over black; the colours are reduced once the
    // conversion knows which pixels are shown.
    image.rgb.resize(count * 3);
    for (size_t i = 0, o = 0; i < decoded.pixels.size(); i += 4, o += 3) {
        const int a = decoded.pixels[i + 3];
        for (size_t c = 0; c < 3; ++c) {
            image.rgb[o + c] = over_black(decoded.pixels[i + c], a);
        }
    }
    image.reduce = reduce;
    return image;
}

namespace {

// One edge over the screen is enough to fail: an image 60 wide at left 50 does not fit a screen
// 100 wide, as 110 is past it. Its place is then ignored on both axes.
bool on_its_screen(const DecodedGif& decoded) {
    return decoded.left >= 0 && decoded.top >= 0 && decoded.screen_width > 0 && decoded.screen_height > 0 &&
           decoded.left + decoded.width <= decoded.screen_width &&
           decoded.top + decoded.height <= decoded.screen_height;
}

}  // namespace

void check_gif_image(const DecodedGif& decoded) {
    if (decoded.colours.empty()) {
        fail("the GIF image has no colour table");
    }
    const bool on_screen = on_its_screen(decoded);
    const int width = on_screen ? decoded.screen_width : decoded.width;
    const int height = on_screen ? decoded.screen_height : decoded.height;
    // Negative sizes become 0 first, because cast directly they would turn into huge unsigned
    // numbers. The image's own size is checked as well, since the first call looks at the screen
    // alone when the image is placed on one.
    check_picture_size(static_cast<uint64_t>(std::max(width, 0)), static_cast<uint64_t>(std::max(height, 0)), 1);
    check_picture_size(static_cast<uint64_t>(std::max(decoded.width, 0)),
                       static_cast<uint64_t>(std::max(decoded.height, 0)), 1);
}

SourceImage gif_picture(const DecodedGif& decoded) {
    check_gif_image(decoded);
    const bool on_screen = on_its_screen(decoded);
    SourceImage image;
    image.width = on_screen ? decoded.screen_width : decoded.width;
    image.height = on_screen ? decoded.screen_height : decoded.height;
    if (decoded.pixels.size() != static_cast<size_t>(decoded.width) * static_cast<size_t>(decoded.height)) {
        fail("GIF: the image's pixels do not fill it");
    }
    const size_t count = std::min<size_t>(decoded.colours.size(), 256);
    image.palette.assign(decoded.colours.begin(), decoded.colours.begin() + static_cast<std::ptrdiff_t>(count));
    // A background index outside the colour table falls back to 0, which exists because
    // check_gif_image has refused an empty table.
    const uint8_t background =
        decoded.background >= 0 && static_cast<size_t>(decoded.background) < count ? static_cast<uint8_t>(decoded.background)
                                                                                     : 0;
    image.pixels.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), background);
    const int left = on_screen ? decoded.left : 0;
    const int top = on_screen ? decoded.top : 0;
    for (int y = 0; y < decoded.height; ++y) {
        // Row y lands at (top + y) * image.width + left: on a screen 4 wide, an image at left 1,
        // top 1 starts at pixel 5. on_its_screen guarantees that the rows stay inside; an image
        // taken alone has offsets of 0 and fills the picture.
        std::copy_n(decoded.pixels.begin() + static_cast<std::ptrdiff_t>(y) * decoded.width, decoded.width,
                    image.pixels.begin() + static_cast<std::ptrdiff_t>(top + y) * image.width + left);
    }
    check_pixels_in_palette(image, "GIF colour table");
    return image;
}

bool exact_palette(const std::vector<uint8_t>& rgb, size_t count, std::vector<Rgb>& palette,
                   std::vector<uint8_t>& indices) {
    std::unordered_map<uint32_t, uint8_t> index_of;
    palette.clear();
    indices.assign(count, 0);
    // No 24-bit key equals this start value, so the first pixel goes through the lookup. After
    // that a run of one colour reuses last_index without touching the map.
    uint32_t last = 0xFFFFFFFF;
    uint8_t last_index = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t key = static_cast<uint32_t>(rgb[3 * i]) << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2];
        if (key != last) {
            const auto found = index_of.find(key);
            if (found != index_of.end()) {
                last_index = found->second;
            } else if (palette.size() == 256) {
                return false;
            } else {
                last_index = static_cast<uint8_t>(palette.size());
                index_of.emplace(key, last_index);
                palette.push_back({rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]});
            }
            last = key;
        }
        indices[i] = last_index;
    }
    return true;
}

size_t count_colours(const std::vector<uint8_t>& rgb) {
    std::unordered_set<uint32_t> seen;
    // Bytes at the end that do not make a whole pixel are left out. Unlike exact_palette this does
    // not stop at 256, so the set grows with the number of distinct colours.
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        seen.insert(static_cast<uint32_t>(rgb[i]) << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
    }
    return seen.size();
}

}  // namespace formats
