// SPDX-License-Identifier: MIT
// One still frame as PNG, through the project's libpng writer.
#include "tools/export/encoders.h"
#include "tools/png_writer.h"

namespace exporter {

// Writes one state of the cycle as a palette PNG at output size. The frame number wraps round, so
// of 10 states frame 12 is state 2; there must be at least one state. A failed encoding sets an
// error text, a short write just leaves ok false.
Written write_png(const Cycle& cycle, const Geometry& geometry, size_t frame, FILE* out) {
    Written result;
    const State& state = cycle.states[frame % cycle.states.size()];
    const Image image = scaled_screen(cycle, state.screen, geometry);
    const std::array<Rgb, 256> colours = colours_of(state);
    const std::vector<png::Rgb> palette(colours.begin(), colours.end());
    const std::vector<uint8_t> bytes = png::encode(image.width, image.height, palette, image.indices);
    if (bytes.empty()) {
        result.error = "libpng refused the image";
        return result;
    }
    result.ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    result.frames = 1;
    return result;
}

}  // namespace exporter
