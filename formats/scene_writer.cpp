// SPDX-License-Identifier: MIT
// What the scene writers share: the checks that keep a written file within
// what the readers take, the rate in a format's unit, and the words of
// their messages.
#include "formats/scene_writer.h"

#include <cstdio>

#include "formats/source_image.h"

namespace formats {

// Puts ranges and rates into words, converts rates to whole multiples of a format's unit, and
// refuses scenes or files beyond the limits by calling fail. range_text and steps_text supply the
// wording for the messages. RateNotes gathers lines about stored rates through add, merging equal
// ones, and put then appends them to the caller's notes. check_scene_picture looks at a scene,
// whereas check_file_size looks at the finished bytes.
std::string range_text(const scene::Range& range) {
    int low = 0, high = 0;
    if (contiguous_bounds(range, &low, &high)) {
        return std::to_string(low) + "-" + std::to_string(high);
    }
    constexpr size_t SHOWN = 8;
    std::string text;
    // Ten scattered entries give the first eight, separated by commas, and then ",..."; exactly
    // eight are listed in full.
    for (size_t i = 0; i < range.entries.size() && i < SHOWN; ++i) {
        if (i > 0) text.push_back(',');
        text += std::to_string(range.entries[i]);
    }
    if (range.entries.size() > SHOWN) text += ",...";
    return text;
}

// Four decimals, so 1/3 reads "0.3333".
std::string steps_text(const scene::Fraction& rate) {
    char text[40];
    std::snprintf(text, sizeof text, "%.4f", scene::to_double(rate));
    return text;
}

StoredRate rate_in_units(const scene::Fraction& rate, const scene::Fraction& unit) {
    // rate / unit = (rate.num * unit.den) / (rate.den * unit.num), rounded
    // to the nearest whole number, halves up; both products fit 128 bits.
    const __int128 top = static_cast<__int128>(rate.num) * unit.den;
    const __int128 bottom = static_cast<__int128>(rate.den) * unit.num;
    StoredRate stored;
    // Leaves StoredRate at its defaults for a negative rate or a unit that is not positive. Past
    // this point the divisor is above zero, and adding half of it rounds correctly.
    if (bottom <= 0 || top < 0) return stored;
    // A rate of 1/3 in units of 1/280 has top 280 and bottom 3: (560 + 3) / 6 gives 93, and the
    // remainder of 280 / 3 makes it inexact.
    const __int128 nearest = (2 * top + bottom) / (2 * bottom);
    // The cap keeps the value within int64_t; a capped value is never marked exact.
    const __int128 limit = __int128{1} << 62;
    stored.value = static_cast<int64_t>(nearest > limit ? limit : nearest);
    stored.exact = top % bottom == 0 && nearest <= limit;
    return stored;
}

void RateNotes::add(const scene::Range& range, const scene::Fraction& rate, int64_t stored,
                    const scene::Fraction& unit) {
    char line[160];
    // The last figure is the stored number times the unit, the rate the file really holds: for 1/3
    // stored as 93 in units of 1/280 it is 0.3321 against 0.3333.
    std::snprintf(line, sizeof line, "range %s: %s steps a second is stored as rate %lld, %s steps a second",
                  range_text(range).c_str(), steps_text(rate).c_str(), static_cast<long long>(stored),
                  steps_text(unit * scene::make_fraction(stored, 1)).c_str());
    // Equal text is the test for a repeat, so the same range and rate in several palettes make one
    // line with a count. Lines stay in the order first added.
    for (auto& [text, count] : lines_) {
        if (text == line) {
            ++count;
            return;
        }
    }
    lines_.emplace_back(line, 1);
}

// Appends to notes without clearing the lines held, so a second call would append them again.
void RateNotes::put(std::vector<std::string>& notes) const {
    for (const auto& [text, count] : lines_) {
        notes.push_back(count > 1 ? text + " (in " + std::to_string(count) + " palettes)" : text);
    }
}

bool contiguous_run(const scene::Range& range, int* low, int* high, bool* reverse) {
    const std::vector<uint8_t>& e = range.entries;
    if (e.empty()) return false;
    bool up = true, down = true;
    for (size_t i = 1; i < e.size(); ++i) {
        // The sums are computed as int, so 255 followed by 0 does not count as a step up.
        up = up && e[i] == e[i - 1] + 1;
        down = down && e[i] + 1 == e[i - 1];
    }
    // A single entry leaves both up and down true; it is taken here, so its direction is not
    // flipped.
    if (e.size() == 1 || up) {
        *low = e.front();
        *high = e.back();
        *reverse = range.reverse;
        return true;
    }
    // A falling run is given as a rising one with the direction flipped: 7, 6, 5 not reversed
    // becomes low 5, high 7, reversed. For other orders the outputs are left untouched.
    if (down) {
        *low = e.back();
        *high = e.front();
        *reverse = !range.reverse;
        return true;
    }
    return false;
}

void check_scene_picture(const scene::Scene& scene, int colours, const char* format) {
    const std::string kind = format;
    // Comes first because the casts below need sides that are not negative.
    if (scene.width < 1 || scene.height < 1 || scene.width > MAX_SIDE || scene.height > MAX_SIDE) {
        fail("a picture of " + std::to_string(scene.width) + " x " + std::to_string(scene.height) +
             " pixels cannot be saved: each side must be 1 to " + std::to_string(MAX_SIDE));
    }
    check_picture_size(static_cast<uint64_t>(scene.width), static_cast<uint64_t>(scene.height), 1);
    if (scene.pixels.size() != static_cast<size_t>(scene.width) * static_cast<size_t>(scene.height)) {
        fail("the picture holds " + std::to_string(scene.pixels.size()) + " pixels, not " +
             std::to_string(scene.width) + " x " + std::to_string(scene.height));
    }
    if (colours < 1 || colours > 256) {
        fail("a palette of " + std::to_string(colours) + " colours cannot be saved: " + kind + " holds 1 to 256");
    }
    bool used[256] = {};
    for (uint8_t p : scene.pixels) used[p] = true;
    // Starts at the first index past the palette, so the message names the lowest such colour in
    // use; with 256 colours the loop does not run.
    for (int i = colours; i < 256; ++i) {
        if (used[i]) {
            fail("a pixel uses colour " + std::to_string(i) + ", but the palette has only " +
                 std::to_string(colours) + " colours");
        }
    }
    for (size_t i = 0; i < scene.ranges.size(); ++i) {
        for (uint8_t entry : scene.ranges[i].entries) {
            if (entry >= colours) {
                fail("range " + std::to_string(i) + " (" + range_text(scene.ranges[i]) + ") lies past the " +
                     std::to_string(colours) + "-colour palette");
            }
        }
    }
}

void check_file_size(const std::vector<uint8_t>& bytes, const char* format) {
    if (bytes.size() > MAX_FILE_BYTES) {
        // The shift turns bytes into whole MiB, rounded down.
        fail(std::string("the ") + format + " file would be " + std::to_string(bytes.size() >> 20) +
             " MiB; the programs read files of at most 64 MiB");
    }
}

}  // namespace formats
