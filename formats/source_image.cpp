// SPDX-License-Identifier: MIT
// What every reader shares: the one way to refuse a file, and the size and
// palette checks.
#include "formats/source_image.h"

#include <algorithm>
#include <cstring>

namespace formats {

// While at starts no higher than size, the subtraction cannot wrap, and at stops at size. With 10
// bytes and at 8, a request for 4 copies 2, and the next returns 0; read_input takes such a short
// count as the end of the file.
size_t MemoryInput::read(uint8_t* out, size_t length) {
    const size_t count = std::min(length, size - at);
    std::memcpy(out, data + at, count);
    at += count;
    return count;
}

bool contiguous_bounds(const CycleRange& range, int* low, int* high) {
    if (range.entries.empty()) {
        return false;
    }
    // 5, 6, 7 gives 5 and 7, and a single entry is both bounds. A gap or a falling order returns
    // false with low and high unwritten.
    for (size_t i = 1; i < range.entries.size(); ++i) {
        if (range.entries[i] != range.entries[i - 1] + 1) {
            return false;
        }
    }
    *low = range.entries.front();
    *high = range.entries.back();
    return true;
}

void fail(const std::string& message) { throw FormatError(message); }

// The zero test comes first because width is a divisor below; bytes_per_pixel must not be zero
// either. At 4 bytes a pixel the limit is 16777216 pixels, so 4096 x 4096 just passes.
void check_picture_size(uint64_t width, uint64_t height, uint64_t bytes_per_pixel) {
    if (width == 0 || height == 0) {
        fail("the picture has no pixels (" + std::to_string(width) + " x " + std::to_string(height) + ")");
    }
    // Both factors are below 2^32, so the product cannot overflow before the
    // comparison when it is made in two steps.
    if (width > MAX_WORK_BYTES || height > MAX_WORK_BYTES / width ||
        width * height > MAX_WORK_BYTES / bytes_per_pixel) {
        fail("the picture is too large (" + std::to_string(width) + " x " + std::to_string(height) +
             "); at most 64 MiB of pixels are read");
    }
}

void check_pixels_in_palette(const SourceImage& image, const char* palette_name) {
    bool used[256] = {};
    for (uint8_t p : image.pixels) {
        used[p] = true;
    }
    // Only indices past the palette are looked at, so a full 256-colour palette passes at once.
    // The message names the lowest bad index, not the first bad pixel.
    for (size_t i = image.palette.size(); i < 256; ++i) {
        if (used[i]) {
            fail("a pixel uses colour " + std::to_string(i) + ", but the " + palette_name + " has only " +
                 std::to_string(image.palette.size()) + " colours");
        }
    }
}

void check_ranges_in_palette(const SourceImage& image, const char* palette_name) {
    for (const CycleRange& range : image.ranges) {
        for (uint8_t entry : range.entries) {
            if (entry < image.palette.size()) {
                continue;
            }
            int low = 0;
            int high = 0;
            // A contiguous range is named by its bounds: 12 to 20 with 16 colours trips at 16 but
            // reads 12-20. Other lists name just the entry that failed.
            const std::string which = contiguous_bounds(range, &low, &high)
                                          ? std::to_string(low) + "-" + std::to_string(high)
                                          : "listing register " + std::to_string(entry);
            fail("the " + range.origin + " range " + which + " lies past the " +
                 std::to_string(image.palette.size()) + "-colour " + palette_name);
        }
    }
}

}  // namespace formats
