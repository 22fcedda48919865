// SPDX-License-Identifier: MIT
// A picture as it comes out of one of the readers: its size, its pixels as
// indices into its own palette, and the colour-cycling ranges it carries.
#ifndef TINTWAVE_FORMATS_SOURCE_IMAGE_H
#define TINTWAVE_FORMATS_SOURCE_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "scene/scene.h"

namespace formats {

// Nothing a reader or the conversion works with may need more than this.
constexpr uint64_t MAX_WORK_BYTES = 64ull << 20;

using Rgb = scene::Rgb;

// Palette entries that cycle, with their motion and rate, as the file gives
// them (see scene/scene.h). A contiguous range lists low..high in order.
using CycleRange = scene::Range;

// The first and last entry of a range that runs low..high in order; false
// for a list that is not contiguous (a DRNG range).
bool contiguous_bounds(const CycleRange& range, int* low, int* high);

// Reduces a width x height picture of full-colour pixels (red, green,
// blue) to at most 256 colours: fills palette and one index a pixel.
using ColourReducer = void (*)(const std::vector<uint8_t>& rgb, int width, int height, std::vector<Rgb>& palette,
                               std::vector<uint8_t>& indices);

struct SourceImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width x height, top row first
    std::vector<Rgb> palette;     // 1..256 colours; every pixel indexes it
    std::vector<CycleRange> ranges;  // the active ranges, in file order
    // The shape of one pixel as the file gives it (ILBM's x/y aspect);
    // 0 : 0 when it does not say.
    int aspect_x = 0;
    int aspect_y = 0;
    // A full-colour picture instead: width x height x (red, green, blue), no
    // palette, and the reducer that makes one. The conversion reduces only
    // the pixels that are shown, after scaling.
    std::vector<uint8_t> rgb;
    ColourReducer reduce = nullptr;
};

// A file in memory, read from the front (for the libraries' read callbacks).
struct MemoryInput {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;
    // Copies up to length bytes to out and returns how many there were.
    size_t read(uint8_t* out, size_t length);
};

// Bad input: the message says what is wrong, in one line.
struct FormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
[[noreturn]] void fail(const std::string& message);

// Refuses a picture of width x height whose working copy would need more
// than MAX_WORK_BYTES at bytes_per_pixel, or that has no pixels at all.
void check_picture_size(uint64_t width, uint64_t height, uint64_t bytes_per_pixel);

// Every pixel must name a colour of the palette.
void check_pixels_in_palette(const SourceImage& image, const char* palette_name);

// Every range must lie in the palette: refuses the first one that names a
// register past its end.
void check_ranges_in_palette(const SourceImage& image, const char* palette_name);

// The readers. Each takes the whole file and refuses what it cannot read.
SourceImage read_ilbm(const uint8_t* data, size_t size);  // FORM ILBM and FORM PBM
SourceImage read_bmp(const uint8_t* data, size_t size);
SourceImage read_gif(const uint8_t* data, size_t size);
SourceImage read_png(const uint8_t* data, size_t size);

// The kind of file, by its first bytes: "ilbm", "bmp", "gif", "png" or null.
const char* sniff_format(const uint8_t* data, size_t size);
// Reads any of the formats above.
SourceImage read_picture(const uint8_t* data, size_t size);

}  // namespace formats

#endif
