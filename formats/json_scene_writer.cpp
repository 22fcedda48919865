// SPDX-License-Identifier: MIT
// The JSON scenes written: Canvas Cycle's scene, the worlds file and the
// Living Worlds Maker file, as strict JSON that the JSON reader takes back
// (formats/json_scene_reader.cpp). Colours one a line, pixels one row a
// line, so a file can be read and compared by a person.
#include <algorithm>
#include <cstdio>
#include <set>

#include "formats/json_scene.h"
#include "formats/scene_writer.h"
#include "formats/source_image.h"
#include "scene/day.h"

namespace formats {

namespace {

// The unit of a cycle's rate in every JSON scene, as the readers take it:
// 280 of them are one step a second.
const scene::Fraction JSON_RATE_UNIT = scene::make_fraction(1, json_scene::ONE_STEP_A_SECOND);
constexpr char JSON_RATE_UNIT_NAME[] = "280ths of a step a second";
// How a kind of file's cycles run, as the JSON reader takes them: Canvas
// Cycle's scenes and worlds files show a step once it is whole, Living
// Worlds Maker files as soon as it starts.
struct CycleRules {
    // When false, cycles() refuses a plain cycle that shows a step as it starts. The opposite
    // mismatch is not refused there; write_maker() counts it and adds a note.
    bool started_steps_show;
};
const CycleRules CANVAS_CYCLE = {false};
const CycleRules MAKER = {true};
// The fastest rate the JSON reader takes, in its unit.
constexpr int64_t MAX_JSON_RATE = int64_t{1} << 24;
// The most cycles the JSON reader takes in a palette.
constexpr size_t MAX_CYCLES = 256;
// The longest name the JSON reader keeps whole, in bytes.
constexpr size_t MAX_NAME_BYTES = 256;
// A cycle's motion as Canvas Cycle's `reverse` gives it.
constexpr int REVERSE_FORWARD = 0;
// These numbers go into the file as they stand, and the one field carries both the direction and
// the kind of motion. The value 1 is not written.
constexpr int REVERSE_BACKWARD = 2;
constexpr int REVERSE_BACK_AND_FORTH = 3;
constexpr int REVERSE_SINE_QUARTER = 4;
constexpr int REVERSE_SINE_HALF = 5;

// A name as the messages show it, in quotes: a control character as "?",
// so that a message stays one line.
std::string shown(const std::string& name) {
    // Meant for messages only: quotes and backslashes are not escaped, and where quoted() refuses
    // a control character this one just replaces it, so a bad name can still be shown.
    std::string text = "\"";
    for (char c : name) text.push_back(static_cast<uint8_t>(c) < 0x20 || c == 0x7F ? '?' : c);
    return text + "\"";
}

// A string as JSON writes it: quotes and backslashes escaped; the readers
// keep no control character, so none is written.
std::string quoted(const std::string& text, const std::string& what) {
    // The length is taken before escaping because the reader counts decoded bytes: a name of 256
    // quote marks passes, though it takes 512 bytes between its quotes in the file.
    if (text.size() > MAX_NAME_BYTES) {
        fail(what + " is " + std::to_string(text.size()) + " bytes long; at most " +
             std::to_string(MAX_NAME_BYTES) + " are kept");
    }
    std::string out = "\"";
    for (char c : text) {
        // The cast keeps bytes of 0x80 and up, negative where char is signed, from being taken for
        // control characters; they are written unchanged.
        if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) {
            fail(what + " holds a control character");
        }
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

// Gathers the whole file in memory, so that a refusal halfway through leaves no partial file
// behind and the size can be checked once at the end.
class Text {
public:
    Text& operator<<(const std::string& text) {
        out_ += text;
        return *this;
    }
    // Small integer types widen to this overload, so a pixel of 65 is written as the digits 65 and
    // not as the letter A, as a standard stream would write a byte.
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
        // The comma goes before each colour but the first, because strict JSON allows none after
        // the last. Line breaks fall before colours 0, 8, 16 and so on, so 20 colours take lines
        // of 8, 8 and 4.
        out << (i == 0 ? "" : ",") << (i % 8 == 0 ? "\n" + indent + "  " : " ");
        out << "[" << int64_t{palette[i].r} << ", " << int64_t{palette[i].g} << ", " << int64_t{palette[i].b} << "]";
    }
    out << "\n" << indent << "]";
}

// "cycles": every range that moves, in the JSON reader's terms for a kind
// of file (`rules`); `where` names the palette in messages.
void cycles(Text& out, const std::vector<scene::Range>& ranges, const CycleRules& rules,
            const std::string& where, const std::string& indent, RateNotes& notes) {
    out << "\"cycles\": [";
    bool first = true;
    // Counts only the cycles written, while messages number a range by its place among all ranges,
    // still ones included.
    size_t written = 0;
    for (size_t i = 0; i < ranges.size(); ++i) {
        const scene::Range& range = ranges[i];
        // A range that does not move is left out and does not count against MAX_CYCLES.
        if (!scene::range_moves(range)) continue;
        const std::string which = "range " + std::to_string(i) + " (" + range_text(range) + ")" + where;
        int low = 0, high = 0;
        bool reverse = false;
        // A JSON cycle has only a low and a high entry, so the range must be one unbroken run of
        // colours; the direction comes back apart, in `reverse`.
        if (!contiguous_run(range, &low, &high, &reverse)) {
            fail(which + " picks its entries in any order, which Canvas Cycle JSON cannot hold: save it as ILBM, "
                 "whose DRNG holds it");
        }
        // Only a plain cycle turns its direction into a code, 2 when reversed and 0 otherwise;
        // each of the swinging motions has a single code of its own.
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
        // The code for a swing already fills the `reverse` field, which leaves no room for a
        // direction; refusing is better than saving a swing that starts the wrong way.
        if (range.motion != scene::Motion::cycle && reverse) {
            fail(which + " swings the other way round, which no JSON cycle holds");
        }
        // Only plain cycles are held to this rule; for swings the flag is not looked at.
        if (range.motion == scene::Motion::cycle && range.started_steps_show && !rules.started_steps_show) {
            fail(which + " shows a step as soon as it starts, as a Living Worlds Maker file's ranges do; a Canvas "
                 "Cycle cycle shows it once it is whole");
        }
        // The file holds whole units of 1/280 step a second, so 10 steps a second is stored as
        // 2800.
        const StoredRate stored = rate_in_units(range.rate, JSON_RATE_UNIT);
        const std::string steps = steps_text(range.rate);
        if (stored.value < 1) {
            fail(which + " steps " + steps + " times a second, slower than a rate of 1 in " + JSON_RATE_UNIT_NAME);
        }
        // The limit of 16777216 units is about 59919 steps a second. A rate outside 1 to this
        // limit is refused and not clamped, since a clamped one would visibly change the speed.
        if (stored.value > MAX_JSON_RATE) {
            fail(which + " steps " + steps + " times a second; the fastest rate read is " +
                 std::to_string(MAX_JSON_RATE) + " in " + JSON_RATE_UNIT_NAME);
        }
        // A rate that is no whole number of units is still saved; the difference is collected here
        // and reaches the caller when the writer calls notes.put().
        if (!stored.exact) notes.add(range, range.rate, stored.value, JSON_RATE_UNIT);
        // Counted before it is written, so 256 cycles pass and the 257th is refused.
        if (++written > MAX_CYCLES) {
            fail("more than " + std::to_string(MAX_CYCLES) + " ranges move" + where + "; a JSON scene holds " +
                 std::to_string(MAX_CYCLES));
        }
        out << (first ? "" : ",") << "\n" << indent << "  {\"low\": " << int64_t{low} << ", \"high\": " << int64_t{high}
            << ", \"rate\": " << stored.value << ", \"reverse\": " << int64_t{motion} << "}";
        first = false;
    }
    // `first` is still true when no range moved, and the list then closes on its own line as [].
    out << (first ? "]" : "\n" + indent + "]");
}

// "pixels": one row a line.
void pixels(Text& out, const std::vector<uint8_t>& values, int width, const std::string& indent) {
    out << "\"pixels\": [";
    for (size_t i = 0; i < values.size(); ++i) {
        // The width must not be zero, as it divides here; write_maker() checks each overlay's size
        // before it calls this. With a width of 3, line breaks come before values 0, 3, 6 and so
        // on.
        out << (i == 0 ? "" : ",") << (i % static_cast<size_t>(width) == 0 ? "\n" + indent + "  " : "");
        out << int64_t{values[i]};
    }
    out << "\n" << indent << "]";
}

// The picture and its palette, as Canvas Cycle's scene and a worlds file's
// base hold them.
void plain_scene(Text& out, const scene::Scene& scene, const std::string& indent, RateNotes& notes) {
    // `indent` is that of the line the object starts on: empty for a Canvas Cycle scene, two
    // spaces for a worlds file's base. No line break follows the closing brace, so the caller can
    // go on with a comma.
    const std::string inner = indent + "  ";
    out << "{\n" << inner << "\"width\": " << int64_t{scene.width} << ",\n" << inner << "\"height\": "
        << int64_t{scene.height} << ",\n" << inner;
    colours(out, scene.palette, scene.colours, inner);
    out << ",\n" << inner;
    // The palette is the scene's own and has no name to give, so messages about these ranges name
    // none.
    cycles(out, scene.ranges, CANVAS_CYCLE, "", inner, notes);
    out << ",\n" << inner;
    pixels(out, scene.pixels, scene.width, inner);
    out << "\n" << indent << "}";
}

// The highest colour the pixels (and overlays) use, plus one.
int used_colours(const std::vector<uint8_t>& values, int used) {
    // `used` carries the result of earlier calls, so a picture and its overlays can be run through
    // one after another. The sum is an int, so a pixel of 255 gives 256 and does not wrap to 0.
    for (uint8_t v : values) used = std::max(used, v + 1);
    return used;
}

// A palette of the day must cover every colour the pictures use, and its
// ranges must lie in its colours.
void check_day_palette(const scene::DayPalette& palette, int used, const std::string& which) {
    if (palette.colours_given < 1 || palette.colours_given > 256) {
        fail(which + " has " + std::to_string(palette.colours_given) + " colours; 1 to 256 are saved");
    }
    // `used` is one past the highest colour: pixels up to colour 31 give 32, so a palette of 31
    // colours is refused and the message names colour 31.
    if (palette.colours_given < used) {
        fail(which + " has " + std::to_string(palette.colours_given) + " colours, but the pixels use colour " +
             std::to_string(used - 1));
    }
    // Every range is checked, including those that do not move and that cycles() will leave out.
    for (const scene::Range& range : palette.ranges) {
        for (uint8_t entry : range.entries) {
            if (entry >= palette.colours_given) {
                fail(which + "'s range " + range_text(range) + " lies past its " +
                     std::to_string(palette.colours_given) + " colours");
            }
        }
    }
}

std::string clock(int64_t seconds) { return scene::clock_text(seconds); }

// The file holds no pixel shape: the reader gives the one a picture of its
// size is shown with. A note when that is not the scene's.
void note_shape(const scene::Scene& scene, const char* format, std::vector<std::string>& notes) {
    // Only the size is set, so pixel_shape() has nothing else of this scene to go by. Comparing
    // the two resulting shapes, and not the aspect fields, avoids a note when the scene states the
    // very shape its size would get.
    scene::Scene shape_of_size;
    shape_of_size.width = scene.width;
    shape_of_size.height = scene.height;
    int x = 0, y = 0, size_x = 0, size_y = 0;
    scene::pixel_shape(scene, &x, &y);
    scene::pixel_shape(shape_of_size, &size_x, &size_y);
    if (x != size_x || y != size_y) {
        notes.push_back("the pixels' shape " + std::to_string(scene.aspect_x) + ":" + std::to_string(scene.aspect_y) +
                        " is not kept: " + format + " does not say");
    }
}

}  // namespace

Written write_canvas_cycle(const scene::Scene& scene) {
    // Any day at all is refused, even one with a single palette. The message picks the format that
    // fits, as write_worlds() takes only a timeline and write_maker() only modes.
    if (scene.day) {
        fail(std::string("a Canvas Cycle scene holds one palette, and this scene follows the time of day (save it "
                         "as a ") +
             (scene.day->timeline ? "worlds" : "Maker") + " file)");
    }
    check_scene_picture(scene, scene.colours, "Canvas Cycle JSON");
    Written written;
    RateNotes notes;
    Text out;
    plain_scene(out, scene, "", notes);
    out << "\n";
    // The rate notes are complete only after plain_scene() has written the cycles, so they are put
    // into the result here and not earlier.
    notes.put(written.notes);
    note_shape(scene, "a Canvas Cycle scene", written.notes);
    written.bytes = out.bytes();
    check_file_size(written.bytes, "Canvas Cycle JSON");
    return written;
}

Written write_worlds(const scene::Scene& scene) {
    // A scene without a day passes and becomes a worlds file with a base alone.
    if (scene.day && !scene.day->timeline) {
        fail("a worlds file holds one timeline round the clock, and this scene's day is of Living Worlds Maker "
             "modes, which hold before their first key and after their last (save it as a Maker file)");
    }
    check_scene_picture(scene, scene.colours, "worlds file");
    // Refused here, whereas write_maker() saves a day of the other rounding and adds a note.
    if (scene.day && scene.day->fade_rounding != scene::FadeRounding::down) {
        fail("this day's fades round to the nearest, as a Living Worlds Maker file's do; a worlds file's round "
             "down");
    }
    Written written;
    RateNotes notes;
    Text out;
    out << "{\n  \"base\": ";
    plain_scene(out, scene, "  ", notes);
    // Palettes and timeline are written only when the first mode has a key; otherwise the file
    // ends after the base. The test order matters, as modes[0] exists only if the list is not
    // empty.
    if (scene.day && !scene.day->modes.empty() && !scene.day->modes[0].keys.empty()) {
        const scene::Day& day = *scene.day;
        // A worlds file is written without overlays, so the picture's pixels alone decide how many
        // colours each palette needs.
        const int used = used_colours(scene.pixels, 0);
        std::set<std::string> names;
        out << ",\n  \"palettes\": {";
        for (size_t i = 0; i < day.palettes.size(); ++i) {
            const scene::DayPalette& palette = day.palettes[i];
            const std::string which = "palette " + shown(palette.name);
            // Names are the member names of the "palettes" object and the timeline points to
            // palettes by them, so a repeated one would leave a key's palette unclear. insert()
            // gives false in `second` for a name already there.
            if (!names.insert(palette.name).second) {
                fail("two palettes are named " + shown(palette.name) + "; a worlds file tells its palettes by name");
            }
            // Must come before colours(), which reads palette entries up to colours_given without
            // a check of its own.
            check_day_palette(palette, used, which);
            out << (i == 0 ? "" : ",") << "\n    " << quoted(palette.name, "the name of " + which) << ": {\n      ";
            colours(out, palette.colours, palette.colours_given, "      ");
            out << ",\n      ";
            cycles(out, palette.ranges, CANVAS_CYCLE, " of " + which,
                   "      ", notes);
            out << "\n    }";
        }
        out << "\n  },\n  \"timeline\": {";
        // A sorted copy, as the scene is const. Sorting puts the timeline in the order of the day
        // and brings equal moments next to each other, so that comparing each key with the one
        // before it finds every duplicate.
        std::vector<scene::DayKey> keys = day.modes[0].keys;
        std::stable_sort(keys.begin(), keys.end(),
                         [](const scene::DayKey& a, const scene::DayKey& b) { return a.start < b.start; });
        for (size_t i = 0; i < keys.size(); ++i) {
            const scene::DayKey& key = keys[i];
            if (key.start < 0 || key.start >= scene::DAY_SECONDS) {
                fail("a key at " + std::to_string(key.start) + " s lies outside the day (0 to 86399 seconds)");
            }
            // The timeline stores a start and a palette name and nothing else, so a key that lasts
            // would lose its end.
            if (key.end != key.start) {
                fail("the key at " + clock(key.start) + " holds until " + clock(key.end) +
                     "; a worlds file's keys are moments");
            }
            if (i > 0 && keys[i - 1].start == key.start) {
                fail("two keys stand at " + clock(key.start) + "; a worlds file holds one a moment");
            }
            // Checked before the index is used just below; the negative case comes first because
            // the cast would turn it into a huge number.
            if (key.palette < 0 || static_cast<size_t>(key.palette) >= day.palettes.size()) {
                fail("the key at " + clock(key.start) + " names no palette");
            }
            // The member name is the start in seconds, as a string: a key at six in the morning is
            // "21600".
            out << (i == 0 ? "" : ",") << "\n    \"" << key.start << "\": "
                << quoted(day.palettes[static_cast<size_t>(key.palette)].name, "a palette's name");
        }
        out << "\n  }";
    }
    out << "\n}\n";
    notes.put(written.notes);
    note_shape(scene, "a worlds file", written.notes);
    written.bytes = out.bytes();
    check_file_size(written.bytes, "worlds");
    return written;
}

Written write_maker(const scene::Scene& scene) {
    if (scene.day && scene.day->timeline) {
        fail("a Living Worlds Maker file holds modes, which hold before their first key and after their last, and "
             "this scene's day is a worlds file's timeline round the clock (save it as a worlds file)");
    }
    // With a day the limit is 256, the most a byte can index, because each palette of the day is
    // checked against the colours in use further down.
    check_scene_picture(scene, scene.day ? 256 : scene.colours, "Maker file");
    // A scene without a day: its palette as the one palette of the day.
    scene::Day plain;
    // Only a palette is put into this day, so the overlays, events and modes of the file come out
    // as empty lists, and the rest of the function needs no second path.
    if (!scene.day) {
        scene::DayPalette palette;
        palette.colours = scene.palette;
        palette.colours_given = scene.colours;
        palette.ranges = scene.ranges;
        plain.palettes.push_back(palette);
    }
    const scene::Day& day = scene.day ? *scene.day : plain;
    if (day.palettes.empty()) {
        fail("the day has no palette");
    }
    Written written;
    RateNotes notes;
    // The Maker's own rules: a cycle shows a step as soon as it starts, and
    // a fade rounds to the nearest. A scene of other rules is saved under
    // them, with a note.
    size_t whole_steps = 0;
    for (const scene::DayPalette& palette : day.palettes) {
        for (const scene::Range& range : palette.ranges) {
            // Picks out the plain cycles whose look will change. Ranges that do not move are not
            // written and swings are not held to the rule, so neither is counted.
            if (scene::range_moves(range) && range.motion == scene::Motion::cycle && !range.started_steps_show) {
                ++whole_steps;
            }
        }
    }
    Text out;
    out << "{\n  \"format\": {\"version\": 2},\n  \"data\": {\n    \"name\": " << quoted(day.name, "the name")
        << ",\n    \"width\": " << int64_t{scene.width} << ",\n    \"height\": " << int64_t{scene.height} << ",\n    ";
    pixels(out, scene.pixels, scene.width, "    ");

    // Starts with the picture and grows with each overlay, so it is complete only after the
    // overlay loop; the palettes have to be checked after that.
    int used = used_colours(scene.pixels, 0);
    out << ",\n    \"overlays\": [";
    for (size_t i = 0; i < day.overlays.size(); ++i) {
        const scene::Overlay& overlay = day.overlays[i];
        const std::string which = "overlay " + shown(overlay.name);
        // The sides are tested first so that no negative one reaches the cast, and the product is
        // taken in size_t, which leaves more room than int on 64-bit platforms.
        if (overlay.width < 1 || overlay.height < 1 ||
            overlay.pixels.size() != static_cast<size_t>(overlay.width) * static_cast<size_t>(overlay.height)) {
            fail(which + " holds " + std::to_string(overlay.pixels.size()) + " pixels for " +
                 std::to_string(overlay.width) + " x " + std::to_string(overlay.height));
        }
        used = used_colours(overlay.pixels, used);
        // An id is the place in the list plus one. Events refer to overlays by the same sum, so
        // the order and the numbering here must not change alone.
        out << (i == 0 ? "" : ",") << "\n      {\n        \"id\": " << static_cast<int64_t>(i + 1)
            << ",\n        \"name\": " << quoted(overlay.name, "the name of " + which) << ",\n        \"width\": "
            << int64_t{overlay.width} << ",\n        \"height\": " << int64_t{overlay.height} << ",\n        ";
        pixels(out, overlay.pixels, overlay.width, "        ");
        out << "\n      }";
    }
    // An empty list closes on the same line as []; the events and modes below do likewise.
    out << (day.overlays.empty() ? "]" : "\n    ]");

    out << ",\n    \"paletteInfos\": [";
    for (size_t i = 0; i < day.palettes.size(); ++i) {
        const scene::DayPalette& palette = day.palettes[i];
        const std::string which = "palette " + shown(palette.name);
        // `used` now covers the picture and every overlay, so each palette must have a colour for
        // all of them, whichever overlay is shown while it is in force.
        check_day_palette(palette, used, which);
        // As with overlays, the id is the index plus one, which is what a mode's keys write as
        // "paletteId".
        out << (i == 0 ? "" : ",") << "\n      {\n        \"id\": " << static_cast<int64_t>(i + 1)
            << ",\n        \"name\": " << quoted(palette.name, "the name of " + which) << ",\n        ";
        colours(out, palette.colours, palette.colours_given, "        ");
        out << ",\n        ";
        cycles(out, palette.ranges, MAKER, " of " + which, "        ", notes);
        out << "\n      }";
    }
    out << "\n    ]";

    out << ",\n    \"events\": [";
    for (size_t i = 0; i < day.events.size(); ++i) {
        const scene::DayEvent& event = day.events[i];
        const std::string which = "event " + shown(event.name);
        // The index is turned into an "overlayId" below; unchecked, it could name an id that the
        // file does not hold.
        if (event.overlay < 0 || static_cast<size_t>(event.overlay) >= day.overlays.size()) {
            fail(which + " names no overlay");
        }
        if (event.duration < 1) {
            fail(which + " lasts " + std::to_string(event.duration) + " seconds; it must last at least one");
        }
        // Positions are written as they are, without a range check, so an overlay may start or end
        // outside the picture.
        out << (i == 0 ? "" : ",") << "\n      {\"id\": " << static_cast<int64_t>(i + 1)
            << ", \"name\": " << quoted(event.name, "the name of " + which)
            << ", \"durationSeconds\": " << event.duration << ", \"overlayId\": " << int64_t{event.overlay + 1}
            << ",\n       \"startPosition\": {\"x\": " << event.start_x << ", \"y\": " << event.start_y
            << "}, \"endPosition\": {\"x\": " << event.end_x << ", \"y\": " << event.end_y << "}}";
    }
    out << (day.events.empty() ? "]" : "\n    ]");

    out << ",\n    \"modes\": [";
    // Key ids run on through all the modes and do not start again in each: if the first mode has
    // three keys, the second mode's first key has id 4.
    int64_t key_id = 1;
    for (size_t m = 0; m < day.modes.size(); ++m) {
        const scene::DayMode& mode = day.modes[m];
        const std::string which = "mode " + shown(mode.name);
        out << (m == 0 ? "" : ",") << "\n      {\"id\": " << static_cast<int64_t>(m + 1)
            << ", \"name\": " << quoted(mode.name, "the name of " + which) << ", \"modePaletteInfos\": [";
        for (size_t k = 0; k < mode.keys.size(); ++k) {
            const scene::DayKey& key = mode.keys[k];
            if (key.palette < 0 || static_cast<size_t>(key.palette) >= day.palettes.size()) {
                fail(which + "'s key at " + clock(key.start) + " names no palette");
            }
            // A key may end at 86400, the end of the day, but may not start there. One that starts
            // and ends at the same second passes; one that runs past midnight has its end before
            // its start and is refused.
            if (key.start < 0 || key.start >= scene::DAY_SECONDS || key.end < key.start ||
                key.end > scene::DAY_SECONDS) {
                fail(which + "'s key from " + std::to_string(key.start) + " s to " + std::to_string(key.end) +
                     " s does not lie in the day (it starts at 0 to 86399 s and ends by 86400 s)");
            }
            // The palette is named by id and not by name, so two palettes of the same name are no
            // obstacle here, unlike in a worlds file.
            out << (k == 0 ? "" : ",") << "\n        {\"id\": " << key_id++ << ", \"paletteId\": "
                << int64_t{key.palette + 1} << ", \"startSeconds\": " << key.start << ", \"endSeconds\": " << key.end
                << "}";
        }
        out << (mode.keys.empty() ? "]}" : "\n      ]}");
    }
    out << (day.modes.empty() ? "]" : "\n    ]");
    out << "\n  }\n}\n";
    notes.put(written.notes);
    // These changes are noted and not refused: the file can hold the ranges, but they will be
    // shown by the Maker's rule. One note covers all the palettes.
    if (whole_steps > 0) {
        written.notes.push_back(std::to_string(whole_steps) + (whole_steps == 1 ? " range" : " ranges") +
                                " will show each step as soon as it starts, as a Living Worlds Maker file's do, "
                                "where " + (whole_steps == 1 ? "it" : "they") + " showed it once it was whole");
    }
    if (scene.day && day.fade_rounding != scene::FadeRounding::nearest_even) {
        written.notes.push_back("the fades will round to the nearest, as a Living Worlds Maker file's do, where "
                                "they rounded down");
    }
    written.bytes = out.bytes();
    // The size is known only once the whole text is built, so this check comes last, just before
    // the result is handed over.
    check_file_size(written.bytes, "Maker");
    return written;
}

}  // namespace formats
