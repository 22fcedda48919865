// SPDX-License-Identifier: MIT
// Fuzzing the scene readers (read_scene, and the JSON and IFF readers on
// their own) and the stepping behind them. Any bytes are either refused with
// one line, or they give a scene whose pixels and ranges lie in its palette;
// that scene is then stepped at times taken from the input's last bytes,
// with and without blend, without a memory or arithmetic fault. A scene
// that follows the time of day (a worlds or Living Worlds Maker file) is
// checked too: its palettes cover its pixels and overlays, its day's plan
// for a seed from the input covers the day, and its state, pixels and next
// change are taken at times of day from the input. A scene without a day
// is saved by each writer that takes it (ILBM, Canvas Cycle JSON, the
// viewer's picture) and read again: the same pixels and colours, and where
// no rate had to be rounded, the same palette at every time looked at. A
// day is saved as its own kind of file (worlds or Maker) and read again:
// the same state, colours and pixels at the times of day looked at.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/platform.h"
#include "cli/options.h"
#include "cli/scene_info.h"
#include "formats/scene_reader.h"
#include "formats/scene_writer.h"
#include "opening/opening.h"
#include "scene/clock.h"
#include "scene/day.h"

namespace {

void require(bool condition, const char* what) {
    if (!condition) {
        fprintf(stderr, "fuzz check failed: %s\n", what);
        abort();
    }
}

void one_line(const formats::FormatError& error) {
    require(strlen(error.what()) > 0 && strchr(error.what(), '\n') == nullptr, "one line of message");
}

uint64_t bytes_at(const uint8_t* data, size_t size, size_t from_end, int count) {
    uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
        const size_t back = from_end + static_cast<size_t>(i);
        value = value << 8 | (back < size ? data[size - 1 - back] : 0);
    }
    return value;
}

void check_day(const scene::Scene& s, const uint8_t* data, size_t size);

using Writer = formats::Written (*)(const scene::Scene&);

// Saves the scene with write and reads it back: what is written reads back
// as the scene, and what is refused is refused with one line, never as a
// file that fails its own reading back.
void check_saved(const scene::Scene& s, Writer write, const scene::Fraction* times, size_t count) {
    formats::Written written;
    try {
        written = write(s);
    } catch (const formats::FormatError& error) {
        one_line(error);
        require(strstr(error.what(), "does not read back") == nullptr, "a written file reads back");
        return;
    }
    const scene::Scene back = opening::read_scene(written.bytes.data(), written.bytes.size(), {});
    require(back.width == s.width && back.height == s.height && back.pixels == s.pixels, "saved pixels");
    bool rounded = false;
    for (const std::string& note : written.notes) {
        rounded = rounded || note.find("is stored as rate") != std::string::npos ||
                  note.find("nearest of the viewer's") != std::string::npos;
    }
    if (rounded) return;
    for (int i = 0; i < s.colours; ++i) require(back.palette[i] == s.palette[i], "saved colours");
    scene::Palette a, b;
    for (size_t i = 0; i < count; ++i) {
        for (bool blend : {false, true}) {
            scene::palette_at(s, times[i], blend, &a);
            scene::palette_at(back, times[i], blend, &b);
            require(a == b, "a saved scene plays as the scene");
        }
    }
}

void check(const scene::Scene& s, const uint8_t* data, size_t size) {
    require(s.width > 0 && s.height > 0, "a scene has pixels");
    require(s.pixels.size() == static_cast<size_t>(s.width) * static_cast<size_t>(s.height), "the pixel count");
    require(s.colours >= 1 && s.colours <= 256, "1..256 colours");
    for (uint8_t p : s.pixels) {
        require(p < s.colours, "every pixel names a colour of the palette");
    }
    for (const scene::Range& range : s.ranges) {
        require(range.rate.den > 0 && range.rate.num >= 0, "a rate of 0 or more");
        for (uint8_t entry : range.entries) {
            require(entry < s.colours, "every range lies in the palette");
        }
    }
    int x = 0;
    int y = 0;
    scene::pixel_shape(s, &x, &y);
    require(x > 0 && y > 0, "a pixel shape");
    require(!cli::describe_scene(s).empty(), "a description");
    if (s.day) {
        check_day(s, data, size);
    }

    // Times from the input, within what a showing can reach (nanoseconds
    // that fit 63 bits): small and large numerators over small and large
    // denominators.
    const scene::Fraction times[] = {
        scene::make_fraction(0, 1),
        scene::make_fraction(static_cast<int64_t>(bytes_at(data, size, 0, 2)),
                             static_cast<int64_t>(bytes_at(data, size, 2, 2)) + 1),
        scene::make_fraction(static_cast<int64_t>(bytes_at(data, size, 4, 4)), 1),
        scene::make_fraction(static_cast<int64_t>(bytes_at(data, size, 8, 5)), 1000000000),
        scene::seconds_from_ns(static_cast<int64_t>(bytes_at(data, size, 13, 8) & 0x7FFFFFFFFFFFFFFFull)),
    };
    if (!s.day && s.pixels.size() <= 320u * 400u) {
        for (Writer write : {formats::write_ilbm, formats::write_canvas_cycle, opening::write_viewer_picture}) {
            check_saved(s, write, times, sizeof times / sizeof times[0]);
        }
    }
    scene::Palette palette;
    for (const scene::Fraction& t : times) {
        scene::palette_at(s, t, false, &palette);
        scene::palette_at(s, t, true, &palette);
        for (const scene::Range& range : s.ranges) {
            const scene::Position position = scene::position_at(range, t);
            require(position.towards.num >= 0 && position.towards.num < position.towards.den,
                    "the way towards the next shift is below 1");
            require(scene::steps_at(range, t) >= 0, "steps taken are not negative");
        }
        scene::Fraction next;
        if (scene::next_step_after(s, t, &next)) {
            require(t < next, "the next step comes after t");
        }
    }
    scene::Fraction period;
    if (scene::scene_period(s, &period)) {
        for (const scene::Range& range : s.ranges) {
            if (scene::range_moves(range)) {
                require(period.num > 0, "a moving scene has a period");
            }
        }
    }
}

void check_plan(const scene::Day& day, const scene::DayPlan& plan) {
    require(!plan.stretches.empty(), "a plan has stretches");
    int64_t at = 0;
    for (const scene::PlanStretch& stretch : plan.stretches) {
        require(stretch.start == at, "the stretches follow each other");
        require(stretch.start <= stretch.fade_start && stretch.fade_start <= stretch.end, "a stretch's times in order");
        require(stretch.mode >= 0 && static_cast<size_t>(stretch.mode) < day.modes.size() && stretch.next >= 0 &&
                    static_cast<size_t>(stretch.next) < day.modes.size(),
                "a stretch's modes are the day's");
        at = stretch.end;
    }
    require(at == scene::DAY_SECONDS, "the stretches cover the day");
    for (const scene::PlanEvent& shown : plan.events) {
        require(shown.start >= 0 && shown.start < shown.end && shown.end < scene::DAY_SECONDS, "an event in the day");
    }
}

void check_day(const scene::Scene& s, const uint8_t* data, size_t size) {
    const scene::Day& day = *s.day;
    require(!day.palettes.empty() && !day.modes.empty(), "a day has palettes and modes");
    int used = 0;
    for (uint8_t p : s.pixels) used = p + 1 > used ? p + 1 : used;
    for (const scene::Overlay& overlay : day.overlays) {
        require(overlay.width > 0 && overlay.height > 0 &&
                    overlay.pixels.size() == static_cast<size_t>(overlay.width) * static_cast<size_t>(overlay.height),
                "an overlay's pixel count");
        for (uint8_t p : overlay.pixels) used = p + 1 > used ? p + 1 : used;
    }
    for (const scene::DayPalette& palette : day.palettes) {
        require(palette.colours_given >= used && palette.colours_given <= 256, "a palette covers the pixels");
        for (const scene::Range& range : palette.ranges) {
            for (uint8_t entry : range.entries) require(entry < palette.colours_given, "a cycle lies in its palette");
        }
    }
    for (const scene::DayMode& mode : day.modes) {
        require(!mode.keys.empty(), "a mode has a palette");
        for (size_t k = 0; k < mode.keys.size(); ++k) {
            const scene::DayKey& key = mode.keys[k];
            require(key.palette >= 0 && static_cast<size_t>(key.palette) < day.palettes.size(), "a key's palette");
            require(key.start >= 0 && key.start < scene::DAY_SECONDS && key.start <= key.end &&
                        key.end <= scene::DAY_SECONDS,
                    "a key in the day");
            require(k == 0 || mode.keys[k - 1].start <= key.start, "keys sorted by start");
        }
    }
    for (const scene::DayEvent& event : day.events) {
        require(event.overlay >= 0 && static_cast<size_t>(event.overlay) < day.overlays.size() && event.duration > 0,
                "an event's overlay and duration");
    }
    const uint64_t seed = bytes_at(data, size, 3, 8);
    const int mode = size > 0 && (data[0] & 1) ? static_cast<int>(seed % day.modes.size()) : -1;
    scene::DayPlanner planner(&day, seed, mode);
    check_plan(day, planner.plan(0));
    check_plan(day, planner.plan(-1));
    const int64_t moments[] = {
        0,
        static_cast<int64_t>(bytes_at(data, size, 0, 6) % scene::DAY_NS),
        static_cast<int64_t>(bytes_at(data, size, 6, 8) & 0x7FFFFFFFFFFFFFFFull) - (int64_t{1} << 62),
        scene::DAY_NS - 1,
    };
    std::vector<uint8_t> pixels;
    scene::Palette palette;
    for (int64_t ns : moments) {
        const scene::DayState state = scene::day_state_at(s, planner, scene::seconds_from_ns(ns));
        scene::day_palette_at(state, scene::make_fraction(static_cast<int64_t>(bytes_at(data, size, 1, 3)), 7), true,
                              &palette);
        scene::day_palette_at(state, scene::make_fraction(static_cast<int64_t>(bytes_at(data, size, 1, 3)), 7), false,
                              &palette);
        for (const scene::PlacedOverlay& placed : state.overlays) {
            require(placed.overlay >= 0 && static_cast<size_t>(placed.overlay) < day.overlays.size(),
                    "a placed overlay is the day's");
        }
        scene::day_pixels(s, state, &pixels);
        require(pixels.size() == s.pixels.size(), "the pixels with the overlays");
        for (uint8_t p : pixels) require(p < used || used == 0, "overlays draw colours of the palettes");
        const int64_t next = scene::next_day_change_ns(s, planner, ns);
        require(next > ns, "the next change of the day comes after");
        // Up to the next change (or a while) the state stands still.
        const int64_t until = next == INT64_MAX ? ns + 1000000000 : next;
        const scene::DayState before = scene::day_state_at(s, planner, scene::seconds_from_ns(until - 1));
        require(before.colours == state.colours && before.overlays == state.overlays, "no change before the next");
    }
    require(!scene::describe_day(s, planner).empty(), "the day's description");
    // Saved as its own kind and read again, the day is the same.
    if (s.pixels.size() <= 320u * 400u) {
        formats::Written written;
        bool saved = true;
        try {
            written = day.timeline ? formats::write_worlds(s) : formats::write_maker(s);
        } catch (const formats::FormatError& error) {
            one_line(error);
            saved = false;
        }
        if (saved) {
            const scene::Scene back = opening::read_scene(written.bytes.data(), written.bytes.size(), {});
            require(back.day && back.pixels == s.pixels && back.day->palettes.size() == day.palettes.size() &&
                        back.day->modes.size() == day.modes.size(),
                    "a saved day reads back");
            scene::DayPlanner again(back.day.get(), seed, mode);
            for (int64_t ns : moments) {
                const scene::Fraction when = scene::seconds_from_ns(ns);
                const scene::DayState a = scene::day_state_at(s, planner, when);
                const scene::DayState b = scene::day_state_at(back, again, when);
                require(a.colours == b.colours && a.overlays == b.overlays, "a saved day's state");
                scene::Palette pa, pb;
                const scene::Fraction t = scene::make_fraction(static_cast<int64_t>(bytes_at(data, size, 1, 3)), 7);
                scene::day_palette_at(a, t, true, &pa);
                scene::day_palette_at(b, t, true, &pb);
                require(pa == pb, "a saved day's colours");
            }
        }
    }
    // The day's clock, driven by the input.
    scene::DayClock clock;
    clock.start(moments[1], static_cast<int64_t>(bytes_at(data, size, 2, 3) % 90000), 1000);
    for (size_t i = 0; i < 8 && i < size; ++i) {
        const int64_t now = 1000 + static_cast<int64_t>(i) * 1000000007;
        switch (data[i] % 5) {
        case 0: clock.move(data[i] & 8 ? 300 : -3600, now); break;
        case 1: clock.switch_pace(now); break;
        case 2: clock.set_paused(!clock.paused(), now); break;
        case 3: clock.follow_wall(static_cast<int64_t>(bytes_at(data, size, i, 4)) * 1000, now); break;
        default: break;
        }
        const int64_t at = clock.wall_ns_at(clock.day_ns(now) + 1000000, now);
        require(at >= now, "the day reaches a later moment later");
        require(clock.running_day_length() >= 1 && clock.running_day_length() <= 86400, "a day length of 1 to 86400 s");
    }
}

}  // namespace

// ---- The platform, as far as the viewer's loader and settings file need
// it (files are the host's own, the rest is idle_platform.cpp); nothing
// here may end the process ----
int16_t vbe_set_mode(uint16_t) { return 0; }
void vbe_set_window(uint16_t) {}
void vram_write(uint16_t, uint8_t) {}
void platform_exit(int) {
    require(false, "reading a scene never ends the process");
    abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    opening::SceneOptions options;
    // A --range from the input's last byte, for the pictures without ranges.
    if (size > 0 && (data[size - 1] & 1)) {
        scene::Range range = scene::contiguous_range(data[size - 1] >> 4, (data[size - 1] >> 4) + 3);
        range.rate = scene::make_fraction(10, 1);
        range.origin = "--range";
        options.extra_ranges.push_back(range);
    }
    try {
        check(opening::read_scene(data, size, options), data, size);
    } catch (const formats::FormatError& error) {
        one_line(error);
    }
    // The JSON reader sees every input, whatever it looks like; the IFF
    // reader's ranges are checked the same way.
    try {
        check(formats::read_json_scene(data, size), data, size);
    } catch (const formats::FormatError& error) {
        one_line(error);
    }
    try {
        check(formats::scene_from_image(formats::read_ilbm(data, size)), data, size);
    } catch (const formats::FormatError& error) {
        one_line(error);
    }
    return 0;
}
