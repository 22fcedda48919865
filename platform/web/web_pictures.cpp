// SPDX-License-Identifier: MIT
// PNG and GIF in the page: the browser's page decodes them (with the
// decoders it loads, see page_pictures.js) and hands the decoded picture
// here before the file is opened; the readers' rules (formats/
// decoded_picture.h) make the same picture of it as the host's readers do.
// A true-colour PNG of more than 256 colours is refused with their count:
// the page has no colour reduction.
#include <emscripten.h>

#include <string>
#include <utility>

#include "formats/decoded_picture.h"
#include "formats/source_image.h"

namespace {

enum class Held { none, png, gif, refused };
Held held = Held::none;
formats::DecodedPng png;
formats::DecodedGif gif;
std::string refusal;

std::vector<formats::Rgb> colours_of(const uint8_t* rgb, int count) {
    std::vector<formats::Rgb> colours;
    for (int i = 0; i < count; ++i) colours.push_back({rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]});
    return colours;
}

// Exactly the picture's colours, or one line with their count.
void exact_only(const std::vector<uint8_t>& rgb, int width, int height, std::vector<formats::Rgb>& palette,
                std::vector<uint8_t>& indices) {
    if (!formats::exact_palette(rgb, static_cast<size_t>(width) * static_cast<size_t>(height), palette, indices)) {
        formats::fail("the picture has " + std::to_string(formats::count_colours(rgb)) +
                      " colours, and the page keeps at most 256: reduce them first (tintwave-convert does)");
    }
}

// The decoded picture of that kind, taken once; the decoder's refusal; or
// a line for a file the page did not decode.
Held take(Held kind) {
    const Held was = held;
    held = Held::none;
    if (was == Held::refused) formats::fail(refusal);
    if (was != kind) formats::fail(kind == Held::png ? "PNG: not decoded in the page" : "GIF: not decoded in the page");
    return was;
}

}  // namespace

namespace formats {

SourceImage read_png(const uint8_t*, size_t) {
    take(Held::png);
    return png_picture(std::move(png), exact_only);
}

SourceImage read_gif(const uint8_t*, size_t) {
    take(Held::gif);
    return gif_picture(gif);
}

}  // namespace formats

extern "C" {

// The next PNG opened: width x height pixels, indices into count colours
// (red, green, blue) with alpha_count alphas, or red, green, blue, alpha
// each.
EMSCRIPTEN_KEEPALIVE void tw_decoded_png(int width, int height, int indexed, const uint8_t* data, size_t size,
                                         const uint8_t* rgb, int count, const uint8_t* alpha, int alpha_count) {
    png = formats::DecodedPng{};
    png.width = width;
    png.height = height;
    png.indexed = indexed != 0;
    png.pixels.assign(data, data + size);
    png.palette = colours_of(rgb, count);
    png.alpha.assign(alpha, alpha + alpha_count);
    held = Held::png;
}

// The next GIF opened: its screen, background, the first image's place,
// size, colour table and indices (rows top to bottom).
EMSCRIPTEN_KEEPALIVE void tw_decoded_gif(int screen_width, int screen_height, int background, int left, int top,
                                         int width, int height, const uint8_t* rgb, int count, const uint8_t* data,
                                         size_t size) {
    gif = formats::DecodedGif{};
    gif.screen_width = screen_width;
    gif.screen_height = screen_height;
    gif.background = background;
    gif.left = left;
    gif.top = top;
    gif.width = width;
    gif.height = height;
    gif.colours = colours_of(rgb, count);
    gif.pixels.assign(data, data + size);
    held = Held::gif;
}

// The next PNG or GIF opened is refused with this line (its decoder's).
EMSCRIPTEN_KEEPALIVE void tw_decoded_refused(const char* line) {
    refusal = line;
    held = Held::refused;
}

}  // extern "C"
