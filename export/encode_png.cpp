// SPDX-License-Identifier: MIT
// One still frame as PNG, through the project's libpng writer.
#include "export/encoders.h"
#include "formats/png_writer.h"

namespace exporter {

// Encodes the chosen frame's index picture with that frame's own colours in memory first, so a
// refused image leaves the output untouched.
Written write_png(const Animation& animation, size_t frame, FILE* out) {
    Written result;
    // The number wraps round: of 10 frames, 12 picks frame 2. There must be at least one frame.
    const Frame& shown = animation.frames[frame % animation.frames.size()];
    const Image& image = animation.screens[shown.screen];
    const std::vector<scene::Rgb> palette(shown.colours.begin(), shown.colours.end());
    const std::vector<uint8_t> bytes = png::encode(image.width, image.height, palette, image.indices);
    if (bytes.empty()) {
        result.error = "libpng refused the image";
        return result;
    }
    // The stream is neither flushed nor closed here.
    result.ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    result.frames = 1;
    return result;
}

}  // namespace exporter
