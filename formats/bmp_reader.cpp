// SPDX-License-Identifier: MIT
// The BMP reader: 1-, 4- and 8-bit palette pictures, bottom-up or top-down,
// uncompressed, RLE8 or RLE4, with any of the usual information headers.
// Every offset and run is checked against the file and the bitmap.
#include <cstring>

#include "formats/source_image.h"

namespace formats {

namespace {

// Turns a palette bitmap held in memory into a SourceImage with the top row first and one palette
// index per pixel. read_bmp checks the headers, copies the colour table, sizes a zero-filled pixel
// array and hands the rest of the file to decode_rle or decode_rows, which write into that array.
// Neither decoder compares a pixel with the palette, so read_bmp does that last. The image's
// width, height and pixels must be set before a decoder runs, as both take their bounds from it.
constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) {
    return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Run-length data into rows counted from the bottom (as stored) or, for a
// top-down picture, from the top; row 0 of the result is always the top.
void decode_rle(const uint8_t* in, const uint8_t* end, int bits, bool top_down, SourceImage& image) {
    const int width = image.width;
    const int height = image.height;
    int x = 0;
    int row = 0;  // in stored order
    // The bounds test comes before the write, so x may rest at width after a row's last pixel.
    // Nothing wraps by itself: only an end-of-line or move code changes row, and one pixel more
    // fails.
    auto put = [&](uint8_t value) {
        if (x >= width || row >= height) {
            fail("the RLE data runs off the bitmap");
        }
        const int y = top_down ? row : height - 1 - row;
        image.pixels[static_cast<size_t>(y) * width + x] = value;
        ++x;
    };
    auto take = [&]() -> uint8_t {
        if (in >= end) {
            fail("the RLE data ends before its end-of-bitmap mark");
        }
        return *in++;
    };
    for (;;) {
        const uint8_t count = take();
        const uint8_t value = take();
        if (count > 0) {
            for (int i = 0; i < count; ++i) {
                // In RLE4 the byte holds two pixels that take turns, high nibble first: count 3
                // with value 0x12 gives 1, 2, 1.
                put(bits == 8 ? value : (i & 1) ? value & 0x0F : value >> 4);
            }
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++row;
        } else if (value == 1) {  // end of bitmap
            return;
        } else if (value == 2) {  // move right and up
            x += take();
            row += take();
            // x == width and row == height are allowed as resting places because put refuses to
            // write there; below the last row only column 0 passes.
            if (x > width || row > height || (row == height && x > 0)) {
                fail("the RLE data runs off the bitmap");
            }
        } else {  // a literal run, padded to a 16-bit boundary
            // Five RLE4 pixels take (5 + 1) / 2 = 3 bytes, and the pad byte makes the step 4.
            const int bytes = bits == 8 ? value : (value + 1) / 2;
            if (bytes > end - in) {
                fail("the RLE data ends before its end-of-bitmap mark");
            }
            for (int i = 0; i < value; ++i) {
                put(bits == 8 ? in[i] : (i & 1) ? in[i / 2] & 0x0F : in[i / 2] >> 4);
            }
            in += bytes + (bytes & 1);
            if (in > end) {
                in = end;
            }
        }
    }
}

void decode_rows(const uint8_t* pixels, size_t available, int bits, bool top_down, SourceImage& image) {
    const size_t width = static_cast<size_t>(image.width);
    // Rows are padded to 32 bits: 10 pixels at 4 bits are 40 bits, (40 + 31) / 32 = 2 words, so 8
    // bytes.
    const size_t stride = ((width * bits + 31) / 32) * 4;
    if (stride * image.height > available) {
        fail("the pixel rows run past the end of the file");
    }
    for (int row = 0; row < image.height; ++row) {
        const uint8_t* in = pixels + stride * row;
        const size_t y = top_down ? row : image.height - 1 - row;
        uint8_t* out = &image.pixels[y * width];
        for (size_t x = 0; x < width; ++x) {
            switch (bits) {
                // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
                case 1: out[x] = (in[x >> 3] >> (7 - (x & 7))) & 1; break;
                case 4: out[x] = (x & 1) ? in[x >> 1] & 0x0F : in[x >> 1] >> 4; break;
                default: out[x] = in[x]; break;
            }
        }
    }
}

}  // namespace

SourceImage read_bmp(const uint8_t* data, size_t size) {
    if (size < 26 || data[0] != 'B' || data[1] != 'M') {
        fail("not a BMP file");
    }
    const uint32_t pixel_offset = le32(data + 10);
    const uint32_t header_size = le32(data + 14);
    const bool core_header = header_size == 12;
    // size is at least 26 here, so size - 14 cannot wrap. A header of 40 bytes or more puts the
    // field read at offset 46 inside the file.
    if (!core_header && (header_size < 40 || header_size > size - 14)) {
        fail("a BMP information header of " + std::to_string(header_size) + " bytes, not one that is read");
    }
    int64_t width;
    int64_t height;
    int bits;
    uint32_t compression = BI_RGB;
    uint32_t colours_used = 0;
    if (core_header) {
        width = le16(data + 18);
        height = le16(data + 20);
        bits = le16(data + 24);
    } else {
        // Kept in 64 bits, so that negating the lowest 32-bit height does not overflow.
        width = static_cast<int32_t>(le32(data + 18));
        height = static_cast<int32_t>(le32(data + 22));
        bits = le16(data + 28);
        compression = le32(data + 30);
        colours_used = le32(data + 46);
    }
    if (bits != 1 && bits != 4 && bits != 8) {
        fail("a " + std::to_string(bits) + "-bit BMP; only 1-, 4- and 8-bit palette pictures are read");
    }
    const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
    if (compression != BI_RGB && !(compression == BI_RLE8 && bits == 8) &&
        !(compression == BI_RLE4 && bits == 4)) {
        fail("BMP compression " + std::to_string(compression) + " at " + std::to_string(bits) +
             " bits; only uncompressed, RLE8 and RLE4 are read");
    }
    const bool top_down = height < 0;
    if (width < 0) {
        fail("a BMP of negative width");
    }
    check_picture_size(static_cast<uint64_t>(width), static_cast<uint64_t>(top_down ? -height : height), 1);

    // The colour table follows the information header.
    const size_t max_colours = size_t{1} << bits;
    // At 4 bits, a count of 0 or of 20 becomes 16, while 10 stays 10.
    size_t colours = colours_used == 0 || colours_used > max_colours ? max_colours : colours_used;
    const size_t entry_size = core_header ? 3 : 4;
    const size_t table = 14 + header_size;
    // The first test keeps size - table from wrapping in the second.
    if (table > size || colours * entry_size > size - table) {
        fail("the BMP colour table runs past the end of the file");
    }
    SourceImage image;
    image.palette.resize(colours);
    for (size_t i = 0; i < colours; ++i) {
        const uint8_t* entry = data + table + i * entry_size;
        image.palette[i] = {entry[2], entry[1], entry[0]};
    }
    if (pixel_offset >= size) {
        fail("the BMP pixel data lies past the end of the file");
    }
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(top_down ? -height : height);
    // Pixels that an RLE move or an early end of line passes over keep this 0.
    image.pixels.assign(static_cast<size_t>(image.width) * image.height, 0);
    if (rle) {
        decode_rle(data + pixel_offset, data + size, bits, top_down, image);
    } else {
        decode_rows(data + pixel_offset, size - pixel_offset, bits, top_down, image);
    }
    check_pixels_in_palette(image, "BMP colour table");
    return image;
}

}  // namespace formats
