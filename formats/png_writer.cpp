// SPDX-License-Identifier: MIT
#include "formats/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>

namespace png {

namespace {

// libpng hands over the file in pieces. The io pointer is the vector given to png_set_write_fn, so
// each piece lands at its end in order.
void append(png_structp writer, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(writer));
    out->insert(out->end(), data, data + size);
}

// Passing null instead would make libpng use its default flush, which takes the io pointer for a
// FILE.
void no_flush(png_structp) {}

}  // namespace

std::vector<uint8_t> encode(int width, int height, const std::vector<scene::Rgb>& palette,
                            const std::vector<uint8_t>& indices) {
    std::vector<uint8_t> out;
    // The exact size match keeps every row pointer below inside indices: 320 x 200 needs 64000 of
    // them.
    if (width <= 0 || height <= 0 || palette.empty() || palette.size() > 256 ||
        indices.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        return out;
    }
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!writer) {
        return out;
    }
    png_infop info = png_create_info_struct(writer);
    // Errors inside libpng jump back to this point. The return is a new empty vector, since out
    // may already hold part of a file.
    if (!info || setjmp(png_jmpbuf(writer))) {
        png_destroy_write_struct(&writer, &info);
        return {};
    }
    png_set_write_fn(writer, &out, append, no_flush);
    png_set_compression_level(writer, Z_BEST_COMPRESSION);
    // At depth 8 a pixel is one byte, so rows of indices go to libpng without packing.
    png_set_IHDR(writer, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    for (size_t i = 0; i < palette.size(); ++i) {
        colours[i] = {palette[i].r, palette[i].g, palette[i].b};
    }
    png_set_PLTE(writer, info, colours, static_cast<int>(palette.size()));
    png_write_info(writer, info);
    for (int y = 0; y < height; ++y) {
        png_write_row(writer, indices.data() + static_cast<size_t>(y) * static_cast<size_t>(width));
    }
    png_write_end(writer, info);
    png_destroy_write_struct(&writer, &info);
    return out;
}

}  // namespace png
