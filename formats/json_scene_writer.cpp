// SPDX-License-Identifier: MIT
// The JSON scenes written: Canvas Cycle's scene, as strict JSON that the JSON reader takes back
// (formats/json_scene_reader.cpp). Colours one a line, pixels one row a
// line, so a file can be read and compared by a person.
#include <algorithm>
#include <cstdio>

#include "formats/scene_writer.h"
#include "formats/source_image.h"

namespace formats {

namespace {

// The unit of a cycle's rate in Canvas Cycle scenes and worlds files, as
// the JSON reader takes it: 16384 is 60 steps a second.
const scene::Fraction CANVAS_CYCLE_UNIT = scene::rate_from_crng(1);
// The fastest rate the JSON reader takes, in its unit.
constexpr int64_t MAX_JSON_RATE = int64_t{1} << 24;
// The most cycles the JSON reader takes in a palette.
constexpr size_t MAX_CYCLES = 256;
// A cycle's motion as Canvas Cycle's `reverse` gives it.
constexpr int REVERSE_FORWARD = 0;
constexpr int REVERSE_BACKWARD = 2;
constexpr int REVERSE_BACK_AND_FORTH = 3;
constexpr int REVERSE_SINE_QUARTER = 4;
constexpr int REVERSE_SINE_HALF = 5;

class Text {
public:
    Text& operator<<(const std::string& text) {
        out_ += text;
        return *this;
    }
    Text& operator<<(int64_t value) {
        out_ += std::to_string(value);
        return *this;
    }
    std::vector<uint8_t> bytes() const { return std::vector<uint8_t>(out_.begin(), out_.end()); }

private:
    std::string out_;
};

// "colors": the first `count` colours, eight a line.
void colours(Text& out, const scene::Palette& palette, int count, const std::string& indent) {
    out << "\"colors\": [";
    for (int i = 0; i < count; ++i) {
        out << (i == 0 ? "" : ",") << (i % 8 == 0 ? "\n" + indent + "  " : " ");
        out << "[" << int64_t{palette[i].r} << ", " << int64_t{palette[i].g} << ", " << int64_t{palette[i].b} << "]";
    }
    out << "\n" << indent << "]";
}

// "cycles": every range that moves, in the JSON reader's terms; `where`
// names the palette in messages, `unit` is the rate's.
void cycles(Text& out, const std::vector<scene::Range>& ranges, const scene::Fraction& unit, const char* unit_name,
            const std::string& where, const std::string& indent, RateNotes& notes) {
    out << "\"cycles\": [";
    bool first = true;
    size_t written = 0;
    for (size_t i = 0; i < ranges.size(); ++i) {
        const scene::Range& range = ranges[i];
        if (!scene::range_moves(range)) continue;
        const std::string which = "range " + std::to_string(i) + " (" + range_text(range) + ")" + where;
        int low = 0, high = 0;
        bool reverse = false;
        if (!contiguous_run(range, &low, &high, &reverse)) {
            fail(which + " picks its entries in any order, which Canvas Cycle JSON cannot hold: save it as ILBM, "
                 "whose DRNG holds it");
        }
        int motion = REVERSE_FORWARD;
        switch (range.motion) {
        case scene::Motion::cycle: motion = reverse ? REVERSE_BACKWARD : REVERSE_FORWARD; break;
        case scene::Motion::back_and_forth: motion = REVERSE_BACK_AND_FORTH; break;
        case scene::Motion::sine_quarter: motion = REVERSE_SINE_QUARTER; break;
        case scene::Motion::sine_half: motion = REVERSE_SINE_HALF; break;
        case scene::Motion::swing:
            fail(which + " swings back and forth as the viewer's picture does, which no JSON cycle holds (its "
                 "back and forth rests a step at each end)");
        }
        if (range.motion != scene::Motion::cycle && reverse) {
            fail(which + " swings the other way round, which no JSON cycle holds");
        }
        const StoredRate stored = rate_in_units(range.rate, unit);
        const std::string steps = steps_text(range.rate);
        if (stored.value < 1) {
            fail(which + " steps " + steps + " times a second, slower than a rate of 1 in " + unit_name);
        }
        if (stored.value > MAX_JSON_RATE) {
            fail(which + " steps " + steps + " times a second; the fastest rate read is " +
                 std::to_string(MAX_JSON_RATE) + " in " + unit_name);
        }
        if (!stored.exact) notes.add(range, range.rate, stored.value, unit);
        if (++written > MAX_CYCLES) {
            fail("more than " + std::to_string(MAX_CYCLES) + " ranges move" + where + "; a JSON scene holds " +
                 std::to_string(MAX_CYCLES));
        }
        out << (first ? "" : ",") << "\n" << indent << "  {\"low\": " << int64_t{low} << ", \"high\": " << int64_t{high}
            << ", \"rate\": " << stored.value << ", \"reverse\": " << int64_t{motion} << "}";
        first = false;
    }
    out << (first ? "]" : "\n" + indent + "]");
}

// "pixels": one row a line.
void pixels(Text& out, const std::vector<uint8_t>& values, int width, const std::string& indent) {
    out << "\"pixels\": [";
    for (size_t i = 0; i < values.size(); ++i) {
        out << (i == 0 ? "" : ",") << (i % static_cast<size_t>(width) == 0 ? "\n" + indent + "  " : "");
        out << int64_t{values[i]};
    }
    out << "\n" << indent << "]";
}

// The picture and its palette, as Canvas Cycle's scene and a worlds file's
// base hold them.
void plain_scene(Text& out, const scene::Scene& scene, const std::string& indent, RateNotes& notes) {
    const std::string inner = indent + "  ";
    out << "{\n" << inner << "\"width\": " << int64_t{scene.width} << ",\n" << inner << "\"height\": "
        << int64_t{scene.height} << ",\n" << inner;
    colours(out, scene.palette, scene.colours, inner);
    out << ",\n" << inner;
    cycles(out, scene.ranges, CANVAS_CYCLE_UNIT, "16384ths of 60 steps a second", "", inner, notes);
    out << ",\n" << inner;
    pixels(out, scene.pixels, scene.width, inner);
    out << "\n" << indent << "}";
}

}  // namespace

Written write_canvas_cycle(const scene::Scene& scene) {
    if (scene.day) {
        fail("a Canvas Cycle scene holds one palette, and this scene follows the time of day");
    }
    check_scene_picture(scene, scene.colours, "Canvas Cycle JSON");
    Written written;
    RateNotes notes;
    Text out;
    plain_scene(out, scene, "", notes);
    out << "\n";
    notes.put(written.notes);
    // The file holds no pixel shape: the reader gives the one a picture of
    // its size is shown with.
    scene::Scene shape_of_size;
    shape_of_size.width = scene.width;
    shape_of_size.height = scene.height;
    int x = 0, y = 0, size_x = 0, size_y = 0;
    scene::pixel_shape(scene, &x, &y);
    scene::pixel_shape(shape_of_size, &size_x, &size_y);
    if (x != size_x || y != size_y) {
        written.notes.push_back("the pixels' shape " + std::to_string(scene.aspect_x) + ":" +
                                std::to_string(scene.aspect_y) + " is not kept: a Canvas Cycle scene does not say");
    }
    written.bytes = out.bytes();
    check_file_size(written.bytes, "Canvas Cycle JSON");
    return written;
}

}  // namespace formats
