// SPDX-License-Identifier: MIT
// The studio's work in the page's scene player: a file read by the readers
// the players use and handed to the page as plain numbers, and the page's
// work made back into a scene, which the players' showing previews (see
// scene_player.h). The page and this module speak in a list of numbers
// (doubles) and one block of bytes (the picture's pixels, then each
// overlay's):
//
//   width height colours aspect_x aspect_y, 768 colour components,
//   ranges, has_day, and for a day: timeline, fade_rounding, name, the
//   palettes (name,
//   colours_given, 768 components, ranges), the modes (name, keys: start
//   end palette), the overlays (name width height) and the events (name
//   overlay duration start_x start_y end_x end_y).
//
// A list is its length and then its items; a range is its entries, motion,
// reverse, rate (numerator, denominator), swing_half, started_steps_show
// and origin; a text is
// its byte count and then its bytes.
#include <emscripten.h>

#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "formats/scene_writer.h"
#include "formats/source_image.h"
#include "opening/opening.h"
#include "platform/web/scene_player.h"
#include "scene/day.h"
#include "scene/exact.h"
#include "scene/scene.h"

namespace {

// The largest whole number a double holds exactly.
constexpr double MAX_EXACT = 9007199254740992.0;

struct Out {
    std::vector<double> numbers;
    std::vector<uint8_t> bytes;

    void number(double v) { numbers.push_back(v); }
    void text(const std::string& t) {
        number(static_cast<double>(t.size()));
        for (unsigned char c : t) number(c);
    }
    void colours(const scene::Palette& palette) {
        for (const scene::Rgb& c : palette) {
            number(c.r);
            number(c.g);
            number(c.b);
        }
    }
    void ranges(const std::vector<scene::Range>& list) {
        number(static_cast<double>(list.size()));
        for (const scene::Range& r : list) {
            number(static_cast<double>(r.entries.size()));
            for (uint8_t e : r.entries) number(e);
            number(static_cast<double>(r.motion));
            number(r.reverse ? 1 : 0);
            number(static_cast<double>(r.rate.num));
            number(static_cast<double>(r.rate.den));
            number(r.swing_half);
            number(r.started_steps_show ? 1 : 0);
            text(r.origin);
        }
    }
};

// Reads the page's numbers back, refusing what no scene can hold.
struct In {
    const double* at;
    const double* end;

    [[noreturn]] static void bad(const std::string& what) { formats::fail("the studio's work is damaged: " + what); }
    double number() {
        if (at == end) bad("it ends early");
        return *at++;
    }
    int64_t whole(int64_t low, int64_t high, const char* what) {
        const double v = number();
        if (!(v >= static_cast<double>(low) && v <= static_cast<double>(high)) || v != std::floor(v)) {
            bad(std::string(what) + " out of bounds");
        }
        return static_cast<int64_t>(v);
    }
    std::string text() {
        const int64_t n = whole(0, 4096, "a name's length");
        std::string t;
        for (int64_t i = 0; i < n; ++i) t.push_back(static_cast<char>(whole(0, 255, "a name's byte")));
        return t;
    }
    void colours(scene::Palette* palette) {
        for (scene::Rgb& c : *palette) {
            c.r = static_cast<uint8_t>(whole(0, 255, "a colour"));
            c.g = static_cast<uint8_t>(whole(0, 255, "a colour"));
            c.b = static_cast<uint8_t>(whole(0, 255, "a colour"));
        }
    }
    std::vector<scene::Range> ranges() {
        std::vector<scene::Range> list(static_cast<size_t>(whole(0, 4096, "the number of ranges")));
        for (scene::Range& r : list) {
            r.entries.resize(static_cast<size_t>(whole(0, 256, "a range's length")));
            for (uint8_t& e : r.entries) e = static_cast<uint8_t>(whole(0, 255, "a range's entry"));
            r.motion = static_cast<scene::Motion>(whole(0, static_cast<int64_t>(scene::Motion::sine_half), "a motion"));
            r.reverse = whole(0, 1, "a direction") != 0;
            const int64_t num = whole(0, static_cast<int64_t>(MAX_EXACT), "a rate");
            const int64_t den = whole(1, static_cast<int64_t>(MAX_EXACT), "a rate");
            r.rate = scene::make_fraction(num, den);
            // The stepping is exact up to 2^24 steps a second.
            if (scene::Fraction{1 << 24, 1} < r.rate) bad("a rate above 16777216 steps a second");
            r.swing_half = static_cast<int>(whole(0, 1 << 20, "a swing"));
            r.started_steps_show = whole(0, 1, "a range's stepping") != 0;
            r.origin = text();
        }
        return list;
    }
};

std::string message;
Out out;
// The scene read last, until it is shown (tw_studio_show_read).
scene::Scene read;
// The pixels (the picture's, then each overlay's) the page gave last: it
// sends them again only when they change.
std::vector<uint8_t> pixels;

void put_scene(const scene::Scene& s) {
    out = Out{};
    out.number(s.width);
    out.number(s.height);
    out.number(s.colours);
    out.number(s.aspect_x);
    out.number(s.aspect_y);
    out.colours(s.palette);
    out.ranges(s.ranges);
    out.bytes = s.pixels;
    out.number(s.day ? 1 : 0);
    if (!s.day) return;
    const scene::Day& day = *s.day;
    out.number(day.timeline ? 1 : 0);
    out.number(static_cast<double>(day.fade_rounding));
    out.text(day.name);
    out.number(static_cast<double>(day.palettes.size()));
    for (const scene::DayPalette& p : day.palettes) {
        out.text(p.name);
        out.number(p.colours_given);
        out.colours(p.colours);
        out.ranges(p.ranges);
    }
    out.number(static_cast<double>(day.modes.size()));
    for (const scene::DayMode& m : day.modes) {
        out.text(m.name);
        out.number(static_cast<double>(m.keys.size()));
        for (const scene::DayKey& k : m.keys) {
            out.number(static_cast<double>(k.start));
            out.number(static_cast<double>(k.end));
            out.number(k.palette);
        }
    }
    out.number(static_cast<double>(day.overlays.size()));
    for (const scene::Overlay& o : day.overlays) {
        out.text(o.name);
        out.number(o.width);
        out.number(o.height);
        out.bytes.insert(out.bytes.end(), o.pixels.begin(), o.pixels.end());
    }
    out.number(static_cast<double>(day.events.size()));
    for (const scene::DayEvent& e : day.events) {
        out.text(e.name);
        out.number(e.overlay);
        out.number(static_cast<double>(e.duration));
        out.number(static_cast<double>(e.start_x));
        out.number(static_cast<double>(e.start_y));
        out.number(static_cast<double>(e.end_x));
        out.number(static_cast<double>(e.end_y));
    }
}

// The work as a scene; refuses a list that no scene holds.
scene::Scene take_scene(In& in) {
    scene::Scene s;
    s.width = static_cast<int>(in.whole(1, 32767, "the width"));
    s.height = static_cast<int>(in.whole(1, 32767, "the height"));
    s.colours = static_cast<int>(in.whole(1, 256, "the colours"));
    s.aspect_x = static_cast<int>(in.whole(0, 255, "the aspect"));
    s.aspect_y = static_cast<int>(in.whole(0, 255, "the aspect"));
    in.colours(&s.palette);
    s.ranges = in.ranges();
    const size_t count = static_cast<size_t>(s.width) * static_cast<size_t>(s.height);
    if (pixels.size() < count) In::bad("the pixels do not fill the picture");
    s.pixels.assign(pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(count));
    size_t used = count;
    if (in.whole(0, 1, "the day") == 0) return s;
    auto day = std::make_shared<scene::Day>();
    day->timeline = in.whole(0, 1, "the day's kind") != 0;
    day->fade_rounding = static_cast<scene::FadeRounding>(
        in.whole(0, static_cast<int64_t>(scene::FadeRounding::nearest_even), "the day's rounding"));
    day->name = in.text();
    day->palettes.resize(static_cast<size_t>(in.whole(1, 4096, "the day's palettes")));
    for (scene::DayPalette& p : day->palettes) {
        p.name = in.text();
        p.colours_given = static_cast<int>(in.whole(1, 256, "a palette's colours"));
        in.colours(&p.colours);
        p.ranges = in.ranges();
    }
    day->modes.resize(static_cast<size_t>(in.whole(1, 4096, "the day's modes")));
    for (scene::DayMode& m : day->modes) {
        m.name = in.text();
        m.keys.resize(static_cast<size_t>(in.whole(1, 4096, "a mode's keys")));
        int64_t last = 0;
        for (scene::DayKey& k : m.keys) {
            k.start = in.whole(0, scene::DAY_SECONDS, "a key's start");
            k.end = in.whole(k.start, scene::DAY_SECONDS, "a key's end");
            k.palette = static_cast<int>(in.whole(0, static_cast<int64_t>(day->palettes.size()) - 1, "a key's palette"));
            if (k.start < last) In::bad("the keys are not in order");
            last = k.start;
        }
    }
    if (day->timeline && day->modes.size() != 1) In::bad("a timeline of more than one mode");
    day->overlays.resize(static_cast<size_t>(in.whole(0, 4096, "the overlays")));
    for (scene::Overlay& o : day->overlays) {
        o.name = in.text();
        o.width = static_cast<int>(in.whole(1, 32767, "an overlay's width"));
        o.height = static_cast<int>(in.whole(1, 32767, "an overlay's height"));
        const size_t size = static_cast<size_t>(o.width) * static_cast<size_t>(o.height);
        if (pixels.size() - used < size) In::bad("an overlay's pixels are missing");
        o.pixels.assign(pixels.begin() + static_cast<std::ptrdiff_t>(used),
                        pixels.begin() + static_cast<std::ptrdiff_t>(used + size));
        used += size;
    }
    day->events.resize(static_cast<size_t>(in.whole(0, 4096, "the events")));
    for (scene::DayEvent& e : day->events) {
        e.name = in.text();
        e.overlay = static_cast<int>(in.whole(0, static_cast<int64_t>(day->overlays.size()) - 1, "an event's overlay"));
        e.duration = in.whole(1, scene::DAY_SECONDS, "an event's duration");
        e.start_x = in.whole(-(1 << 20), 1 << 20, "an event's place");
        e.start_y = in.whole(-(1 << 20), 1 << 20, "an event's place");
        e.end_x = in.whole(-(1 << 20), 1 << 20, "an event's place");
        e.end_y = in.whole(-(1 << 20), 1 << 20, "an event's place");
    }
    s.day = std::move(day);
    return s;
}

void take_pixels(const uint8_t* data, size_t size) {
    if (size > 0) pixels.assign(data, data + size);
}

}  // namespace

extern "C" {

// Reads a file's bytes as the studio's work: 1 with the work in
// tw_studio_numbers and tw_studio_bytes, 0 with the reader's one line in
// tw_studio_message.
EMSCRIPTEN_KEEPALIVE int tw_studio_read(const uint8_t* data, size_t size) {
    message.clear();
    try {
        read = opening::read_scene(data, size, {});
        put_scene(read);
    } catch (const std::exception& error) {
        message = error.what();
        return 0;
    }
    return 1;
}

EMSCRIPTEN_KEEPALIVE const char* tw_studio_message() { return message.c_str(); }
EMSCRIPTEN_KEEPALIVE const double* tw_studio_numbers() { return out.numbers.data(); }
EMSCRIPTEN_KEEPALIVE int tw_studio_number_count() { return static_cast<int>(out.numbers.size()); }
EMSCRIPTEN_KEEPALIVE const uint8_t* tw_studio_bytes() { return out.bytes.data(); }
EMSCRIPTEN_KEEPALIVE int tw_studio_byte_count() { return static_cast<int>(out.bytes.size()); }

// Shows the work (its numbers, and its pixels when they changed, else
// none) in the scene player: `fresh` from the start at day_seconds, else
// on the clocks as they stand; a day of modes holds the mode named (""
// for its plan). 1 when it shows, 0 with the line that says why not.
EMSCRIPTEN_KEEPALIVE int tw_studio_show(const double* numbers, int count, const uint8_t* bytes, size_t byte_count,
                                        int fresh, double day_seconds, const char* mode, double wall_ns) {
    message.clear();
    take_pixels(bytes, byte_count);
    try {
        In in{numbers, numbers + count};
        scene::Scene s = take_scene(in);
        web::show_work(std::move(s), fresh != 0, static_cast<int64_t>(day_seconds), mode, static_cast<int64_t>(wall_ns));
    } catch (const std::exception& error) {
        message = error.what();
        return 0;
    }
    return 1;
}

// Shows the scene read last, as tw_studio_show would show its numbers and
// bytes, fresh: a file opened in the studio is shown in the same trip.
EMSCRIPTEN_KEEPALIVE int tw_studio_show_read(double day_seconds, const char* mode, double wall_ns) {
    pixels = out.bytes;
    web::show_work(std::move(read), true, static_cast<int64_t>(day_seconds), mode, static_cast<int64_t>(wall_ns));
    read = scene::Scene{};
    return 1;
}

// The colours and ranges the scene shown has at the time of day `seconds`
// (its base's for a scene without a day): 768 components, then the
// ranges, in tw_studio_numbers. What a new key of the day starts from.
EMSCRIPTEN_KEEPALIVE void tw_studio_day_state(double seconds) {
    const scene::Scene& s = web::shown_scene();
    out = Out{};
    if (!s.day) {
        out.colours(s.palette);
        out.ranges(s.ranges);
        return;
    }
    scene::DayState state =
        scene::day_state_at(s, web::shown_showing().planner(), scene::make_fraction(static_cast<int64_t>(seconds), 1));
    out.colours(state.colours);
    out.ranges(state.ranges);
}

// Puts the day of the work shown at exactly `seconds` since midnight of
// the day it stands in (the studio's scrubber), running at the pace it ran
// and paused or not as it was, so that a still preview shows the very
// moment the exporter's --time gives.
EMSCRIPTEN_KEEPALIVE void tw_studio_set_day(double seconds, double wall_ns) {
    showing::Showing& showing = web::shown_showing();
    if (!showing.has_day() || !(seconds >= 0 && seconds < scene::DAY_SECONDS)) return;
    scene::DayClock& day = showing.day_clock();
    const int64_t wall = static_cast<int64_t>(wall_ns);
    const int64_t now = day.day_ns(wall);
    const int64_t midnight = static_cast<int64_t>(scene::floor_div(now, scene::DAY_NS)) * scene::DAY_NS;
    const bool paused = day.paused();
    const int64_t length = day.day_length();
    const bool fast = day.fast();
    day.start(midnight + static_cast<int64_t>(seconds) * scene::NS_PER_S, length, wall);
    if (fast) day.switch_pace(wall);
    day.set_paused(paused, wall);
}

// Writes the work (its numbers and all its bytes) as a file of `format`:
// "ilbm", "canvas" (Canvas Cycle JSON), "worlds", "maker" (a Living
// Worlds Maker file) or "bmp" (the viewer's own picture), with the writers the host's tools use, each of which reads
// its file back before it gives it. 1 with the file in tw_studio_bytes and
// the writer's notes (one a line) in tw_studio_message; 0 with the one
// line that says why the format cannot hold the work.
EMSCRIPTEN_KEEPALIVE int tw_studio_write(const double* numbers, int count, const uint8_t* bytes, size_t byte_count,
                                         const char* format) {
    message.clear();
    take_pixels(bytes, byte_count);
    try {
        In in{numbers, numbers + count};
        const scene::Scene s = take_scene(in);
        const std::string kind = format;
        formats::Written written;
        if (kind == "ilbm") {
            written = formats::write_ilbm(s);
        } else if (kind == "canvas") {
            written = formats::write_canvas_cycle(s);
        } else if (kind == "worlds") {
            written = formats::write_worlds(s);
        } else if (kind == "bmp") {
            written = opening::write_viewer_picture(s);
        } else if (kind == "maker") {
            written = formats::write_maker(s);
        } else {
            formats::fail("the page does not write " + kind + " files");
        }
        out = Out{};
        out.bytes = std::move(written.bytes);
        for (const std::string& note : written.notes) message += note + "\n";
    } catch (const std::exception& error) {
        message = error.what();
        return 0;
    }
    return 1;
}

}  // extern "C"
