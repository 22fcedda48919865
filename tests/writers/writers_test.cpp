// SPDX-License-Identifier: MIT
// The writers in process: a scene saved as ILBM, as Canvas Cycle JSON, as a
// worlds file, as a Living Worlds Maker file and as the viewer's picture, read back by the readers the
// player uses, shows the same pixels and the same palette at every moment
// looked at, blended or not, and a day the same colours at every time of
// day; the chunk each range takes; a rate between two of a format's steps
// stored at the nearer with a note; and what a format cannot hold refused
// with one line.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "base/run.h"
#include "formats/json_scene.h"
#include "formats/scene_writer.h"
#include "formats/source_image.h"
#include "opening/opening.h"
#include "scene/day.h"

namespace {

using Bytes = std::vector<uint8_t>;
using scene::Fraction;
using scene::make_fraction;

// A small picture whose colours all differ and whose pixels use them all.
scene::Scene picture(int width, int height, int colours) {
    scene::Scene s;
    s.width = width;
    s.height = height;
    s.colours = colours;
    for (int i = 0; i < colours; ++i) {
        // The casts wrap red at 256, so entry 36 gives 255 and entry 37 gives 6. Green falls by
        // one an entry without wrapping for up to 256 colours, and that alone keeps the colours
        // distinct.
        s.palette[i] = {static_cast<uint8_t>(i * 7 + 3), static_cast<uint8_t>(255 - i),
                        static_cast<uint8_t>(i * 53 % 256)};
    }
    // Steps of 5 reach each index when colours shares no factor with 5 and there are at least that
    // many pixels. With 8 x 2 pixels and 16 colours the row starts 0, 5, 10, 15, 4 and uses each
    // index once, so 15 is among them. The refusals that shrink a palette count on the highest
    // index being in the picture.
    for (int p = 0; p < width * height; ++p) s.pixels.push_back(static_cast<uint8_t>(p * 5 % colours));
    return s;
}

// Entries are kept in the order given, which is the order the range cycles in, so {9, 3, 7, 1} and
// {1, 7, 3, 9} are different ranges. Use run() for neighbouring entries.
scene::Range range(std::vector<uint8_t> entries, Fraction rate, scene::Motion motion = scene::Motion::cycle,
                   bool reverse = false) {
    scene::Range r;
    r.entries = std::move(entries);
    r.rate = rate;
    r.motion = motion;
    r.reverse = reverse;
    return r;
}

// Both ends belong to the range: run(2, 5, ...) covers the four entries 2, 3, 4 and 5. The motion
// stays what contiguous_range sets.
scene::Range run(int low, int high, Fraction rate, bool reverse = false) {
    scene::Range r = scene::contiguous_range(low, high);
    r.rate = rate;
    r.reverse = reverse;
    return r;
}

// A rate in the JSON scenes' unit, 280 to a step a second.
Fraction json_rate(int64_t rate) { return make_fraction(rate, json_scene::ONE_STEP_A_SECOND); }

// The same call with the same default third argument reads the output of each writer under test,
// so nothing here tells the reader which writer made the bytes.
scene::Scene read_back(const Bytes& bytes) { return opening::read_scene(bytes.data(), bytes.size(), {}); }

// The same pixels and colours, and the same palette at each moment, with
// blend and without: the scene plays the same.
::testing::AssertionResult plays_the_same(const scene::Scene& a, const scene::Scene& b) {
    // Size and pixels are settled first, as a palette difference means little over other pixels.
    // The pixel shape, the day and the list of ranges are not compared here; tests that care about
    // those check them on their own.
    if (a.width != b.width || a.height != b.height || a.pixels != b.pixels) {
        return ::testing::AssertionFailure() << "the pixels differ";
    }
    if (a.colours != b.colours) {
        return ::testing::AssertionFailure() << a.colours << " colours read back as " << b.colours;
    }
    // A mix of whole and broken times. At 5/2 steps a second, 1/2 s is 1.25 steps, a point between
    // two steps where blending can matter, and 10007/7 s, about 1429.57, is late enough for a
    // small error in a stored rate to add up to a visible step.
    const Fraction moments[] = {make_fraction(0, 1),  make_fraction(3, 10), make_fraction(1, 2),
                                make_fraction(5, 2),  make_fraction(10, 1), make_fraction(60, 1),
                                make_fraction(10007, 7)};
    for (bool blend : {false, true}) {
        for (const Fraction& t : moments) {
            // Both start zeroed, so an entry that palette_at left alone would compare equal
            // instead of holding garbage.
            scene::Palette pa{}, pb{};
            scene::palette_at(a, t, blend, &pa);
            scene::palette_at(b, t, blend, &pb);
            if (pa != pb) {
                return ::testing::AssertionFailure() << "the palettes differ at " << scene::to_double(t) << " s"
                                                     << (blend ? " with blend" : "");
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// The ids of the range chunks of an IFF file, in order.
std::vector<std::string> range_chunks(const Bytes& file) {
    std::vector<std::string> ids;
    // The first 12 bytes are the FORM id, its length and the form type; chunks follow. The
    // condition makes sure that the eight bytes of a chunk header can be read, and a length that
    // points past the end simply ends the walk.
    for (size_t at = 12; at + 8 <= file.size();) {
        const std::string id(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at) + 4);
        // The length is big-endian. The top byte is widened before its shift because 24 bits up it
        // could overflow an int; the other three fit in one.
        const size_t length = static_cast<size_t>(file[at + 4]) << 24 | file[at + 5] << 16 | file[at + 6] << 8 |
                              file[at + 7];
        if (id == "CRNG" || id == "CCRT" || id == "DRNG") ids.push_back(id);
        // IFF pads a chunk of odd length with one byte that its length does not count. A length of
        // 5 moves on by 8 + 5 + 1 = 14; without the last term each later id would be read one byte
        // off.
        at += 8 + length + (length & 1);
    }
    return ids;
}

// One case of a table for expect_round_trip. Members left out of a case's braces take the defaults
// here, so they must stay last and in this order.
struct RoundTrip {
    const char* name;
    std::vector<scene::Range> ranges;
    int colours = 16;
    std::vector<std::string> chunks;  // for ILBM
    // False where the format has to say the same cycle in another form, such as a downward list
    // that comes back as an upward run with the direction turned. plays_the_same is still required
    // then.
    bool same_ranges = true;          // read back field for field, not only in effect
};

// Builds the scene from the case, writes it, reads it back and compares. It expects no notes at
// all, so each case must hold rates that the format stores exactly; rounded rates have a test of
// their own.
void expect_round_trip(const RoundTrip& c, const std::function<formats::Written(const scene::Scene&)>& write,
                       bool ilbm) {
    SCOPED_TRACE(c.name);
    // 13 is no multiple of 8 or 16, so in an ILBM the rows of each plane end in padding bits that
    // the reader has to drop.
    scene::Scene s = picture(13, 5, c.colours);
    s.ranges = c.ranges;
    const formats::Written written = write(s);
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(written.notes.empty()) << written.notes.front();
    const scene::Scene back = read_back(written.bytes);
    EXPECT_TRUE(plays_the_same(s, back));
    if (ilbm) {
        EXPECT_EQ(range_chunks(written.bytes), c.chunks);
    }
    if (c.same_ranges) {
        // The sizes must match before the loop indexes both lists. A failed ASSERT leaves this
        // helper but not the calling test, which goes on to its next case.
        ASSERT_EQ(back.ranges.size(), s.ranges.size());
        for (size_t i = 0; i < s.ranges.size(); ++i) {
            EXPECT_EQ(back.ranges[i].entries, s.ranges[i].entries) << i;
            EXPECT_EQ(back.ranges[i].reverse, s.ranges[i].reverse) << i;
            EXPECT_EQ(back.ranges[i].motion, s.ranges[i].motion) << i;
            EXPECT_TRUE(back.ranges[i].rate == s.ranges[i].rate) << i;
        }
    }
}

TEST(IlbmWriter, ReadsBackAsTheSameScene) {
    // In the CRNG unit 16384 is 60 steps a second, so 8192 is 30.
    const Fraction crng_8192 = scene::rate_from_crng(8192);
    // The cases cover the choice of chunk: neighbouring entries at a whole CRNG rate give CRNG,
    // picked entries give DRNG, and a rate that CRNG cannot hold gives CCRT. 2.5 steps a second
    // would be CRNG rate 682.67. Three colours need two planes, which could index four, yet the
    // count has to come back as 3.
    const RoundTrip cases[] = {
        {"CRNG both ways, among a DRNG",
         {run(2, 5, crng_8192), range({9, 3, 7, 1}, scene::rate_from_crng(2048)), run(10, 15, scene::rate_from_crng(1), true)},
         16, {"CRNG", "DRNG", "CRNG"}},
        // DRNG has no reverse flag: the list is written the other way round.
        {"DRNG the other way", {range({9, 3, 7, 1}, crng_8192, scene::Motion::cycle, true)}, 16, {"DRNG"}, false},
        // 2.5 steps a second is no whole CRNG rate, but 400000 us a step.
        {"CCRT where only it holds the rate", {run(4, 8, make_fraction(5, 2))}, 16, {"CCRT"}},
        {"a run listed downwards", {range({9, 8, 7, 6}, crng_8192)}, 16, {"CRNG"}, false},
        {"three colours in two planes", {run(0, 2, crng_8192)}, 3, {"CRNG"}},
        {"the fastest CRNG rate", {run(0, 1, scene::rate_from_crng(65535))}, 2, {"CRNG"}},
    };
    for (const RoundTrip& c : cases) expect_round_trip(c, formats::write_ilbm, true);
}

TEST(CanvasCycleWriter, ReadsBackAsTheSameScene) {
    // 3001/280 is about 10.72 steps a second, a whole number in the JSON unit and so stored
    // without rounding.
    const Fraction rate = json_rate(3001);
    // The downward list 9, 8, 7, 6 must come back playing the same but not as the same entries,
    // hence its false flag. The chunk list is left empty because it is not looked at for JSON.
    const RoundTrip cases[] = {
        {"every motion a cycle has",
         {run(1, 4, rate), run(5, 8, rate, true), range({9, 10, 11}, rate, scene::Motion::back_and_forth),
          range({12, 13}, rate, scene::Motion::sine_quarter), range({14, 15}, rate, scene::Motion::sine_half)}},
        {"a run listed downwards", {range({9, 8, 7, 6}, rate)}, 16, {}, false},
        {"five colours", {run(0, 4, json_rate(1 << 24))}, 5},
    };
    for (const RoundTrip& c : cases) expect_round_trip(c, formats::write_canvas_cycle, false);
}

TEST(Writers, StoreARateBetweenStepsAtTheNearerWithANote) {
    // 7/3 steps a second: 637.16 in the CRNG unit, 653.33 in the JSON
    // scenes', and no whole number of microseconds a step either.
    struct Case {
        formats::Written (*write)(const scene::Scene&);
        bool picked_entries;  // ILBM holds a range of picked entries too
        const char* note;
        Fraction stored;
    };
    // Worked through: 637 x 60 / 16384 is 2.3328 and 653 / 280 is 2.3321, the rates that the notes
    // quote. The whole text of the first note is compared, so a change of wording or of the number
    // of decimals in a writer shows up here.
    const Case cases[] = {
        {formats::write_ilbm, true, "range 3-9: 2.3333 steps a second is stored as rate 637, 2.3328 steps a second",
         scene::rate_from_crng(637)},
        {formats::write_canvas_cycle, false,
         "range 3-9: 2.3333 steps a second is stored as rate 653, 2.3321 steps a second", json_rate(653)},
    };
    for (const Case& c : cases) {
        scene::Scene s = picture(8, 2, 16);
        s.ranges = {run(3, 9, make_fraction(7, 3))};
        // A second range of picked entries takes the ILBM writer through its other kind of chunk;
        // it must be rounded to the same 637.
        if (c.picked_entries) s.ranges.push_back(range({1, 12, 2}, make_fraction(7, 3)));
        const formats::Written written = c.write(s);
        // One note for each range rounded: two for the ILBM, one for the JSON.
        ASSERT_EQ(written.notes.size(), s.ranges.size());
        EXPECT_EQ(written.notes[0], c.note);
        const scene::Scene back = read_back(written.bytes);
        ASSERT_EQ(back.ranges.size(), s.ranges.size());
        // The fractions are compared exactly, so a reader that came back with 7/3 or with a
        // neighbouring step would fail.
        for (const scene::Range& r : back.ranges) EXPECT_TRUE(r.rate == c.stored);
    }
}

TEST(Writers, KeepThePixelsShapeInAnIlbmAndSayWhenJsonCannot) {
    scene::Scene s = picture(8, 2, 4);
    s.aspect_x = 5;
    s.aspect_y = 6;
    const scene::Scene back = read_back(formats::write_ilbm(s).bytes);
    EXPECT_EQ(back.aspect_x, 5);
    EXPECT_EQ(back.aspect_y, 6);
    // A pixel shape that is lost is worth a note and not a refusal: the file is still written, and
    // the note has to name the 5:6 it dropped.
    const formats::Written json = formats::write_canvas_cycle(s);
    ASSERT_EQ(json.notes.size(), 1u);
    EXPECT_NE(json.notes[0].find("5:6"), std::string::npos) << json.notes[0];
}

using Writer = formats::Written (*)(const scene::Scene&);

// The writer's one line of refusal, or "written".
std::string refusal(Writer write, const scene::Scene& s) {
    try {
        write(s);
    } catch (const formats::FormatError& error) {
        return error.what();
    }
    return "written";
}

// A case starts from a scene the test builds afresh, which change then spoils in one respect. says
// is a part of the expected line, looked for anywhere in it.
struct Refusal {
    const char* name;
    Writer write;
    std::function<void(scene::Scene&)> change;
    const char* says;
};

TEST(Writers, RefuseWhatTheFormatCannotHoldWithOneLine) {
    // 15 steps a second, which is 4200 in the JSON unit and so whole in both formats. The rate
    // therefore cannot be the reason for a refusal in the cases that use it.
    const Fraction rate = scene::rate_from_crng(4096);
    // An empty Day is enough, as these two formats refuse a scene for having a day, whatever is in
    // it.
    const auto day = [](scene::Scene& s) { s.day = std::make_shared<scene::Day>(); };
    // The rate limits in numbers: 1/1000 of a step a second would be CRNG rate 0.27, which rounds
    // to nothing, and 300 steps a second would be 81920, past the 65535 that 16 bits hold. In the
    // last case entries 16 and 17 of the range 14-17 lie outside a 16-colour palette.
    const Refusal cases[] = {
        {"ILBM: a day", formats::write_ilbm, day, "follows the time of day"},
        {"ILBM: back and forth", formats::write_ilbm,
         [&](scene::Scene& s) { s.ranges = {range({1, 2, 3}, rate, scene::Motion::back_and_forth)}; },
         "ILBM ranges cycle in one direction"},
        {"ILBM: too slow", formats::write_ilbm,
         [](scene::Scene& s) { s.ranges = {range({1, 5, 3}, make_fraction(1, 1000))}; }, "slowest ILBM rate"},
        {"ILBM: too fast", formats::write_ilbm,
         [](scene::Scene& s) { s.ranges = {run(1, 3, make_fraction(300, 1))}; }, "fastest ILBM rate"},
        {"ILBM: a DRNG of 256 entries", formats::write_ilbm,
         [&](scene::Scene& s) {
             s.ranges = {range({}, rate)};
             // 7 is odd, so the 256 products are all different modulo 256: 249, 242, 235 and so on
             // down to 0. The list is no run of neighbours, so it needs a DRNG, and it is one
             // entry longer than that chunk can count.
             for (int i = 255; i >= 0; --i) s.ranges[0].entries.push_back(static_cast<uint8_t>(i * 7 % 256));
             // Raised from 16 so that the entries lie inside the palette and the count of entries
             // is what gets refused.
             s.colours = 256;
         },
         "at most 255"},
        {"ILBM: a pixel past the colours", formats::write_ilbm, [](scene::Scene& s) { s.colours = 3; },
         "a pixel uses colour 3"},
        {"ILBM: no pixels", formats::write_ilbm,
         [](scene::Scene& s) {
             s.width = 0;
             // Emptied along with the width, so that the number of pixels still agrees with width
             // x height.
             s.pixels.clear();
         },
         "each side must be 1 to 32767"},
        {"JSON: picked entries", formats::write_canvas_cycle,
         [&](scene::Scene& s) { s.ranges = {range({4, 2}, rate)}; }, "save it as ILBM"},
        {"JSON: the viewer's swing", formats::write_canvas_cycle,
         [&](scene::Scene& s) { s.ranges = {range({4, 5, 6}, rate, scene::Motion::swing)}; }, "swings"},
        {"JSON: a day", formats::write_canvas_cycle, day, "follows the time of day"},
        {"ILBM: a Maker file's steps", formats::write_ilbm,
         [&](scene::Scene& s) {
             s.ranges = {run(1, 4, rate)};
             // A run of 1-4 at this rate could be stored in either format; this flag alone brings
             // the refusal.
             s.ranges[0].started_steps_show = true;
         },
         "as soon as it starts"},
        {"JSON: a Maker file's steps", formats::write_canvas_cycle,
         [&](scene::Scene& s) {
             s.ranges = {run(1, 4, rate)};
             s.ranges[0].started_steps_show = true;
         },
         "as soon as it starts"},
        {"JSON: a range past the colours", formats::write_canvas_cycle,
         [&](scene::Scene& s) { s.ranges = {run(14, 17, rate)}; }, "lies past the 16-colour palette"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        scene::Scene s = picture(8, 2, 16);
        c.change(s);
        const std::string line = refusal(c.write, s);
        EXPECT_NE(line.find(c.says), std::string::npos) << line;
        // The line may be shown as it stands, so a break inside it counts as a failure even when
        // the words are right.
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    }
}

// ---- Days ----

scene::DayPalette day_palette(const std::string& name, int colours, int shade, std::vector<scene::Range> ranges) {
    // Makes palettes that can be told apart: green is the shade throughout, so two palettes of
    // different shade differ at each entry, while blue differs from entry to entry within one. Red
    // wraps past 255, as 15 x 9 + 200 = 335 becomes 79.
    scene::DayPalette palette;
    palette.name = name;
    palette.colours_given = colours;
    for (int i = 0; i < colours; ++i) {
        palette.colours[i] = {static_cast<uint8_t>(i * 9 + shade), static_cast<uint8_t>(shade), static_cast<uint8_t>(255 - i)};
    }
    palette.ranges = std::move(ranges);
    return palette;
}

// A worlds file's day: three palettes (one with more colours than the
// pixels use, one named with a quote and a non-ASCII letter), keys at
// midnight, in the day and at its last second.
scene::Scene worlds_scene() {
    // The base keeps its own colours and its own range, different from those of the day's
    // palettes, so that a writer mixing up the two is caught.
    scene::Scene s = picture(9, 4, 12);
    s.ranges = {run(1, 3, json_rate(4096))};
    auto day = std::make_shared<scene::Day>();
    day->timeline = true;
    day->palettes = {day_palette("night", 12, 10, {run(0, 5, json_rate(1024), true)}),
                     day_palette("dawn \"\xc3\xa9t\xc3\xa9\"", 16, 90, {run(2, 9, json_rate(9000))}),
                     day_palette("noon", 12, 200, {})};
    scene::DayMode timeline;
    timeline.name = "timeline";
    // A key is its start, its end and the index of its palette. Start and end are equal here
    // because a worlds file's keys are moments and cannot hold; 21600 is 06:00 and 43200 is noon.
    timeline.keys = {{0, 0, 0}, {21600, 21600, 1}, {43200, 43200, 2}, {86399, 86399, 0}};
    day->modes = {timeline};
    s.day = day;
    return s;
}

// The same colours and pixels at every moment looked at: times of day
// round the clock (each in the day's plan for a seed, and each mode held
// all day), with the cycles at their own times, blended and not.
::testing::AssertionResult day_plays_the_same(const scene::Scene& a, const scene::Scene& b) {
    if (!a.day || !b.day || a.pixels != b.pixels) return ::testing::AssertionFailure() << "no day, or other pixels";
    // Must come before the loop, which uses a's count of modes to number the modes of both days.
    if (a.day->modes.size() != b.day->modes.size()) return ::testing::AssertionFailure() << "other modes";
    // Some times fall on a key of the worlds scene, such as 21600, and some between, such as
    // 10800, halfway from midnight to 06:00. The last is five seconds into the next day, to take
    // the planner past midnight.
    const int64_t times_of_day[] = {0, 1, 3600, 10800, 21600, 30000, 43200, 60000, 80000, 86399, 86400 + 5};
    // -1 lets the planner choose the modes; from 0 up the numbered mode is held. Both planners get
    // the same seed, 7, so a difference comes from the days and not from the draw.
    for (int mode = -1; mode < static_cast<int>(a.day->modes.size()); ++mode) {
        scene::DayPlanner pa(a.day.get(), 7, mode), pb(b.day.get(), 7, mode);
        for (int64_t when : times_of_day) {
            const scene::DayState sa = scene::day_state_at(a, pa, make_fraction(when, 1));
            const scene::DayState sb = scene::day_state_at(b, pb, make_fraction(when, 1));
            std::vector<uint8_t> xa, xb;
            scene::day_pixels(a, sa, &xa);
            scene::day_pixels(b, sb, &xb);
            if (xa != xb) return ::testing::AssertionFailure() << "the pixels differ at " << when << " s";
            // The time of day fixes the state and t then runs the cycles within it, so a wrong
            // fade and a wrong cycle rate can each show up.
            for (const Fraction& t : {make_fraction(0, 1), make_fraction(5, 2), make_fraction(61, 3)}) {
                for (bool blend : {false, true}) {
                    scene::Palette ca{}, cb{};
                    scene::day_palette_at(sa, t, blend, &ca);
                    scene::day_palette_at(sb, t, blend, &cb);
                    if (ca != cb) {
                        return ::testing::AssertionFailure() << "the colours differ at " << when << " s, mode " << mode;
                    }
                }
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(WorldsWriter, ReadsBackAsTheSameDay) {
    const scene::Scene s = worlds_scene();
    const formats::Written written = formats::write_worlds(s);
    EXPECT_TRUE(written.notes.empty()) << written.notes.front();
    const scene::Scene back = read_back(written.bytes);
    // plays_the_same does not look at the day, so this covers the colours and range outside it.
    EXPECT_TRUE(plays_the_same(s, back));  // the base
    EXPECT_TRUE(day_plays_the_same(s, back));
    ASSERT_TRUE(back.day && back.day->timeline);
    ASSERT_EQ(back.day->palettes.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.day->palettes[i].name, s.day->palettes[i].name);
        EXPECT_EQ(back.day->palettes[i].colours_given, s.day->palettes[i].colours_given);
        EXPECT_EQ(back.day->palettes[i].ranges.size(), s.day->palettes[i].ranges.size());
    }
    ASSERT_EQ(back.day->modes.size(), 1u);
    ASSERT_EQ(back.day->modes[0].keys.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(back.day->modes[0].keys[k].start, s.day->modes[0].keys[k].start);
        EXPECT_EQ(back.day->modes[0].keys[k].palette, s.day->modes[0].keys[k].palette);
    }
    // Without a day, the base alone: the scene as it was.
    scene::Scene plain = s;
    // plain is a copy, so dropping its day leaves the one in s alone.
    plain.day = nullptr;
    const scene::Scene base = read_back(formats::write_worlds(plain).bytes);
    EXPECT_FALSE(base.day);
    EXPECT_TRUE(plays_the_same(plain, base));
}

TEST(WorldsWriter, RefusesWhatAWorldsFileCannotHoldWithOneLine) {
    const Refusal cases[] = {
        {"Maker modes", formats::write_worlds, [](scene::Scene& s) {
             // Each case copies the Day, alters the copy and puts it in the scene, so the Day that
             // was there is not changed under anything else that shares it.
             auto day = std::make_shared<scene::Day>(*s.day);
             day->timeline = false;
             s.day = day;
         }, "Living Worlds Maker modes"},
        {"two palettes of one name", formats::write_worlds, [](scene::Scene& s) {
             auto day = std::make_shared<scene::Day>(*s.day);
             day->palettes[2].name = "night";
             s.day = day;
         }, "two palettes are named \"night\""},
        {"a key that holds", formats::write_worlds, [](scene::Scene& s) {
             auto day = std::make_shared<scene::Day>(*s.day);
             // Key 1 starts at 06:00; an end of 25200 makes it hold for an hour, until 07:00.
             day->modes[0].keys[1].end = 25200;
             s.day = day;
         }, "holds until 07:00"},
        {"two keys at one time", formats::write_worlds, [](scene::Scene& s) {
             auto day = std::make_shared<scene::Day>(*s.day);
             // Start and end move together, so that the key still holds for no time and its clash
             // with key 1 at 21600 is what remains to refuse.
             day->modes[0].keys[2].start = day->modes[0].keys[2].end = 21600;
             s.day = day;
         }, "two keys stand at 06:00"},
        {"a palette short of the pixels", formats::write_worlds, [](scene::Scene& s) {
             auto day = std::make_shared<scene::Day>(*s.day);
             // Eleven colours are entries 0 to 10, and the 12-colour picture uses 11 as well.
             day->palettes[2].colours_given = 11;
             s.day = day;
         }, "the pixels use colour 11"},
        {"a name with a control character", formats::write_worlds, [](scene::Scene& s) {
             auto day = std::make_shared<scene::Day>(*s.day);
             // The name itself holds a line break, so the check below for a single line also shows
             // that the message does not repeat it raw.
             day->palettes[0].name = "night\n";
             s.day = day;
         }, "control character"},
        {"a Maker file's fades", formats::write_worlds, [](scene::Scene& s) {
             auto day = std::make_shared<scene::Day>(*s.day);
             day->fade_rounding = scene::FadeRounding::nearest_even;
             s.day = day;
         }, "round to the nearest"},
        {"the day in an ILBM", formats::write_ilbm, [](scene::Scene&) {}, "save it as a worlds file"},
        {"the day in Canvas Cycle JSON", formats::write_canvas_cycle, [](scene::Scene&) {}, "save it as a worlds file"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        scene::Scene s = worlds_scene();
        c.change(s);
        const std::string line = refusal(c.write, s);
        EXPECT_NE(line.find(c.says), std::string::npos) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    }
}

// A Living Worlds Maker file's day: three palettes whose cycles show a
// started step, two modes with holds, an overlay (0 clear) that two events
// move across the picture.
scene::Scene maker_scene() {
    scene::Scene s = picture(9, 4, 12);
    auto day = std::make_shared<scene::Day>();
    day->name = "Harbour \"day\"";
    day->fade_rounding = scene::FadeRounding::nearest_even;
    // 10 steps a second, written over 280 like the two rates after it, so that all three are whole
    // numbers in that unit and come back exactly.
    scene::Range fast = run(0, 5, make_fraction(2800, 280));
    scene::Range slow = run(2, 9, make_fraction(77, 280), true);
    scene::Range swing = range({6, 7, 8}, make_fraction(1000, 280), scene::Motion::back_and_forth);
    // This has to come before the palettes are filled, because they take copies of the ranges.
    for (scene::Range* r : {&fast, &slow, &swing}) r->started_steps_show = true;
    day->palettes = {day_palette("night", 12, 10, {fast}), day_palette("day", 16, 90, {slow, swing}),
                     day_palette("dusk", 12, 200, {})};
    // These keys hold: night until 05:00, day from 07:00 to 17:00, and so on, with the gaps left
    // for the change between palettes. The last ends at 86400, the end of the day, which is still
    // allowed.
    scene::DayMode clear{"clear", {{0, 18000, 0}, {25200, 61200, 1}, {66600, 70000, 2}, {77400, 86400, 0}}};
    // The first key starts and ends at 3600, so that a key without a hold is covered beside one
    // with a hold.
    scene::DayMode rain{"rain", {{3600, 3600, 2}, {40000, 50000, 1}}};
    day->modes = {clear, rain};
    // 3 x 2 pixels, row by row, with opposite corners clear. Colour 11 is the highest that the
    // 12-colour palettes can show.
    day->overlays = {{"boat", 3, 2, {0, 4, 4, 5, 11, 0}}};
    // After the overlay's index and the duration in seconds come the two positions. The overlay is
    // 3 wide and the picture 9, so x = -3 and x = 9 put it just outside either edge: the first
    // event crosses from left to right in 5400 s, the second back in 600.
    day->events = {{"boat", 0, 5400, -3, 1, 9, 2}, {"back", 0, 600, 9, 0, -3, 3}};
    // Outside the day the scene shows the first palette with its colours, count and ranges, in
    // place of those picture() made.
    s.palette = day->palettes[0].colours;
    s.colours = day->palettes[0].colours_given;
    s.ranges = day->palettes[0].ranges;
    s.day = day;
    return s;
}

TEST(MakerWriter, ReadsBackAsTheSameDay) {
    const scene::Scene s = maker_scene();
    const formats::Written written = formats::write_maker(s);
    EXPECT_TRUE(written.notes.empty()) << written.notes.front();
    const scene::Scene back = read_back(written.bytes);
    EXPECT_TRUE(day_plays_the_same(s, back));
    ASSERT_TRUE(back.day && !back.day->timeline);
    EXPECT_EQ(back.day->name, s.day->name);
    ASSERT_EQ(back.day->palettes.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.day->palettes[i].name, s.day->palettes[i].name);
        ASSERT_EQ(back.day->palettes[i].ranges.size(), s.day->palettes[i].ranges.size());
        for (size_t r = 0; r < s.day->palettes[i].ranges.size(); ++r) {
            EXPECT_TRUE(back.day->palettes[i].ranges[r].rate == s.day->palettes[i].ranges[r].rate);
        }
    }
    ASSERT_EQ(back.day->modes.size(), 2u);
    for (size_t m = 0; m < 2; ++m) {
        EXPECT_EQ(back.day->modes[m].name, s.day->modes[m].name);
        ASSERT_EQ(back.day->modes[m].keys.size(), s.day->modes[m].keys.size());
        for (size_t k = 0; k < s.day->modes[m].keys.size(); ++k) {
            EXPECT_EQ(back.day->modes[m].keys[k].start, s.day->modes[m].keys[k].start);
            EXPECT_EQ(back.day->modes[m].keys[k].end, s.day->modes[m].keys[k].end);
            EXPECT_EQ(back.day->modes[m].keys[k].palette, s.day->modes[m].keys[k].palette);
        }
    }
    ASSERT_EQ(back.day->events.size(), 2u);
    EXPECT_EQ(back.day->events[1].duration, 600);
    EXPECT_EQ(back.day->events[1].end_y, 3);
    EXPECT_EQ(back.day->overlays[0].pixels, s.day->overlays[0].pixels);
}

TEST(MakerWriter, SavesAPictureAsItsPaletteAllDayUnderTheMakersSteps) {
    scene::Scene s = picture(8, 3, 16);
    // 10 and 1 steps a second are 2800 and 280 in the JSON unit, whole numbers, so no note about a
    // rate joins the one expected below.
    s.ranges = {run(1, 4, make_fraction(10, 1)), range({5, 6, 7}, make_fraction(1, 1), scene::Motion::sine_half)};
    const formats::Written written = formats::write_maker(s);
    // The cycle now shows a step as soon as it starts; the sine swing moves
    // as it did.
    ASSERT_EQ(written.notes.size(), 1u);
    EXPECT_NE(written.notes[0].find("1 range will show each step as soon as it starts"), std::string::npos)
        << written.notes[0];
    const scene::Scene back = read_back(written.bytes);
    ASSERT_TRUE(back.day);
    ASSERT_EQ(back.day->modes.size(), 1u);
    // One key in one mode is enough for a palette that lasts all day.
    EXPECT_EQ(back.day->modes[0].keys.size(), 1u);
    EXPECT_EQ(back.pixels, s.pixels);
    ASSERT_EQ(back.ranges.size(), 2u);
    EXPECT_TRUE(back.ranges[0].started_steps_show);
    EXPECT_TRUE(back.ranges[1].rate == s.ranges[1].rate);
}

TEST(MakerWriter, RefusesWhatAMakerFileCannotHoldWithOneLine) {
    const Refusal cases[] = {
        {"a worlds file's timeline", formats::write_maker, [](scene::Scene& s) { s = worlds_scene(); },
         "save it as a worlds file"},
        {"an event of no overlay", formats::write_maker, [](scene::Scene& s) {
             auto day = std::make_shared<scene::Day>(*s.day);
             // The scene has a single overlay, number 0, so 1 is the first index out of range.
             day->events[0].overlay = 1;
             s.day = day;
         }, "names no overlay"},
        {"a key past the day", formats::write_maker, [](scene::Scene& s) {
             auto day = std::make_shared<scene::Day>(*s.day);
             // One second past 86400, the latest end that a key may have.
             day->modes[1].keys[1].end = 86401;
             s.day = day;
         }, "does not lie in the day"},
        {"a palette short of the overlay", formats::write_maker, [](scene::Scene& s) {
             auto day = std::make_shared<scene::Day>(*s.day);
             // The picture itself stays within 0 to 11. An overlay pixel of 13 fits the 16-colour
             // day palette but not the two with 12 colours, so overlays have to be checked against
             // each palette.
             day->overlays[0].pixels[4] = 13;
             s.day = day;
         }, "the pixels use colour 13"},
        {"the day in a worlds file", formats::write_worlds, [](scene::Scene&) {}, "save it as a Maker file"},
        {"the day in an ILBM", formats::write_ilbm, [](scene::Scene&) {}, "save it as a Maker file"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        scene::Scene s = maker_scene();
        c.change(s);
        const std::string line = refusal(c.write, s);
        EXPECT_NE(line.find(c.says), std::string::npos) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    }
}

// ---- The viewer's picture ----

scene::Scene viewer_scene(int cycle_start, bool swing) {
    scene::Scene s = picture(320, 400, 256);
    for (int i = 0; i < 256; ++i) {
        // Brings each component to a level the viewer can show. Without this the writer would
        // round colours, add a note and fail the round trip, which expects none.
        s.palette[i] = {opening::viewer_component(s.palette[i].r), opening::viewer_component(s.palette[i].g),
                        opening::viewer_component(s.palette[i].b)};
    }
    RunOptions options;
    set_default_options(&options);
    // The rate has to be the one the default options give; another one brings a note, as the test
    // with 8 steps a second shows. The range must also end at 255 and run in reverse, or the
    // writer refuses it.
    scene::Range r = run(cycle_start, 255, opening::viewer_rate(options.frame_ms), true);
    if (swing) {
        r.motion = scene::Motion::swing;
        // The number of steps from one end to the other: a range from 200 to 255 has 56 entries
        // and so 55 steps.
        r.swing_half = 255 - cycle_start;
    }
    s.ranges = {r};
    return s;
}

TEST(ViewerPictureWriter, ReadsBackAsTheSameSceneEitherMotion) {
    for (bool swing : {false, true}) {
        const scene::Scene s = viewer_scene(200, swing);
        const formats::Written written = opening::write_viewer_picture(s);
        EXPECT_TRUE(written.notes.empty()) << written.notes.front();
        // Byte 50 holds the entry the cycle starts at and byte 51 is 1 for the swing, 0 for the
        // plain cycle. They are checked in the file itself, as a writer and reader that agreed on
        // other places would still pass the round trip.
        EXPECT_EQ(written.bytes[50], 200);
        EXPECT_EQ(written.bytes[51], swing ? 1 : 0);
        const scene::Scene back = read_back(written.bytes);
        EXPECT_TRUE(plays_the_same(s, back)) << swing;
        ASSERT_EQ(back.ranges.size(), 1u);
        EXPECT_EQ(back.ranges[0].motion, s.ranges[0].motion);
    }
}

TEST(ViewerPictureWriter, SaysWhatItCannotKeep) {
    scene::Scene s = viewer_scene(128, false);
    s.palette[7] = {1, 2, 3};  // between the viewer's 6-bit levels
    // 8 steps a second is 1000 / 8 = 125 ms a step, the number that the first note tells the user
    // to set.
    s.ranges[0].rate = make_fraction(8, 1);
    const formats::Written written = opening::write_viewer_picture(s);
    ASSERT_EQ(written.notes.size(), 2u);
    EXPECT_NE(written.notes[0].find("put 125 there"), std::string::npos) << written.notes[0];
    EXPECT_NE(written.notes[1].find("1 of the 256 colours"), std::string::npos) << written.notes[1];
    // The levels are about 255 / 63 = 4.05 apart, so 1 and 2 go to 0 and 3 goes to 4.
    EXPECT_EQ(read_back(written.bytes).palette[7], (scene::Rgb{0, 0, 4}));
}

TEST(ViewerPictureWriter, RefusesWhatDoesNotFitWithOneLine) {
    // The writer is left null in these cases because the loop calls write_viewer_picture directly
    // and does not use that member. A range has to end at entry 255 and cannot start at 0, so
    // 100-254 and 0-255 get the same answer.
    const Refusal cases[] = {
        {"another size", nullptr, [](scene::Scene& s) { s = picture(320, 200, 256); }, "320 x 400"},
        {"two ranges", nullptr,
         [](scene::Scene& s) { s.ranges.push_back(run(3, 9, make_fraction(1, 1))); }, "cycles one range"},
        {"short of 255", nullptr, [](scene::Scene& s) { s.ranges = {run(100, 254, make_fraction(1, 1), true)}; },
         "up to entry 255"},
        {"from entry 0", nullptr, [](scene::Scene& s) { s.ranges = {run(0, 255, make_fraction(1, 1), true)}; },
         "up to entry 255"},
        {"moving up", nullptr, [](scene::Scene& s) { s.ranges[0].reverse = false; }, "moves them down"},
        {"a day", nullptr, [](scene::Scene& s) { s.day = std::make_shared<scene::Day>(); }, "time of day"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        scene::Scene s = viewer_scene(128, false);
        c.change(s);
        const std::string line = refusal(opening::write_viewer_picture, s);
        EXPECT_NE(line.find(c.says), std::string::npos) << line;
    }
}

}  // namespace
