// SPDX-License-Identifier: MIT
// One still frame as PNG, through the project's libpng writer.
#include "export/encoders.h"
#include "formats/png_writer.h"

namespace exporter {

// Codes one frame's screen and colours as a PNG in memory, then writes it to out, which stays
// open.
Written write_png(const Animation& animation, size_t frame, FILE* out) {
    Written result;
    // Wraps a number past the end: with 10 frames, 12 picks 2. An empty animation would divide by
    // zero.
    const size_t number = frame % animation.frames.size();
    const Frame& shown = animation.frames[number];
    // Keeps the screen alive while image is read below.
    const std::shared_ptr<Screen> screen = animation.source->screen(number, shown);
    const Image& image = screen->image();
    const scene::Palette colours = animation.source->colours(number, shown);
    const std::vector<scene::Rgb> palette(colours.begin(), colours.end());
    const std::vector<uint8_t> bytes = png::encode(image.width, image.height, palette, image.indices);
    if (bytes.empty()) {
        result.error = "libpng refused the image";
        return result;
    }
    // A short write clears ok but sets no error text.
    result.ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    result.frames = 1;
    return result;
}

}  // namespace exporter
