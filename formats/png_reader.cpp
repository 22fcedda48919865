// SPDX-License-Identifier: MIT
// PNG pictures through libpng. A palette picture keeps its palette in its
// order; any other is put over black where it is transparent and reduced to
// 256 colours: exactly when it has no more, otherwise by libimagequant.
#include <libimagequant.h>
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "formats/decoded_picture.h"
#include "formats/source_image.h"

namespace formats {

namespace {

struct Decoded : DecodedPng {
    char error[200] = "";
};

void read_input(png_structp png, png_bytep out, png_size_t length) {
    if (static_cast<MemoryInput*>(png_get_io_ptr(png))->read(out, length) != length) {
        png_error(png, "the file ends early");
    }
}

void on_error(png_structp png, png_const_charp message) {
    Decoded* decoded = static_cast<Decoded*>(png_get_error_ptr(png));
    std::snprintf(decoded->error, sizeof decoded->error, "%s", message);
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// libpng reports errors by a long jump back here; everything that lives
// across it is declared before the jump point, and the only frames jumped
// over are libpng's own.
bool decode(const uint8_t* data, size_t size, Decoded& decoded) {
    MemoryInput input{data, size, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &decoded, on_error, on_warning);
    if (!png) {
        std::snprintf(decoded.error, sizeof decoded.error, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return false;
    }
    png_set_read_fn(png, &input, read_input);
    // Nothing larger than the conversion can take is even started on.
    png_set_user_limits(png, 1u << 20, 1u << 20);
    png_set_chunk_malloc_max(png, MAX_WORK_BYTES);
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colour_type = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour_type, nullptr, nullptr, nullptr);
    decoded.indexed = colour_type == PNG_COLOR_TYPE_PALETTE;
    const uint64_t bytes_per_pixel = decoded.indexed ? 1 : 4;
    if (width == 0 || height == 0 || uint64_t{width} * height * bytes_per_pixel > MAX_WORK_BYTES) {
        std::snprintf(decoded.error, sizeof decoded.error,
                      "the picture is too large (%u x %u); at most 64 MiB of pixels are read",
                      static_cast<unsigned>(width), static_cast<unsigned>(height));
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    if (decoded.indexed) {
        png_set_packing(png);
    } else {
        png_set_expand(png);
        png_set_scale_16(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    decoded.width = static_cast<int>(width);
    decoded.height = static_cast<int>(height);
    decoded.pixels.assign(static_cast<size_t>(width) * height * bytes_per_pixel, 0);
    if (png_get_rowbytes(png, info) != width * bytes_per_pixel) {
        png_error(png, "unexpected row layout");
    }
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) {
        rows[y] = &decoded.pixels[static_cast<size_t>(y) * width * bytes_per_pixel];
    }
    png_read_image(png, rows.data());
    if (decoded.indexed) {
        png_colorp colours = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &colours, &count);
        png_bytep alpha = nullptr;
        int alpha_count = 0;
        png_color_16p unused = nullptr;
        png_get_tRNS(png, info, &alpha, &alpha_count, &unused);
        for (int i = 0; i < count && i < 256; ++i) {
            decoded.palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
        }
        for (int i = 0; alpha && i < alpha_count && i < count && i < 256; ++i) {
            decoded.alpha.push_back(alpha[i]);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Reduces red, green, blue pixels to at most 256 colours: exactly, when
// there are no more, otherwise through libimagequant.
void quantise(const std::vector<uint8_t>& rgb, int width, int height, std::vector<Rgb>& palette,
              std::vector<uint8_t>& indices) {
    const size_t count = static_cast<size_t>(width) * height;
    if (exact_palette(rgb, count, palette, indices)) {
        return;
    }
    std::vector<uint8_t> rgba(count * 4, 255);
    for (size_t i = 0; i < count; ++i) {
        std::memcpy(&rgba[4 * i], &rgb[3 * i], 3);
    }
    liq_attr* attr = liq_attr_create();
    liq_set_max_colors(attr, 256);
    // Speed 8 of 10: about a quarter of the default's time for a screen of
    // noisy colour, with no difference the adapter's 6-bit levels show.
    liq_set_speed(attr, 8);
    liq_image* input = liq_image_create_rgba(attr, rgba.data(), width, height, 0);
    liq_result* result = nullptr;
    if (!input || liq_image_quantize(input, attr, &result) != LIQ_OK) {
        if (input) {
            liq_image_destroy(input);
        }
        liq_attr_destroy(attr);
        fail("the colours could not be reduced to 256");
    }
    indices.assign(count, 0);
    liq_write_remapped_image(result, input, indices.data(), indices.size());
    const liq_palette* colours = liq_get_palette(result);
    palette.clear();
    for (unsigned i = 0; i < colours->count; ++i) {
        palette.push_back({colours->entries[i].r, colours->entries[i].g, colours->entries[i].b});
    }
    liq_result_destroy(result);
    liq_image_destroy(input);
    liq_attr_destroy(attr);
}

}  // namespace

SourceImage read_png(const uint8_t* data, size_t size) {
    Decoded decoded;
    if (!decode(data, size, decoded)) {
        fail(std::string("PNG: ") + decoded.error);
    }
    return png_picture(std::move(decoded), quantise);
}

}  // namespace formats
