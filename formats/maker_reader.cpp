// SPDX-License-Identifier: MIT
#include "formats/maker_reader.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "formats/source_image.h"
#include "scene/day.h"

namespace formats::maker {

namespace {

// Reads Living Worlds Maker JSON in two stages. First read_member, called with a top-level key,
// streams `format` or `data` into a File that holds what the text gave, with flags for what was
// present. Then build checks that File and makes the scene from it, failing with a message at the
// first rule broken. The order of building matters: overlays raise the count of used indices that
// the palettes must cover, and modes look up palettes already built. Palettes and overlays keep
// the file's order, so an index found in the File also serves in the scene's day.
const std::string FILE_NAME = "the Living Worlds Maker file";

using canvas::quoted;

// ---- Reading, one function a part ----

// An id: a whole number or a string.
Id read_id(JsonReader& reader, const char* what) {
    // The number 3 becomes "n3" and the string "3" becomes "s3", so comparing two keys compares
    // kind and value at once. The letter in front also means a given id never has an empty key,
    // unlike an Id that was never read.
    reader.skip_space();
    Id id;
    id.given = true;
    const bool text = reader.at_string();
    id.key.push_back(text ? 's' : 'n');
    id.key += text ? reader.text_value(what) : std::to_string(reader.whole_number(what));
    return id;
}

// format: its version, kept as the file spells it (a number or a string).
void read_format(JsonReader& reader, File* file) {
    // Set before the members are read, so even an empty object marks the document as a Maker file
    // through File::given; check_file then refuses it for its lack of a version.
    file->have_format = true;
    reader.each_member("'{'", MAX_KEY, [&](const std::string& key) {
        if (key != "version") {
            reader.skip_value(2);
            return;
        }
        reader.skip_space();
        file->have_version = true;
        if (reader.at_string()) {
            file->version = reader.text_value("the format's version");
        } else {
            // A bare 2 is kept as the text "2", the same as the string "2", so check_file needs
            // one comparison for both spellings. A bare 2.0 stays "2.0" and is refused there.
            file->version = reader.raw_value(2, 40);
        }
    });
}

// One of paletteInfos: id, name, colors and cycles.
void read_palette_info(JsonReader& reader, File* file) {
    PaletteInfo info;
    // The size is that of the scene type built later from this entry, not of PaletteInfo; the
    // other list readers do the same with their own scene types.
    reader.use(sizeof(scene::DayPalette));
    reader.each_member("'{' opening a palette", MAX_KEY, [&](const std::string& key) {
        if (key == "id") {
            info.id = read_id(reader, "a palette's id");
        } else if (key == "name") {
            info.name = reader.text_value("a palette's name");
        } else if (!canvas::read_member(reader, key, &info.fields, canvas::Members::palette)) {
            // Reached when the key is neither id nor name and canvas::read_member did not take it.
            // The value still has to be stepped over before the next key can be read.
            reader.skip_value(4);
        }
    });
    file->palettes.push_back(std::move(info));
}

// One of overlays: id, name, width, height and pixels (-1 among them).
void read_overlay(JsonReader& reader, File* file) {
    // Which indices are transparent is not decided here: paletteInfos may come after overlays in
    // the text, so build_overlays settles it once all palettes are known.
    OverlayInfo info;
    reader.use(sizeof(scene::Overlay));
    reader.each_member("'{' opening an overlay", MAX_KEY, [&](const std::string& key) {
        if (key == "id") {
            info.id = read_id(reader, "an overlay's id");
        } else if (key == "name") {
            info.name = reader.text_value("an overlay's name");
        } else if (!canvas::read_member(reader, key, &info.fields, canvas::Members::overlay)) {
            reader.skip_value(4);
        }
    });
    file->overlays.push_back(std::move(info));
}

// An event's startPosition or endPosition: {x, y}.
void read_point(JsonReader& reader, Point* point, const char* what) {
    // Writes just the coordinates that are present, so a missing one keeps its default: {"x": 12}
    // gives 12, 0.
    reader.each_member(what, MAX_KEY, [&](const std::string& key) {
        if (key == "x") {
            point->x = reader.whole_number("a position's x");
        } else if (key == "y") {
            point->y = reader.whole_number("a position's y");
        } else {
            reader.skip_value(4);
        }
    });
}

// One of events: name, durationSeconds, overlayId and its two positions.
void read_event(JsonReader& reader, File* file) {
    EventInfo info;
    reader.use(sizeof(scene::DayEvent));
    reader.each_member("'{' opening an event", MAX_KEY, [&](const std::string& key) {
        if (key == "name") {
            info.name = reader.text_value("an event's name");
        } else if (key == "durationSeconds") {
            info.duration = reader.whole_number("an event's durationSeconds");
            info.have_duration = true;
        } else if (key == "overlayId") {
            // Kept as an id and not looked up yet, since the overlays may follow the events in the
            // file; build_events resolves it.
            info.overlay = read_id(reader, "an event's overlayId");
        } else if (key == "startPosition") {
            read_point(reader, &info.start, "'{' opening startPosition");
        } else if (key == "endPosition") {
            read_point(reader, &info.end, "'{' opening endPosition");
        } else {
            reader.skip_value(4);
        }
    });
    file->events.push_back(std::move(info));
}

// One of a mode's modePaletteInfos: paletteId, startSeconds, endSeconds.
void read_mode_key(JsonReader& reader, ModeInfo* mode) {
    ModeKeyInfo info;
    reader.use(sizeof(scene::DayKey));
    reader.each_member("'{' opening a mode's palette", MAX_KEY, [&](const std::string& key) {
        if (key == "paletteId") {
            info.palette = read_id(reader, "a paletteId");
        } else if (key == "startSeconds") {
            info.start = reader.whole_number("startSeconds");
            // The flag is needed because 0 is a valid start (midnight) and so cannot stand for a
            // missing one. A missing end is allowed, and build_mode fills it in.
            info.have_start = true;
        } else if (key == "endSeconds") {
            info.end = reader.whole_number("endSeconds");
            info.have_end = true;
        } else {
            reader.skip_value(6);
        }
    });
    mode->keys.push_back(std::move(info));
}

// One of modes: name and modePaletteInfos.
void read_mode(JsonReader& reader, File* file) {
    ModeInfo mode;
    reader.use(sizeof(scene::DayMode));
    reader.each_member("'{' opening a mode", MAX_KEY, [&](const std::string& key) {
        if (key == "name") {
            mode.name = reader.text_value("a mode's name");
        } else if (key == "modePaletteInfos") {
            // Without this, a mode that gives modePaletteInfos twice would end up with the keys of
            // both lists.
            mode.keys.clear();
            reader.each_value("'[' opening modePaletteInfos", [&] { read_mode_key(reader, &mode); });
        } else {
            reader.skip_value(4);
        }
    });
    file->modes.push_back(std::move(mode));
}

// data: the picture and its parts; a list given again replaces the one
// before.
void read_data(JsonReader& reader, File* file) {
    // Nothing already in file is reset here, so a second `data` object is laid over the first:
    // members it gives replace the earlier ones, and the rest stay.
    file->have_data = true;
    reader.each_member("'{' opening data", MAX_KEY, [&](const std::string& key) {
        if (key == "name") {
            reader.skip_space();
            // A name that is not a string is passed over without an error, and file->name keeps
            // what it had.
            if (reader.at_string()) {
                file->name = reader.text_value("the name");
            } else {
                reader.skip_value(2);
            }
        } else if (key == "width" || key == "height" || key == "pixels") {
            canvas::read_member(reader, key, &file->picture);
        } else if (key == "paletteInfos") {
            file->palettes.clear();
            reader.each_value("'[' opening paletteInfos", [&] { read_palette_info(reader, file); });
        } else if (key == "overlays") {
            file->overlays.clear();
            reader.each_value("'[' opening overlays", [&] { read_overlay(reader, file); });
        } else if (key == "events") {
            file->events.clear();
            reader.each_value("'[' opening events", [&] { read_event(reader, file); });
        } else if (key == "modes") {
            file->modes.clear();
            reader.each_value("'[' opening modes", [&] { read_mode(reader, file); });
        } else {
            reader.skip_value(2);
        }
    });
}

// ---- Building, one function a part ----

// The index of the entry of `list` with the given id, or -1.
template <typename Info>
int index_of(const std::vector<Info>& list, const Id& id) {
    // The first match wins, so of two overlays with the same id the earlier one is found. Entries
    // without an id are never matched.
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].id.given && list[i].id.key == id.key) return static_cast<int>(i);
    }
    return -1;
}

// The format and the picture's presence and size.
void check_file(File& file) {
    if (!file.have_version) {
        fail(FILE_NAME + " has no format version");
    }
    if (file.version != "2") {
        fail(FILE_NAME + " is of format version " + file.version + "; version 2 is read");
    }
    if (!file.have_data) {
        fail(FILE_NAME + " has no data");
    }
    canvas::check_size(file.picture, FILE_NAME, false);
    // Later steps rely on at least one palette: build takes the scene's own colours from palette
    // 0, and build_modes names the fallback mode after it.
    if (file.palettes.empty()) {
        fail(FILE_NAME + " has no paletteInfos");
    }
}

// The overlays, in the file's order. An index that no palette gives a
// colour (as -1, read as 0) is transparent, as 0 is; the others count among
// the pixels the palettes must cover: *used rises to their highest index
// plus one.
void build_overlays(File& file, scene::Day* day, int* used) {
    // The largest palette decides, so an index stays if at least one palette colours it. With
    // palettes of 16 and 32 colours this is 32: pixel 40 becomes 0, while pixel 20 stays and
    // raises *used to at least 21.
    size_t coloured = 0;
    for (const PaletteInfo& palette : file.palettes) coloured = std::max(coloured, palette.fields.colours.size());
    for (OverlayInfo& info : file.overlays) {
        const std::string which = "overlay " + quoted(info.name);
        // The message names the first missing member, in the order width, height, pixels.
        if (!info.fields.have_width || !info.fields.have_height || !info.fields.have_pixels) {
            fail(which + " has no " +
                 (!info.fields.have_width ? "width" : !info.fields.have_height ? "height" : "pixels"));
        }
        canvas::check_size(info.fields, which, false, true);
        // Must come before highest_used, or an index about to become transparent would raise the
        // number of colours demanded of the palettes.
        for (uint8_t& pixel : info.fields.pixels) {
            if (pixel >= coloured) pixel = 0;
        }
        *used = std::max(*used, canvas::highest_used(info.fields.pixels));
        scene::Overlay overlay;
        overlay.name = info.name;
        overlay.width = static_cast<int>(info.fields.width);
        overlay.height = static_cast<int>(info.fields.height);
        // The pixels leave the File here, but its ids stay, because build_events still searches
        // file.overlays by id.
        overlay.pixels = std::move(info.fields.pixels);
        day->overlays.push_back(std::move(overlay));
    }
}

// The palettes, in the file's order, each covering the indices below used;
// two with the same id are refused.
void build_palettes(File& file, scene::Day* day, int used) {
    for (size_t i = 0; i < file.palettes.size(); ++i) {
        PaletteInfo& info = file.palettes[i];
        // Several palettes may lack an id: info.id.given keeps them from being compared with each
        // other. The earlier palette needs no such test, as its key is empty without an id and
        // cannot equal a given one.
        for (size_t j = 0; j < i; ++j) {
            if (info.id.given && file.palettes[j].id.key == info.id.key) {
                fail("two palettes have the id " + info.id.shown());
            }
        }
        // One palette is added for each entry, at the same index, which build_mode depends on.
        day->palettes.push_back(canvas::day_palette(info.name, info.fields, "palette " + quoted(info.name), used,
                                                        canvas::Cycles::maker));
    }
}

// The events, each naming one of the overlays and lasting a second or more.
void build_events(const File& file, scene::Day* day) {
    for (const EventInfo& info : file.events) {
        const std::string which = "event " + quoted(info.name);
        scene::DayEvent event;
        event.name = info.name;
        // The index found in file.overlays is also the one in day->overlays, since build_overlays
        // adds one overlay per entry in order. A missing id and an unknown one both give -1, and
        // the message tells them apart.
        event.overlay = info.overlay.given ? index_of(file.overlays, info.overlay) : -1;
        if (event.overlay < 0) {
            fail(which + (info.overlay.given ? " names overlay id " + info.overlay.shown() + ", which the file lacks"
                                             : " has no overlayId"));
        }
        if (!info.have_duration || info.duration <= 0) {
            fail(which + " lasts " + std::to_string(info.duration) + " seconds; it must last at least one");
        }
        event.duration = info.duration;
        // A position the file leaves out is 0, 0, from Point's defaults.
        event.start_x = info.start.x;
        event.start_y = info.start.y;
        event.end_x = info.end.x;
        event.end_y = info.end.y;
        day->events.push_back(std::move(event));
    }
}

// One mode's keys, sorted by start (keys of paletteId -1 left out).
scene::DayMode build_mode(const File& file, const scene::Day& day, const ModeInfo& info) {
    const std::string which = "mode " + quoted(info.name);
    scene::DayMode mode;
    mode.name = info.name;
    for (const ModeKeyInfo& key : info.keys) {
        // The number -1 alone means no palette; the string "-1" has the key "s-1" and is looked up
        // like other ids. The test comes before the time checks, so such a key may lack a start or
        // end.
        if (key.palette.given && key.palette.key == "n-1") {
            continue;  // no palette
        }
        const int index = key.palette.given ? index_of(file.palettes, key.palette) : -1;
        if (index < 0) {
            fail(which + (key.palette.given ? " names palette id " + key.palette.shown() + ", which the file lacks"
                                            : " has a palette without a paletteId"));
        }
        // Uses the index from file.palettes on day.palettes, so build_palettes must have run
        // first.
        const std::string palette = which + "'s palette " + quoted(day.palettes[static_cast<size_t>(index)].name);
        if (!key.have_start || key.start < 0 || key.start >= scene::DAY_SECONDS) {
            fail(palette + " starts at " + std::to_string(key.start) +
                 " s, outside the day (0 to 86399 seconds since midnight)");
        }
        // A key without an end gets its start as its end. The end may equal the start and may
        // reach 86400, one past the last allowed start, but it cannot wrap past midnight: 79200 to
        // 3600 is refused.
        const int64_t end = key.have_end ? key.end : key.start;
        if (end < key.start || end > scene::DAY_SECONDS) {
            fail(palette + " ends at " + std::to_string(end) + " s, not between its start (" +
                 std::to_string(key.start) + " s) and the day's end (86400 s)");
        }
        mode.keys.push_back({key.start, end, index});
    }
    // The stable sort keeps keys with the same start in the order the file gives them.
    std::stable_sort(mode.keys.begin(), mode.keys.end(),
                     [](const scene::DayKey& a, const scene::DayKey& b) { return a.start < b.start; });
    return mode;
}

// The modes that have a palette, in the file's order; without any, one
// mode named after palette 0 that holds it all day.
void build_modes(const File& file, scene::Day* day) {
    for (const ModeInfo& info : file.modes) {
        scene::DayMode mode = build_mode(file, *day, info);
        // Empty when the mode lists no keys or when all of them have paletteId -1.
        if (!mode.keys.empty()) {
            day->modes.push_back(std::move(mode));  // a mode without a palette is never shown
        }
    }
    // Ensures the day has at least one mode, even if the file gives none or all were dropped
    // above. The single key runs from 0 to 86400 with palette index 0.
    if (day->modes.empty()) {
        scene::DayMode all_day;
        all_day.name = day->palettes[0].name;
        all_day.keys.push_back({0, scene::DAY_SECONDS, 0});
        day->modes.push_back(std::move(all_day));
    }
}

}  // namespace

// The value must be an object as well as the key matching: a `format` that is a string, say, is
// left unread for the caller to handle.
bool read_member(JsonReader& reader, const std::string& key, File* file) {
    if (key == "format" && reader.at_object()) {
        read_format(reader, file);
    } else if (key == "data" && reader.at_object()) {
        read_data(reader, file);
    } else {
        return false;
    }
    return true;
}

// Uses up the File: the pixels of the picture and of the overlays are moved out, so it can be
// built from once.
scene::Scene build(File& file) {
    check_file(file);
    auto day = std::make_shared<scene::Day>();
    day->name = file.name;
    day->fade_rounding = scene::FadeRounding::nearest_even;
    // Counts the picture's indices first, before its pixels are moved into the result below;
    // build_overlays can then raise the number, and build_palettes needs the final one.
    int used = canvas::highest_used(file.picture.pixels);
    build_overlays(file, day.get(), &used);
    build_palettes(file, day.get(), used);
    build_events(file, day.get());
    build_modes(file, day.get());
    scene::Scene result;
    result.width = static_cast<int>(file.picture.width);
    result.height = static_cast<int>(file.picture.height);
    result.pixels = std::move(file.picture.pixels);
    // The scene gets its own copy of palette 0's colours and ranges, while the day keeps its
    // palettes. These reads have to come before day is moved into the result.
    result.palette = day->palettes[0].colours;
    result.colours = day->palettes[0].colours_given;
    result.ranges = day->palettes[0].ranges;
    result.day = std::move(day);
    return result;
}

}  // namespace formats::maker
