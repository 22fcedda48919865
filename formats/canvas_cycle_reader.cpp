// SPDX-License-Identifier: MIT
#include "formats/canvas_cycle_reader.h"

#include <algorithm>
#include <utility>

#include "formats/json_scene.h"
#include "formats/scene_reader.h"

namespace formats::canvas {

namespace {

// The fastest rate taken: 59918.6 steps a second, far past any painter's
// and inside what the stepping keeps exact.
constexpr int64_t MAX_RATE = int64_t{1} << 24;

// colors: a list of up to 256 [r, g, b].
void read_colours(JsonReader& reader, Fields* fields) {
    std::vector<Rgb>& colours = fields->colours;
    // Clearing first means that a second colors member replaces the first instead of adding to it.
    colours.clear();
    // The flag is set before the list is opened, so an empty list counts as present: check_size
    // lets it through, and build and day_palette test separately for a list of no colours.
    fields->have_colors = true;
    if (!reader.open('[', ']', "'[' opening colors")) return;
    do {
        // The count is tested before the next entry is parsed, so the 257th is refused unread and
        // every index into the list still fits a pixel's byte.
        if (colours.size() == 256) {
            reader.refuse("more than 256 colors");
        }
        if (!reader.open('[', ']', "'[' opening a colour")) {
            reader.refuse("a colour of no components");
        }
        Rgb colour;
        colour.r = reader.byte_value("a colour's red");
        reader.skip_space();
        reader.expect(',', "',' in a colour");
        colour.g = reader.byte_value("a colour's green");
        reader.skip_space();
        reader.expect(',', "',' in a colour");
        colour.b = reader.byte_value("a colour's blue");
        if (reader.next_member(']')) {
            reader.refuse("a colour of more than three components");
        }
        colours.push_back(colour);
    } while (reader.next_member(']'));
}

// cycles: a list of up to 256 {low, high, rate, reverse}.
void read_cycles(JsonReader& reader, Fields* fields) {
    std::vector<Cycle>& cycles = fields->cycles;
    cycles.clear();
    if (!reader.open('[', ']', "'[' opening cycles")) return;
    do {
        if (cycles.size() == 256) {
            reader.refuse("more than 256 cycles");
        }
        // The cost is charged before the cycle is parsed, even for one that ranges_of will drop
        // later. It shares the working limit with the pixels, whose room read_pixels takes from
        // work_used().
        reader.use(sizeof(scene::Range) + 256);
        // Members the file leaves out stay 0: without a rate the cycle is later dropped, and
        // without reverse it is a plain forward cycle. An empty object is still appended, so that
        // the cycle numbers in the messages of ranges_of match positions in the file.
        Cycle cycle;
        if (reader.open('{', '}', "'{' opening a cycle")) {
            do {
                const std::string name = reader.key();
                if (name == "low") {
                    cycle.low = reader.whole_number("a cycle's low");
                } else if (name == "high") {
                    cycle.high = reader.whole_number("a cycle's high");
                } else if (name == "rate") {
                    cycle.rate = reader.whole_number("a cycle's rate");
                } else if (name == "reverse") {
                    cycle.reverse = reader.whole_number("a cycle's reverse");
                } else {
                    reader.skip_value(2);
                }
            } while (reader.next_member('}'));
        }
        cycles.push_back(cycle);
    } while (reader.next_member(']'));
}

// pixels: a list of indices 0..255, one byte each; from `lowest` (-1 for an
// overlay, whose -1 names no colour and is kept as 0, transparent as 0 is).
void read_pixels(JsonReader& reader, std::vector<uint8_t>* pixels, const char* what, int64_t lowest) {
    pixels->clear();
    if (!reader.open('[', ']', (std::string("'[' opening ") + what).c_str())) return;
    // Every pixel but the last takes two bytes at least ("0,"): room for
    // them all at once, within what the working limit leaves, so the list
    // never grows past it by doubling.
    const uint64_t left = MAX_WORK_BYTES - reader.work_used();
    // With "0,0,0]" left, 6 bytes give 6 / 2 + 1 = 4 places for 3 pixels; the one added covers the
    // last pixel, which needs no comma.
    pixels->reserve(std::min<size_t>(reader.bytes_left() / 2 + 1, static_cast<size_t>(left)));
    do {
        if (pixels->size() >= left) {
            reader.refuse(reader.work_used() == 0 ? std::string("more than 64 MiB of pixels")
                                                  : std::string("pixels, overlays and palettes of more than 64 MiB"));
        }
        const int64_t value = reader.whole_number("a pixel");
        if (value < lowest || value > 255) {
            reader.refuse("a pixel " + std::to_string(value) + " is not in " + std::to_string(lowest) + "..255");
        }
        // The range test above has to come first, as the cast would silently wrap a value such as
        // 256 to 0. The only negative value that gets here is an overlay's -1.
        pixels->push_back(static_cast<uint8_t>(value < 0 ? 0 : value));
    } while (reader.next_member(']'));
    // The reservation is a guess from the text's length and can be well above the pixel count, as
    // with three-digit indices. The excess is given back before the pixels are charged by their
    // number.
    pixels->shrink_to_fit();
    reader.use(pixels->size());
}

}  // namespace

bool read_member(JsonReader& reader, const std::string& key, Fields* fields, Members members) {
    // The order of the tests does the filtering. An overlay's colors and cycles fall through to
    // the last branch, and a palette stops at its own branch before width, height and pixels are
    // looked at. On false the value is still unread, so the caller has to consume it before going
    // on to the next member.
    if (key == "colors" && members != Members::overlay) {
        read_colours(reader, fields);
    } else if (key == "cycles" && members != Members::overlay) {
        read_cycles(reader, fields);
    } else if (members == Members::palette) {
        return false;
    } else if (key == "width") {
        fields->width = reader.whole_number("width");
        fields->have_width = true;
    } else if (key == "height") {
        fields->height = reader.whole_number("height");
        fields->have_height = true;
    } else if (key == "pixels") {
        read_pixels(reader, &fields->pixels, "pixels", members == Members::overlay ? -1 : 0);
        fields->have_pixels = true;
    } else {
        return false;
    }
    return true;
}

std::vector<scene::Range> ranges_of(const std::vector<Cycle>& cycles, const std::string& where, Cycles kind) {
    std::vector<scene::Range> ranges;
    for (size_t i = 0; i < cycles.size(); ++i) {
        const Cycle& cycle = cycles[i];
        // A cycle without a rate, or without two entries, never moves.
        if (cycle.rate <= 0 || cycle.low >= cycle.high) {
            // Dropping comes before the checks below, so an idle cycle does not refuse the file
            // whatever its other values: one of rate 0 with reverse 9 is skipped. From here on low
            // is below high, and the ranges may be fewer than the cycles.
            continue;
        }
        if (cycle.rate > MAX_RATE) {
            fail("cycle " + std::to_string(i) + " of " + where + " has rate " + std::to_string(cycle.rate) +
                 "; at most " + std::to_string(MAX_RATE) + " (59918.6 steps a second) is taken");
        }
        // As low is below high, these two comparisons bound both ends. They must precede the casts
        // to int, which could cut a 64-bit value down to one that looks valid.
        if (cycle.low < 0 || cycle.high > 255) {
            fail("cycle " + std::to_string(i) + " of " + where + " runs " + std::to_string(cycle.low) + "-" +
                 std::to_string(cycle.high) + ", outside the palette's 0..255");
        }
        CycleRange range = scene::contiguous_range(static_cast<int>(cycle.low), static_cast<int>(cycle.high));
        // The rate stays an exact fraction: 560 is 560 / 280, two steps a second.
        range.rate = scene::make_fraction(cycle.rate, json_scene::ONE_STEP_A_SECOND);
        range.started_steps_show = kind == Cycles::maker;
        range.origin = "JSON";
        // Values 0 and 1 both run forwards, and 2 is the same motion with the direction turned.
        // From 3 on the value picks another kind of motion and leaves the reverse flag alone.
        switch (cycle.reverse) {
        case 0:
        case 1: range.motion = scene::Motion::cycle; break;
        case 2: range.motion = scene::Motion::cycle; range.reverse = true; break;
        case 3: range.motion = scene::Motion::back_and_forth; break;
        case 4: range.motion = scene::Motion::sine_quarter; break;
        case 5: range.motion = scene::Motion::sine_half; break;
        default:
            fail("cycle " + std::to_string(i) + " of " + where + " moves by reverse " + std::to_string(cycle.reverse) +
                 "; 0 to 5 are known");
        }
        ranges.push_back(range);
    }
    return ranges;
}

void check_size(Fields& fields, const std::string& where, bool need_colours, bool overlay) {
    const char* missing = !fields.have_width                    ? "width"
                          : !fields.have_height                 ? "height"
                          : need_colours && !fields.have_colors ? "colors"
                          : !fields.have_pixels                 ? "pixels"
                                                                : nullptr;
    if (missing) {
        fail(where + " has no " + missing);
    }
    // Both sizes must be known to be positive before they are cast to unsigned and before the
    // height is used as a divisor.
    if (fields.width <= 0 || fields.height <= 0) {
        fail(where + " is " + std::to_string(fields.width) + " x " + std::to_string(fields.height) +
             " pixels; both must be above 0");
    }
    if (overlay) {
        // Dividing the limit avoids a product that could overflow. For a height of 10000, 67108864
        // / 10000 is 6710, so a width of 6710 passes and 6711 is refused.
        if (static_cast<uint64_t>(fields.width) > MAX_WORK_BYTES / static_cast<uint64_t>(fields.height)) {
            fail(where + " is too large (" + std::to_string(fields.width) + " x " + std::to_string(fields.height) +
                 "); at most 64 MiB of pixels are read");
        }
    } else {
        check_picture_size(static_cast<uint64_t>(fields.width), static_cast<uint64_t>(fields.height), 1);
    }
    const uint64_t expected = static_cast<uint64_t>(fields.width) * static_cast<uint64_t>(fields.height);
    if (fields.pixels.size() != expected) {
        fail(where + " holds " + std::to_string(fields.pixels.size()) + " pixels, not " +
             std::to_string(fields.width) + " x " + std::to_string(fields.height) + " = " + std::to_string(expected));
    }
}

scene::Scene build(Fields& fields, const std::string& where) {
    // This has to run before the moves below, since it counts the pixels in fields. Afterwards the
    // pixels and colours have been moved out, so the same fields cannot be built from twice.
    check_size(fields, where, true);
    if (fields.colours.empty()) {
        fail(where + "'s colors list is empty");
    }
    SourceImage image;
    image.width = static_cast<int>(fields.width);
    image.height = static_cast<int>(fields.height);
    image.pixels = std::move(fields.pixels);
    image.palette = std::move(fields.colours);
    image.ranges = ranges_of(fields.cycles, where, Cycles::canvas_cycle);
    check_pixels_in_palette(image, "colors list");
    // ranges_of holds a cycle to 0..255 alone; a shorter colors list needs this second check
    // against its real length.
    check_ranges_in_palette(image, "colors list");
    return scene_from_image(std::move(image));
}

scene::DayPalette day_palette(const std::string& name, Fields& fields, const std::string& where, int used,
                              Cycles kind) {
    if (!fields.have_colors || fields.colours.empty()) {
        fail(where + " has no colors");
    }
    scene::DayPalette palette;
    palette.name = name;
    palette.colours_given = static_cast<int>(fields.colours.size());
    // If the highest index in the pixels is 31, used is 32: a palette of 16 colours is refused and
    // the message names colour 31. With used at 0 any palette that has a colour passes.
    if (palette.colours_given < used) {
        fail(where + " has " + std::to_string(palette.colours_given) + " colours, but the pixels use colour " +
             std::to_string(used - 1));
    }
    for (size_t i = 0; i < fields.colours.size(); ++i) {
        palette.colours[i] = fields.colours[i];
    }
    palette.ranges = ranges_of(fields.cycles, where, kind);
    for (const scene::Range& range : palette.ranges) {
        // A range that ranges_of returns has at least two entries, so front() and back() exist.
        // The entries run from low up to high, so testing the last one covers them all.
        if (range.entries.back() >= palette.colours_given) {
            fail(where + "'s cycle " + std::to_string(range.entries.front()) + "-" +
                 std::to_string(range.entries.back()) + " lies past its " + std::to_string(palette.colours_given) +
                 " colours");
        }
    }
    return palette;
}

// Marks the indices that occur and then looks down from the top: pixels 0, 7, 3 give 8. The result
// is an int because index 255 gives 256, which a byte cannot hold.
int highest_used(const std::vector<uint8_t>& pixels) {
    bool seen[256] = {};
    for (uint8_t p : pixels) seen[p] = true;
    for (int i = 255; i >= 0; --i) {
        if (seen[i]) return i + 1;
    }
    return 0;
}

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace formats::canvas
