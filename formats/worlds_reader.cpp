// SPDX-License-Identifier: MIT
#include "formats/worlds_reader.h"

#include <algorithm>
#include <memory>

#include "formats/source_image.h"
#include "scene/day.h"

namespace formats::worlds {

namespace {

// base: a whole Canvas Cycle scene.
void read_base(JsonReader& reader, File* file) {
    file->have_base = true;
    reader.each_member("'{'", MAX_KEY, [&](const std::string& key) {
        // The shared canvas reader gets each member first and returns false for one that is not
        // its own, which must then be skipped here so that the reader stands at the next member.
        if (!canvas::read_member(reader, key, &file->base)) reader.skip_value(2);
    });
}

// palettes: name -> {colors, cycles}.
void read_palettes(JsonReader& reader, File* file) {
    reader.each_member("'{' opening palettes", MAX_NAME, [&](const std::string& name) {
        if (!reader.at_object()) {
            reader.skip_value(2);  // not a palette: a worlds file's timeline cannot name it
            return;
        }
        Palette palette;
        palette.name = name;
        // Runs for each palette object read, before names are compared, so one that replaces an
        // earlier palette counts too. The size is that of the scene::DayPalette that build makes
        // from it.
        reader.use(sizeof(scene::DayPalette));
        reader.each_member("'{' opening a palette", MAX_KEY, [&](const std::string& key) {
            if (!canvas::read_member(reader, key, &palette.fields, canvas::Members::palette)) reader.skip_value(3);
        });
        // A name given again replaces the palette before.
        for (Palette& known : file->palettes) {
            // Replacing in place keeps names unique and leaves the other palettes where they are.
            // The return ends only this member's callback.
            if (known.name == name) {
                known = std::move(palette);
                return;
            }
        }
        file->palettes.push_back(std::move(palette));
    });
}

// A time of the timeline given as text: whole seconds.
int64_t timeline_time(JsonReader& reader, const std::string& text) {
    int64_t value = 0;
    // Twelve digits come to at most 999999999999, so the sum below cannot overflow int64_t.
    // Whether the time lies within the day is left to timeline_mode.
    if (text.empty() || text.size() > 12) {
        reader.refuse("the timeline's time \"" + text + "\" is not a whole number of seconds");
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            reader.refuse("the timeline's time \"" + text + "\" is not a whole number of seconds");
        }
        // "252" goes 2, 25, 252. Leading zeros are accepted, so "060" and "60" are the same time.
        value = value * 10 + (c - '0');
    }
    return value;
}

// timeline: {"SECONDS": "name", ...} or [[SECONDS, "name"], ...].
void read_timeline(JsonReader& reader, File* file) {
    file->have_timeline = true;
    // A timeline given again replaces the earlier one whole; the two are not merged.
    file->timeline.clear();
    reader.skip_space();
    if (reader.at('{')) {
        reader.each_member("'{' opening the timeline", MAX_NAME, [&](const std::string& time) {
            // The key is parsed before the value is read, so a bad time is refused ahead of a bad
            // name.
            const int64_t seconds = timeline_time(reader, time);
            file->timeline.emplace_back(seconds, reader.text_value("a palette's name in the timeline"));
        });
        return;
    }
    reader.each_value("'{' or '[' opening the timeline", [&] {
        if (!reader.open('[', ']', "'[' opening a time of the timeline")) {
            reader.refuse("an empty pair in the timeline");
        }
        reader.skip_space();
        int64_t seconds = 0;
        // A pair may give its time either way: ["25200", "dawn"] or [25200, "dawn"].
        if (reader.at_string()) {
            seconds = timeline_time(reader, reader.text_value("a time of the timeline"));
        } else {
            seconds = reader.whole_number("a time of the timeline");
        }
        reader.skip_space();
        reader.expect(',', "',' between a time and its palette");
        const std::string name = reader.text_value("a palette's name in the timeline");
        if (reader.next_member(']')) {
            reader.refuse("a pair in the timeline of more than a time and a name");
        }
        file->timeline.emplace_back(seconds, name);
    });
}

// The timeline as a mode of keys at its times, sorted; a time given again
// replaces the one before.
scene::DayMode timeline_mode(const File& file, const scene::Day& day) {
    scene::DayMode timeline;
    timeline.name = "timeline";
    for (const auto& [seconds, name] : file.timeline) {
        // Both forms of the timeline meet here, so one check covers them: 86399 passes, 86400 is
        // refused.
        if (seconds < 0 || seconds >= scene::DAY_SECONDS) {
            fail("the timeline's time " + std::to_string(seconds) +
                 " is outside the day (0 to 86399 seconds since midnight)");
        }
        // Names are resolved only now, after the whole file is read, so the timeline may stand
        // before the palettes it names.
        int index = -1;
        for (size_t i = 0; i < day.palettes.size(); ++i) {
            if (day.palettes[i].name == name) index = static_cast<int>(i);
        }
        if (index < 0) {
            fail("the timeline names palette " + canvas::quoted(name) + " at " + scene::clock_text(seconds) +
                 ", which the file lacks");
        }
        bool replaced = false;
        // Times are compared as numbers and the last one wins: 25200 "dawn" followed by 25200
        // "noon" leaves one key, for noon.
        for (scene::DayKey& key : timeline.keys) {
            if (key.start == seconds) {
                key.palette = index;
                replaced = true;
            }
        }
        if (!replaced) timeline.keys.push_back({seconds, seconds, index});
    }
    // No two keys share a start by now, so the order is fully determined although std::sort is not
    // stable.
    std::sort(timeline.keys.begin(), timeline.keys.end(),
              [](const scene::DayKey& a, const scene::DayKey& b) { return a.start < b.start; });
    return timeline;
}

}  // namespace

bool read_member(JsonReader& reader, const std::string& key, File* file) {
    if (key == "base" && reader.at_object()) {
        read_base(reader, file);
    } else if (key == "palettes" && reader.at_object()) {
        read_palettes(reader, file);
    } else if (key == "timeline") {
        // Needs no at_object test as the others do, because a list is accepted too.
        read_timeline(reader, file);
    } else {
        return false;
    }
    return true;
}

scene::Scene build(File& file) {
    scene::Scene result = canvas::build(file.base, "the worlds file's base scene");
    // An empty timeline counts as none, and the file's palettes are then not built at all.
    if (!file.have_timeline || file.timeline.empty()) {
        return result;  // no day: the base scene as it is
    }
    auto day = std::make_shared<scene::Day>();
    day->timeline = true;
    // The day's palettes all colour the base's pixels, so the highest entry in use is found once
    // for all of them.
    const int used = canvas::highest_used(result.pixels);
    for (Palette& palette : file.palettes) {
        day->palettes.push_back(
            canvas::day_palette(palette.name, palette.fields, "palette " + canvas::quoted(palette.name), used,
                                canvas::Cycles::canvas_cycle));
    }
    // Must follow the loop above: the keys hold positions in day->palettes, found by name.
    day->modes.push_back(timeline_mode(file, *day));
    result.day = std::move(day);
    return result;
}

}  // namespace formats::worlds
