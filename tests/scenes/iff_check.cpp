// SPDX-License-Identifier: MIT
#include "tests/scenes/iff_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tests/support/fixture.h"
#include "tests/support/process.h"

namespace iff_check {

namespace {

// A binary PPM (P6) or PBM (P4) as netpbm writes it.
bool parse_netpbm(const std::string& bytes, char kind, int* width, int* height, size_t* data_at) {
    // The numbers are text but the pixels after them are raw bytes, so the stream reads only the
    // header and the caller takes the pixels from bytes itself.
    std::istringstream in(bytes);
    std::string magic;
    // A P4 header has no maxval. Starting from 1 lets a mask through the shared check below, while
    // P6 must read 255, which means one byte a sample.
    int maxval = 1;
    in >> magic >> *width >> *height;
    if (kind == '6') in >> maxval;
    // After the last number tellg() stands on the single whitespace byte that ends the header,
    // hence the + 1 below: in "P6\n3 2\n255\n" it gives 10, and the pixels start at 11.
    if (!in || magic != std::string("P") + kind || maxval != (kind == '6' ? 255 : 1)) return false;
    *data_at = static_cast<size_t>(in.tellg()) + 1;
    return true;
}

}  // namespace

bool have_ilbmtoppm() { return std::filesystem::exists(ILBMTOPPM); }

// The pixels come back on standard output. The mask goes to a file beside the input, so the
// input's directory must be writable when with_mask is set, and the mask file stays there
// afterwards.
Rgb ilbmtoppm(const std::string& path, bool with_mask) {
    Rgb image;
    std::vector<std::string> argv = {ILBMTOPPM};
    const std::string mask_path = path + ".mask.pbm";
    if (with_mask) {
        argv.push_back("-maskfile");
        argv.push_back(mask_path);
    }
    argv.push_back(path);
    const auto result = process::run({.argv = argv, .timeout_s = 60});
    size_t at = 0;
    // A zero status with an unreadable header is reported here too, as "status 0".
    if (result.status != 0 || !parse_netpbm(result.out, '6', &image.width, &image.height, &at)) {
        image.error = "ilbmtoppm failed (status " + std::to_string(result.status) + "): " + result.err;
        return image;
    }
    image.rgb.assign(result.out.begin() + static_cast<long>(at), result.out.end());
    // Three bytes a pixel with no row padding: 3 x 2 must give 18.
    if (image.rgb.size() != static_cast<size_t>(image.width) * image.height * 3) {
        image.error = "ilbmtoppm gave " + std::to_string(image.rgb.size()) + " bytes of pixels";
    }
    if (with_mask) {
        const auto bytes = fixture::read_file(mask_path);
        const std::string text(bytes.begin(), bytes.end());
        int w = 0, h = 0;
        if (!parse_netpbm(text, '4', &w, &h, &at) || w != image.width || h != image.height) {
            image.error = "no mask file of the picture's size";
            return image;
        }
        // P4 rows are padded to whole bytes, so 9 pixels take 2.
        const size_t row_bytes = (static_cast<size_t>(w) + 7) / 8;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // The leftmost pixel is the top bit: x = 9 is bit 6 of the row's second byte.
                image.mask.push_back(bytes[at + y * row_bytes + x / 8] >> (7 - x % 8) & 1);  // black: opaque
            }
        }
    }
    return image;
}

std::vector<uint8_t> expected_rgb(const iff::Picture& picture) {
    std::vector<uint8_t> rgb;
    rgb.reserve(picture.pixels.size() * 3);
    for (uint8_t index : picture.pixels) {
        // An index past the colour table gets a default-constructed colour instead of reading
        // outside the palette.
        const scene::Rgb c = index < picture.palette.size() ? picture.palette[index] : scene::Rgb{};
        rgb.push_back(c.r);
        rgb.push_back(c.g);
        rgb.push_back(c.b);
    }
    return rgb;
}

std::string first_difference(const Rgb& read, const iff::Picture& picture) {
    // The error and the size must be checked before the loop, which indexes read.rgb by the
    // expected length. A reading with too few pixel bytes carries an error and stops here.
    if (!read.error.empty()) return read.error;
    if (read.width != picture.width || read.height != picture.height) {
        return "read as " + std::to_string(read.width) + " x " + std::to_string(read.height);
    }
    const std::vector<uint8_t> expected = expected_rgb(picture);
    for (size_t i = 0; i < expected.size(); i += 3) {
        if (read.rgb[i] != expected[i] || read.rgb[i + 1] != expected[i + 1] || read.rgb[i + 2] != expected[i + 2]) {
            const size_t pixel = i / 3;
            std::ostringstream text;
            // Row and column come from the flat index: pixel 5 of a picture 3 wide is (2, 1). The
            // int() casts print numbers, as a uint8_t would print as a character.
            text << "pixel (" << pixel % picture.width << ", " << pixel / picture.width << "), index "
                 << int(picture.pixels[pixel]) << ": read " << int(read.rgb[i]) << "," << int(read.rgb[i + 1]) << ","
                 << int(read.rgb[i + 2]) << ", drawn " << int(expected[i]) << "," << int(expected[i + 1]) << ","
                 << int(expected[i + 2]);
            return text.str();
        }
    }
    return "";
}

Form read_form(const std::vector<uint8_t>& file) {
    Form form;
    EXPECT_GE(file.size(), 12u);
    // EXPECT only records a failure and carries on, so the return is what keeps the reads below
    // inside the file.
    if (file.size() < 12) return form;
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "FORM");
    // The stored length leaves out the 8 bytes of "FORM" and the length itself: a file of 162
    // bytes says 154.
    EXPECT_EQ(be32(file, 4), file.size() - 8) << "the FORM's length";
    form.type.assign(file.begin() + 8, file.begin() + 12);
    for (size_t at = 12; at + 8 <= file.size();) {
        Chunk chunk;
        chunk.id.assign(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + 4));
        const uint32_t length = be32(file, at + 4);
        EXPECT_LE(at + 8 + length, file.size()) << chunk.id << " runs past the end";
        // Chunks read before the faulty one are still returned.
        if (at + 8 + length > file.size()) break;
        chunk.data.assign(file.begin() + static_cast<long>(at + 8), file.begin() + static_cast<long>(at + 8 + length));
        form.chunks.push_back(chunk);
        // Odd data is followed by a pad byte that the length does not count: a chunk of 3 bytes
        // takes 8 + 3 + 1 = 12.
        at += 8 + length + (length & 1);
    }
    return form;
}

}  // namespace iff_check
