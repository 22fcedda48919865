// SPDX-License-Identifier: MIT
#include "samples/iff_writer.h"

#include "samples/art.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace iff {

// A negative width or height counts as zero for the buffer, leaving it empty instead of wrapping
// to a huge size_t.
Picture::Picture(Form form_, int width_, int height_, int planes_) {
    form = form_;
    width = width_;
    height = height_;
    planes = planes_;
    pixels.assign(static_cast<size_t>(width_ > 0 ? width_ : 0) * (height_ > 0 ? height_ : 0), 0);
}

void Picture::set_colour(int index, int red, int green, int blue) {
    if (index < 0 || index > 255) return;
    // Setting entry 31 of an empty table makes it 32 entries long; a lower index later leaves the
    // length alone.
    if (palette.size() <= static_cast<size_t>(index)) palette.resize(index + 1);
    auto level = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
    palette[index] = {level(red), level(green), level(blue)};
}

void Picture::ramp(int first, int last, const std::array<int, 3>& from, const std::array<int, 3>& to) {
    // A single entry gets steps 1 and t 0, so it takes the from colour without dividing by zero.
    // Over entries 0..4, a component going 0 to 255 is 514 / 8 = 64 at entry 1.
    const int steps = last > first ? last - first : 1;
    for (int i = first; i <= last; ++i) {
        const int t = i - first;
        set_colour(i, art::ramp_level(from[0], to[0], t, steps), art::ramp_level(from[1], to[1], t, steps),
                   art::ramp_level(from[2], to[2], t, steps));
    }
}

std::string write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temporary = path + ".partial";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return std::strerror(errno);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Kept because fclose may overwrite errno.
    const int saved = errno;
    // fclose comes first so the file is closed even after a short write; it also flushes, so a
    // full disk may show only here.
    if (std::fclose(file) != 0 || !written) {
        const std::string why = std::strerror(written ? errno : saved);
        std::remove(temporary.c_str());
        return why;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        std::remove(temporary.c_str());
        return why;
    }
    return "";
}

}  // namespace iff
