// SPDX-License-Identifier: MIT
// PNG and GIF pictures as their decoders give them, and the rules that make
// a picture of them: a PNG's colours put over black where it is
// transparent, a true-colour PNG kept exactly when it has at most 256
// colours, a GIF's first image placed on its logical screen. The host's
// readers decode with libpng and giflib (png_reader.cpp, gif_reader.cpp);
// the page decodes in the browser and hands the same data here, so a file
// becomes the same picture in both.
#ifndef TINTWAVE_FORMATS_DECODED_PICTURE_H
#define TINTWAVE_FORMATS_DECODED_PICTURE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/source_image.h"

namespace formats {

// A decoded PNG: one index a pixel with its palette and the palette's
// alpha (tRNS; entries past it are opaque), or red, green, blue, alpha a
// pixel at 8 bits (16-bit samples scaled, grey spread to the three).
struct DecodedPng {
    int width = 0;
    int height = 0;
    bool indexed = false;
    std::vector<uint8_t> pixels;
    std::vector<Rgb> palette;
    std::vector<uint8_t> alpha;
};

// The picture: a palette picture keeps its palette in its order (each
// entry over black by its alpha); any other is put over black and carries
// its red, green, blue pixels with `reduce`, which makes its palette.
SourceImage png_picture(DecodedPng decoded, ColourReducer reduce);

// A decoded GIF's first image: its logical screen and background index,
// the image's place and size on it, its colour table (the local one, else
// the global one) and its indices, rows top to bottom.
struct DecodedGif {
    int screen_width = 0;
    int screen_height = 0;
    int background = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<Rgb> colours;
    std::vector<uint8_t> pixels;
};

// The picture: the image placed on its logical screen (the rest in the
// background colour), or alone when the screen is too small for it (some
// writers leave it 0).
SourceImage gif_picture(const DecodedGif& decoded);
// Refuses, before its pixels are decoded, an image whose colour table is
// empty or that would be too large, on its screen or alone.
void check_gif_image(const DecodedGif& decoded);

// A picture of at most 256 distinct colours (red, green, blue a pixel)
// keeps exactly those, in the order they first appear; false (palette and
// indices unspecified) when it has more.
bool exact_palette(const std::vector<uint8_t>& rgb, size_t count, std::vector<Rgb>& palette,
                   std::vector<uint8_t>& indices);

// How many distinct colours the pixels have (red, green, blue a pixel).
size_t count_colours(const std::vector<uint8_t>& rgb);

}  // namespace formats

#endif
