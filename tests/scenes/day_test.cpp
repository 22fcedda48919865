// SPDX-License-Identifier: MIT
// Scenes that follow the time of day: worlds files (a timeline of
// palettes) and Living Worlds Maker files (modes, overlays, events), read
// in their three spellings and shown at chosen times of day, against a
// model written here from the rules as a reader of them would state them:
// the neighbouring times, the fraction of the fade in whole numbers, each
// channel rounded down, the palette in charge cycling the mixed colours; an
// event's corner on the straight line, rounded; and the day's plan checked
// against what it promises for a seed. Bad input is refused with one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>

#include "formats/source_image.h"
#include "opening/opening.h"
#include "scene/clock.h"
#include "scene/day.h"
#include "tests/support/fixture.h"

// GCC 12 wrongly flags string operators that put a literal first
// (-Wrestrict) once they are inlined; this file builds its texts that way.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

namespace {

using Bytes = std::vector<uint8_t>;
using scene::Fraction;
using scene::make_fraction;
using scene::Palette;
using scene::Rgb;

// Hands the bytes of the string to the reader with default options, so a test can state a whole
// file inline. It catches nothing: a refusal leaves as an exception, which IsRefusedWithOneLine
// relies on.
scene::Scene read_text(const std::string& text) {
    return opening::read_scene(reinterpret_cast<const uint8_t*>(text.data()), text.size(), {});
}

// Reads one seed from SEED_DIR, a string literal the build has to define. The bytes stay in a
// local until the reader returns, since it gets just a pointer and a length.
scene::Scene read_seed(const std::string& name) {
    const Bytes bytes = fixture::read_file(std::string(SEED_DIR) + "/" + name);
    return opening::read_scene(bytes.data(), bytes.size(), {});
}

// ---- The model ----

// Times as whole fractions num / den, den > 0.
struct Q {
    // Numerator and denominator are kept unreduced and in 128 bits, because the model multiplies
    // them by day lengths, colour steps and other denominators before dividing. Comparisons are
    // cross-multiplied instead of divided, so no precision is lost.
    __int128 num;
    __int128 den;
};
// Neither reduces the fraction nor checks it: a caller must pass a denominator above zero, as the
// comparisons and floor_div below count on it.
Q q(int64_t num, int64_t den = 1) { return {num, den}; }

// C++ division cuts towards zero, so a quotient with a remainder and unlike signs is lowered by
// one: -7 / 2 gives -3 with rest -1 and becomes -4. Times before the first midnight, falling
// colours and the ceiling in cycled need this. The divisor must not be zero.
__int128 floor_div(__int128 n, __int128 d) {
    __int128 r = n / d;
    if (n % d != 0 && (n < 0) != (d < 0)) --r;
    return r;
}

// The two kinds of file, whose rules differ: both count rates of 280 as
// one step a second, but a worlds file shows a step once whole and rounds
// a fade down, a Maker file shows it once started and rounds to the
// nearest.
enum class Kind { worlds, maker };

// A palette as the test gives it: four colours and at most one forward
// cycle low..high at `rate` (rate / 280 steps a second).
struct ModelPalette {
    // The name serves both as the key in a worlds file and as the label in a Maker file, so it
    // must differ from palette to palette.
    std::string name;
    std::vector<Rgb> colours;
    // Left at zero these mean no cycle at all: cycled returns the colours as they are and
    // cycles_json writes an empty list.
    int low = 0, high = 0, rate = 0;
};

// Each channel of a mixed towards b by f = p / r, a + (b - a) p / r: in a
// worlds file rounded down; in a Maker file to the nearest, halves to even.
std::vector<Rgb> mixed(const std::vector<Rgb>& a, const std::vector<Rgb>& b, Q f, Kind kind) {
    // Both palettes must have the same number of colours, as b is indexed by a's size, and f must
    // lie in 0..1 so that the result fits a byte. Example for a worlds file: red from 10 to 250 at
    // f = 8400 / 21600 is 103.33, shown as 103.
    std::vector<Rgb> out(a.size());
    auto one = [&](int x, int y) {
        // The value stays multiplied by f.den, so the rounding below works on an exact whole
        // number and no floating point can tip a half to one side.
        const __int128 num = x * f.den + (y - x) * f.num;
        if (kind == Kind::worlds) return static_cast<uint8_t>(floor_div(num, f.den));
        // Twice the value, and its nearest whole number: an odd multiple of a
        // half goes to the even side.
        const __int128 below = floor_div(2 * num, 2 * f.den);
        const __int128 above = below + 1;
        const __int128 twice_rest = 2 * num - 2 * f.den * below;  // 0 <= twice_rest < 2 den
        // The rest is compared with den because it is twice the part above `below`. For 142.5 the
        // rest equals den and below is 142, even, so 142 stays; for 127.5 below is 127, odd, so
        // the result is 128.
        if (twice_rest < f.den) return static_cast<uint8_t>(below);
        if (twice_rest > f.den) return static_cast<uint8_t>(above);
        return static_cast<uint8_t>(below % 2 == 0 ? below : above);
    };
    for (size_t i = 0; i < a.size(); ++i) out[i] = {one(a[i].r, b[i].r), one(a[i].g, b[i].g), one(a[i].b, b[i].b)};
    return out;
}

// The colours after the cycle of the palette in charge has taken its steps
// by cycle time t: a forward step moves entry j's colour to j + 1.
std::vector<Rgb> cycled(const std::vector<Rgb>& colours, const ModelPalette& in_charge, Q t, Kind kind) {
    // Takes colours that are already mixed and turns just the entries low..high of the palette in
    // charge. Entries outside that range keep their colour, and high must lie inside the palette.
    std::vector<Rgb> out = colours;
    // A palette without a rate, or a range of a single entry, has nothing to turn. Noon leaves
    // here, with rate, low and high all zero.
    if (in_charge.rate <= 0 || in_charge.low >= in_charge.high) return out;
    const int n = in_charge.high - in_charge.low + 1;
    // A worlds file's range has taken floor(t r) steps, a Maker file's
    // ceil(t r): a started step already shows.
    const Q rate = q(in_charge.rate, 280);
    // The ceiling is taken as the negated floor of the negated value. At rate 4096, 7/3 s make
    // 34.13 steps, so a worlds file has taken 34 and a Maker file 35. At time zero both give 0 and
    // the colours stand unturned.
    const __int128 steps = kind == Kind::maker ? -floor_div(-t.num * rate.num, t.den * rate.den)
                                               : floor_div(t.num * rate.num, t.den * rate.den);
    for (int j = 0; j < n; ++j) {
        // Reads from `colours` and not from `out`, as entries already written would otherwise be
        // turned twice. C++ leaves a negative remainder for negative j - steps, hence the added n.
        // With n = 3 and 34 steps, j = 0 gives -1, then 2, so the lowest entry shows the highest
        // one's colour.
        out[in_charge.low + j] = colours[in_charge.low + static_cast<int>(((j - steps) % n + n) % n)];
    }
    return out;
}

// One entry of a timeline or a mode, in seconds of the day. The timeline model ignores `end`; the
// mode model holds the palette up to it.
struct ModelKey {
    int64_t start, end;
    // An index into palettes(), not the id written in a Maker file, which is 100 higher.
    int palette;
};

// The colours of a timeline at T (0 <= T < 86400), and the palette in
// charge: k1 <= T < k2 round the clock.
std::vector<Rgb> timeline_model(const std::vector<ModelPalette>& palettes, std::vector<ModelKey> keys, Q T,
                                int* in_charge) {
    // The keys come by value so that this sort leaves the caller's list alone. There must be at
    // least one key, as back() is read next.
    std::sort(keys.begin(), keys.end(), [](const ModelKey& a, const ModelKey& b) { return a.start < b.start; });
    const __int128 day = 86400;
    // The latest time at or before T, looking back into the day before.
    int k1 = static_cast<int>(keys.size()) - 1;
    // Starting from the last key of the day before covers a T that precedes the first key. At 3600
    // with keys at 21600, 43200 and 72000, the key in charge is the last one, at 72000 - 86400 =
    // -14400.
    __int128 k1_at = keys.back().start - day;
    for (size_t i = 0; i < keys.size(); ++i) {
        // There is no early exit: the keys are sorted, so the last one that passes is the latest
        // at or before T. Multiplying by T.den keeps the test exact for fractions of a second.
        if (keys[i].start * T.den <= T.num) {
            k1 = static_cast<int>(i);
            k1_at = keys[i].start;
        }
    }
    const int k2 = (k1 + 1) % static_cast<int>(keys.size());
    // The next key may belong to the following day and is then moved on by 86400. From 72000 the
    // next key at 21600 becomes 108000, so T = 80000 is 8000 / 36000 of the way. With a single key
    // this also keeps the length of the fade above zero.
    __int128 k2_at = keys[static_cast<size_t>(k2)].start;
    while (k2_at <= k1_at) k2_at += day;
    *in_charge = keys[static_cast<size_t>(k1)].palette;
    // A lone key follows itself, so the fade would run from a palette to the same palette. Its own
    // colours are the answer at any time.
    if (keys.size() == 1) return palettes[static_cast<size_t>(*in_charge)].colours;
    // T.den stands in both parts, so a T between whole seconds needs no division. At 3600 this is
    // (3600 + 14400) / 36000, exactly one half.
    const Q f{T.num - k1_at * T.den, (k2_at - k1_at) * T.den};
    return mixed(palettes[static_cast<size_t>(keys[static_cast<size_t>(k1)].palette)].colours,
                 palettes[static_cast<size_t>(keys[static_cast<size_t>(k2)].palette)].colours, f, Kind::worlds);
}

// The colours of a mode at T: each key holds from its start to its end,
// then fades to the next by the next one's start; the first holds before
// it, the last after it.
std::vector<Rgb> mode_model(const std::vector<ModelPalette>& palettes, std::vector<ModelKey> keys, Q T,
                            int* in_charge) {
    // The sort is stable so that keys with equal starts keep the order given; the loop below then
    // settles on the later of them. Unlike the timeline, a mode does not wrap round midnight.
    std::stable_sort(keys.begin(), keys.end(), [](const ModelKey& a, const ModelKey& b) { return a.start < b.start; });
    // Stays at 0 when T lies before the first start, which the early return below turns into the
    // first palette held from midnight.
    size_t i = 0;
    for (size_t k = 0; k < keys.size(); ++k) {
        if (keys[k].start * T.den <= T.num) i = k;
    }
    *in_charge = keys[i].palette;
    const std::vector<Rgb>& own = palettes[static_cast<size_t>(keys[i].palette)].colours;
    // Before the first start and from the last start onwards there is no neighbour to fade with.
    // The check on the last key must come before keys[i + 1] is read.
    if (i + 1 == keys.size() || T.num < keys[0].start * T.den) return own;
    // The next start wins over a longer hold. A hold of 0 to 49800 followed by a key at 48000 ends
    // at 48000, and no fade is left: T below 48000 returns here, and from 48000 on the next key is
    // chosen. So the fraction below has no zero length.
    const int64_t hold_end = std::min(keys[i].end, keys[i + 1].start);
    if (T.num < hold_end * T.den) return own;
    // The fade is measured from the end of the hold, not from the key's start. With a hold ending
    // at 25200 and the next start at 43200, T = 30000 gives 4800 / 18000.
    const Q f{T.num - hold_end * T.den, (keys[i + 1].start - hold_end) * T.den};
    return mixed(own, palettes[static_cast<size_t>(keys[i + 1].palette)].colours, f, Kind::maker);
}

// Colours are compared as text so that a failed expectation prints all the channels in readable
// form. Each colour ends in a space, the last one too, which the expected strings of the seeds
// have to match.
std::string text(const std::vector<Rgb>& colours) {
    std::string out;
    for (const Rgb& c : colours) out += std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + " ";
    return out;
}

// The first n entries of a palette as the module gives it.
std::vector<Rgb> first(const Palette& p, size_t n) { return std::vector<Rgb>(p.begin(), p.begin() + static_cast<long>(n)); }

// ---- Files written by the tests ----

std::string colours_json(const std::vector<Rgb>& colours) {
    // The opening bracket makes the length 1, so a length above 1 means that a colour is already
    // written and a comma is due.
    std::string out = "[";
    for (const Rgb& c : colours) {
        // The bracket is wrapped in std::string because the choice before it is a plain character
        // pointer, and two pointers cannot be joined with +.
        out += (out.size() > 1 ? "," : "") + std::string("[") + std::to_string(c.r) + "," + std::to_string(c.g) +
               "," + std::to_string(c.b) + "]";
    }
    return out + "]";
}

// Rate zero is the model's sign for no cycle and gives an empty list. Otherwise one forward cycle
// is written, the one direction that cycled knows, so model and file agree.
std::string cycles_json(const ModelPalette& p) {
    if (p.rate == 0) return "[]";
    return "[{\"low\":" + std::to_string(p.low) + ",\"high\":" + std::to_string(p.high) +
           ",\"rate\":" + std::to_string(p.rate) + ",\"reverse\":0}]";
}

// Four-colour palettes far apart, so that every channel moves in a fade,
// some up and some down.
const std::vector<ModelPalette>& palettes() {
    // Built on the first call, so the list is ready whenever a helper asks for it, whatever the
    // order of initialisation. The positions matter: model keys use 0, 1 and 2 for dawn, noon and
    // dusk, and Maker ids are 100 plus these. Changing a colour or a cycle changes model and files
    // together.
    static const std::vector<ModelPalette> all = {
        {"dawn", {{10, 0, 250}, {200, 90, 30}, {255, 160, 60}, {90, 40, 120}}, 1, 3, 4096},
        {"noon", {{250, 255, 0}, {20, 140, 255}, {60, 200, 255}, {240, 250, 255}}, 0, 0, 0},
        {"dusk", {{0, 3, 7}, {160, 40, 90}, {250, 110, 20}, {30, 10, 60}}, 2, 3, 8192},
    };
    return all;
}

// A worlds file over a 4 x 1 picture using colours 0..3.
std::string worlds_file(const std::string& timeline) {
    // The base colours (1,1,1) to (4,4,4) occur in none of the three palettes, so a picture shown
    // with the base palette by mistake would be noticed. The timeline is put in as it stands,
    // which lets tests pass an object, a list of pairs or a faulty text.
    std::string text = R"({"base": {"width": 4, "height": 1, "colors": [[1,1,1],[2,2,2],[3,3,3],[4,4,4]],
      "cycles": [], "pixels": [0, 1, 2, 3]}, "palettes": {)";
    for (size_t i = 0; i < palettes().size(); ++i) {
        const ModelPalette& p = palettes()[i];
        text += (i ? "," : "") + std::string("\"") + p.name + "\": {\"colors\": " + colours_json(p.colours) +
                ", \"cycles\": " + cycles_json(p) + "}";
    }
    return text + "}, \"timeline\": " + timeline + "}";
}

// A Living Worlds Maker file over the same picture and palettes (ids 100,
// 101, 102), with the modes and events given.
std::string maker_file(const std::string& modes, const std::string& extra = "") {
    // `extra` goes in right after the modes, inside the data object, so when given it must begin
    // with its own comma. Both arguments are inserted unchecked, which the cases of bad input make
    // use of.
    std::string text = R"({"format": {"version": 2, "type": "x"}, "data": {"name": "t", "width": 4, "height": 1,
      "pixels": [0, 1, 2, 3], "paletteInfos": [)";
    for (size_t i = 0; i < palettes().size(); ++i) {
        const ModelPalette& p = palettes()[i];
        // Ids start at 100 and so differ from the positions 0 to 2; a reader that took an id for
        // an index would fail the tests.
        text += (i ? "," : "") + std::string("{\"id\": ") + std::to_string(100 + i) + ", \"name\": \"" + p.name +
                "\", \"colors\": " + colours_json(p.colours) + ", \"cycles\": " + cycles_json(p) + "}";
    }
    return text + "], \"modes\": " + modes + extra + "}}";
}

// The same with overlays and events, and no mode.
std::string overlay_file(const std::string& overlays, const std::string& events) {
    // Supplies the leading comma that `extra` needs. Both arguments are whole JSON lists, brackets
    // included.
    return maker_file("[]", ", \"overlays\": " + overlays + ", \"events\": " + events);
}

// The start and the end are written unchecked, and a palette id of -1 stands for a key without a
// palette. The key's own id is 1 in all of them, so no test may rely on it.
std::string key_json(int palette_id, int64_t start, int64_t end) {
    return "{\"id\": 1, \"paletteId\": " + std::to_string(palette_id) + ", \"startSeconds\": " +
           std::to_string(start) + ", \"endSeconds\": " + std::to_string(end) + "}";
}

// ---- The timeline ----

TEST(DayTimeline, ColoursAtChosenTimesMatchTheModel) {
    // dawn 06:00, noon 12:00, dusk 20:00; dusk fades to dawn over midnight.
    const std::vector<ModelKey> keys = {{43200, 43200, 1}, {21600, 21600, 0}, {72000, 72000, 2}};
    // The times are out of order in the file and in the model's keys alike, so the reader has to
    // sort them before it can find neighbours.
    const scene::Scene s = read_text(worlds_file(R"({"43200": "noon", "21600": "dawn", "72000": "dusk"})"));
    ASSERT_TRUE(s.day);
    // The planner is given a raw pointer to the scene's day, so the scene has to stay alive for as
    // long as the planner is used.
    scene::DayPlanner planner(s.day.get(), 0);
    struct Case {
        const char* what;
        Q when;  // seconds since the first day's midnight
        Q t;     // cycle time
    };
    // Times lie on keys, between them, on both sides of midnight and outside the first day.
    // 432000000 - 1 over 10000 is 43199.9999, a ten-thousandth of a second before noon, and
    // 1000000001 over 20000 is 50000.00005. The cycle times vary separately from the day time,
    // since the two are independent inputs.
    const Case cases[] = {
        {"on a time: noon itself", q(43200), q(0)},
        {"on a time, cycling", q(21600), q(7, 3)},
        {"mid-fade", q(30000), q(0)},
        {"mid-fade between whole seconds", q(1000000001, 20000), q(1, 2)},
        {"just before the next time", q(432000000 - 1, 10000), q(0)},
        {"after the last, towards midnight", q(80000), q(5, 4)},
        {"across midnight", q(86399), q(0)},
        {"just after midnight", q(0), q(0)},
        {"before the first time", q(3600), q(3)},
        {"the next day", q(86400 + 30000), q(0)},
        {"the day before", q(-3600), q(0)},
    };
    for (const Case& c : cases) {
        const __int128 day = 86400;
        // Brings the moment into 0..86400 with the denominator kept. The floor matters for moments
        // before the first midnight: -3600 lies in day -1 and becomes 82800, where plain division
        // would leave it negative.
        const Q tod{c.when.num - floor_div(c.when.num, day * c.when.den) * day * c.when.den, c.when.den};
        int in_charge = 0;
        const std::vector<Rgb> colours = timeline_model(palettes(), keys, tod, &in_charge);
        // The mixing comes first and the cycle turns the mixed colours afterwards. Turning the
        // palettes before the mix would round and pair other colours.
        const std::vector<Rgb> want = cycled(colours, palettes()[static_cast<size_t>(in_charge)], c.t, Kind::worlds);
        Palette got;
        // The first fraction is the cycle time and the second the day time; swapping them would
        // still compile. The model's 128-bit parts are narrowed here, which the small numbers of
        // these cases allow.
        scene::day_palette_at(s, planner, make_fraction(static_cast<int64_t>(c.t.num), static_cast<int64_t>(c.t.den)),
                              make_fraction(static_cast<int64_t>(c.when.num), static_cast<int64_t>(c.when.den)), false,
                              &got);
        EXPECT_EQ(text(first(got, 4)), text(want)) << c.what;
    }
    // On a time the palette is that one's own, exactly.
    Palette noon;
    // Compared with the palette itself and not with the model, so an error that model and module
    // had in common would still show here.
    scene::day_palette_at(s, planner, make_fraction(0, 1), make_fraction(43200, 1), false, &noon);
    EXPECT_EQ(text(first(noon, 4)), text(palettes()[1].colours));
}

TEST(DayTimeline, OneTimeHoldsAllDayAndNoTimelineIsTheBaseScene) {
    const scene::Scene one = read_text(worlds_file(R"([[50000, "dusk"]])"));
    ASSERT_TRUE(one.day);
    scene::DayPlanner planner(one.day.get(), 0);
    // The times before 50000 belong to the same palette, carried over from the day before. Cycle
    // time zero leaves dusk's range unturned, so the palette's own colours can be expected.
    for (int64_t when : {0, 49999, 50000, 86399}) {
        Palette got;
        scene::day_palette_at(one, planner, make_fraction(0, 1), make_fraction(when, 1), false, &got);
        EXPECT_EQ(text(first(got, 4)), text(palettes()[2].colours)) << when;
    }
    EXPECT_EQ(scene::next_day_change_ns(one, planner, 0), INT64_MAX) << "a day that never changes";
    // An empty object and an empty list both count as no timeline. The scene then carries no day,
    // and its palette is that of the base picture.
    for (const char* timeline : {"{}", "[]"}) {
        const scene::Scene base = read_text(worlds_file(timeline));
        EXPECT_FALSE(base.day) << timeline;
        EXPECT_EQ(base.palette[3], (Rgb{4, 4, 4}));
    }
}

TEST(DayFiles, BothKindsReadAlikeInTheThreeSpellings) {
    // The seeds: each kind as strict JSON, as an object literal (the
    // timeline as pairs) and inside a call.
    auto summary = [](const scene::Scene& s) {
        // Writes all that the reader is expected to get from a file into one line, so that three
        // spellings can be held against a single string. The lambda follows s.day without a check;
        // callers must assert it first.
        std::string out = std::to_string(s.width) + "x" + std::to_string(s.height) + " ";
        for (uint8_t p : s.pixels) out += std::to_string(p);
        const scene::Day& day = *s.day;
        for (const scene::DayPalette& p : day.palettes) {
            // A Palette has room for more entries than the file gives, so colours_given cuts the
            // list to those that were read.
            out += " " + p.name + ":" + text(first(p.colours, static_cast<size_t>(p.colours_given)));
            for (const scene::Range& r : p.ranges) {
                // A range is shown by its first and last entry, its rate as an exact fraction and
                // its motion as a number. Renumbering the motions would therefore change the
                // expected strings. A range must have at least one entry.
                out += "[" + std::to_string(r.entries.front()) + "-" + std::to_string(r.entries.back()) + "@" +
                       std::to_string(r.rate.num) + "/" + std::to_string(r.rate.den) + " " +
                       std::to_string(static_cast<int>(r.motion)) + (r.reverse ? "r" : "") + "]";
            }
        }
        for (const scene::DayMode& m : day.modes) {
            out += " mode " + m.name;
            for (const scene::DayKey& k : m.keys) {
                // The key's palette is printed as a position in day.palettes: the reader has
                // already replaced the ids or names of the file.
                out += " " + std::to_string(k.start) + "-" + std::to_string(k.end) + ":" + std::to_string(k.palette);
            }
        }
        for (const scene::Overlay& o : day.overlays) {
            out += " overlay " + o.name + " " + std::to_string(o.width) + "x" + std::to_string(o.height);
        }
        for (const scene::DayEvent& e : day.events) {
            // The overlay too appears as a position in the day's list, not as the id the file
            // uses.
            out += " event " + e.name + " " + std::to_string(e.overlay) + " " + std::to_string(e.duration) + " (" +
                   std::to_string(e.start_x) + "," + std::to_string(e.start_y) + ")-(" + std::to_string(e.end_x) +
                   "," + std::to_string(e.end_y) + ")";
        }
        return out;
    };
    // Hides the outer enum Kind inside this test; here a kind is three spellings of one world and
    // the summary they share.
    struct Kind {
        const char* files[3];
        std::string want;
    };
    // The texts must match to the last space. The two spaces before "storm" belong there: one ends
    // the last colour of noon, which has no range, and one starts the next palette.
    const Kind kinds[] = {
        {{"world.json", "world_literal.js", "world_call.js"},
         "4x2 01233210 night:0,0,16 0,0,64 20,20,90 40,40,120 [1-3@39/8 0r] "
         "day:90,160,255 120,200,255 250,240,180 255,255,255 [1-2@512/35 2] mode timeline 0-0:0 21600-21600:1 "
         "64800-64800:0"},
        {{"maker.json", "maker_literal.js", "maker_call.js"},
         "6x3 011223012233112330 dawn:0,0,0 80,40,40 200,120,80 255,200,150 [1-3@256/35 0] "
         "noon:0,0,0 60,120,200 120,180,255 255,255,255  storm:0,0,0 30,30,40 60,60,80 150,150,170 [2-3@1024/35 0] "
         "mode clear 21600-25200:0 43200-50400:1 mode rain 0-86400:2 overlay bird 2x1 "
         "event flight 0 600 (-2,1)-(6,0)"},
    };
    for (const Kind& kind : kinds) {
        for (const char* file : kind.files) {
            const scene::Scene s = read_seed(file);
            ASSERT_TRUE(s.day) << file;
            EXPECT_EQ(summary(s), kind.want) << file;
        }
    }
    // Both kinds count rate / 280 steps a second: the worlds file's 1365
    // are 39/8, the Maker file's 2048 are 256/35.
}

// ---- Modes ----

TEST(DayModes, ColoursOfAModeHeldAllDayMatchTheModel) {
    // clear: noon 12:00-14:00, dawn 06:00-07:00 (given out of order), a key
    // without a palette; cut: dusk 00:00-13:50 cut short by noon at 13:20.
    const std::string modes = "[{\"name\": \"clear\", \"modePaletteInfos\": [" + key_json(101, 43200, 50400) + "," +
                              key_json(100, 21600, 25200) + "," + key_json(-1, 0, 0) + "]}," +
                              "{\"name\": \"cut\", \"modePaletteInfos\": [" + key_json(102, 0, 49800) + "," +
                              key_json(101, 48000, 60000) + "]}]";
    const scene::Scene s = read_text(maker_file(modes));
    ASSERT_TRUE(s.day);
    ASSERT_EQ(s.day->modes.size(), 2u);
    // The key without a palette is left out of the model. It starts at 0 in the file, so if it
    // counted, the case at 1000 s would not show dawn.
    const std::vector<std::vector<ModelKey>> model_keys = {{{43200, 50400, 1}, {21600, 25200, 0}},
                                                           {{0, 49800, 2}, {48000, 60000, 1}}};
    struct Case {
        const char* what;
        int mode;
        Q when;
        Q t;
    };
    // The first mode is given noon before dawn, so these cases check the sorting as well. At 34200
    // the fade from 25200 to 43200 is exactly half done; blue from 30 to 255 makes 142.5 and green
    // from 0 to 255 makes 127.5. The second mode has no fade at 47999, as its hold reaches up to
    // the next start.
    const Case cases[] = {
        {"before the first", 0, q(1000), q(0)},
        {"before the first, cycling", 0, q(21599), q(1, 3)},
        {"in a hold", 0, q(22000), q(2)},
        {"at the end of a hold", 0, q(25200), q(0)},
        {"mid-fade", 0, q(30000), q(0)},
        {"half way through a fade: 142.5 goes to 142, 127.5 to 128", 0, q(34200), q(0)},
        {"mid-fade, cycling the mixed colours", 0, q(700001, 20), q(9, 7)},
        {"on the next one's start", 0, q(43200), q(0)},
        {"in the last one's hold", 0, q(45000), q(0)},
        {"after the last", 0, q(60000), q(0)},
        {"after the last, at midnight's edge", 0, q(86399), q(0)},
        {"a hold cut short by the next start", 1, q(47999), q(1, 4)},
        {"the next one from its start", 1, q(48000), q(0)},
    };
    for (const Case& c : cases) {
        // Naming a mode makes the planner hold it all day, so the colours depend on the time alone
        // and not on what the seed would pick.
        scene::DayPlanner planner(s.day.get(), 0, c.mode);
        int in_charge = 0;
        // The moment goes to the model unchanged, which is right just because all these cases lie
        // within the first day.
        const std::vector<Rgb> colours = mode_model(palettes(), model_keys[static_cast<size_t>(c.mode)], c.when, &in_charge);
        const std::vector<Rgb> want = cycled(colours, palettes()[static_cast<size_t>(in_charge)], c.t, Kind::maker);
        Palette got;
        scene::day_palette_at(s, planner, make_fraction(static_cast<int64_t>(c.t.num), static_cast<int64_t>(c.t.den)),
                              make_fraction(static_cast<int64_t>(c.when.num), static_cast<int64_t>(c.when.den)), false,
                              &got);
        EXPECT_EQ(text(first(got, 4)), text(want)) << c.what;
    }
    // Modes are found by name and given as their position in the file; -1 answers for a name that
    // is not there.
    EXPECT_EQ(scene::find_mode(*s.day, "cut"), 1);
    EXPECT_EQ(scene::find_mode(*s.day, "none"), -1);
}

TEST(DayModes, NoModeWithAPaletteShowsTheFirstPaletteAllDay) {
    // The single mode has one key and that names no palette, so no mode can be picked for its
    // colours. The loop below expects dawn, the first palette, at all three times.
    const scene::Scene s = read_text(maker_file("[{\"name\": \"empty\", \"modePaletteInfos\": [" + key_json(-1, 0, 0) + "]}]"));
    ASSERT_TRUE(s.day);
    scene::DayPlanner planner(s.day.get(), 7);
    for (int64_t when : {0, 43200, 86399}) {
        Palette got;
        scene::day_palette_at(s, planner, make_fraction(0, 1), make_fraction(when, 1), false, &got);
        EXPECT_EQ(text(first(got, 4)), text(palettes()[0].colours)) << when;
    }
}

// ---- The day's plan ----

const std::string& two_modes_with_events() {
    // Kept static because a reference is handed out. Clear has two palettes with holds and a fade;
    // rain shows dusk from midnight to midnight, so its colours do not depend on the time. The
    // long event stands at (100, 100), outside the 4 x 1 picture: it takes part in the plan but
    // leaves the pixels alone.
    static const std::string text = maker_file(
        "[{\"name\": \"clear\", \"modePaletteInfos\": [" + key_json(100, 21600, 25200) + "," + key_json(101, 43200, 50400) +
            "]}, {\"name\": \"rain\", \"modePaletteInfos\": [" + key_json(102, 0, 86400) + "]}]",
        R"(, "overlays": [{"id": "o", "name": "bird", "width": 3, "height": 2, "pixels": [0, 3, 0, 2, 2, 2]}],
             "events": [{"id": 1, "name": "flight", "durationSeconds": 1000, "overlayId": "o",
                         "startPosition": {"x": -3, "y": 1}, "endPosition": {"x": 5, "y": -1}},
                        {"id": 2, "name": "long", "durationSeconds": 20000, "overlayId": "o",
                         "startPosition": {"x": 100, "y": 100}, "endPosition": {"x": 100, "y": 100}}])");
    return text;
}

// Checks properties and not exact plans, so the loop holds for 300 seeds without stored results.
// One plan is pinned to exact numbers further down, which guards the generator itself.
TEST(DayPlan, KeepsItsPromisesForEverySeedAndRepeatsForTheSame) {
    const scene::Scene s = read_text(two_modes_with_events());
    ASSERT_TRUE(s.day);
    const scene::Day& day = *s.day;
    // Counts over all the seeds, checked after the loop. Without them the conditional checks could
    // pass by not being reached.
    int fades = 0;
    int extended = 0;
    for (uint64_t seed = 0; seed < 300; ++seed) {
        const scene::DayPlan plan = scene::plan_day(day, seed);
        ASSERT_FALSE(plan.stretches.empty());
        // The end of the stretch before. As each stretch must start here and the last must end at
        // 86400, the stretches cover the day without a gap or an overlap.
        int64_t at = 0;
        for (size_t i = 0; i < plan.stretches.size(); ++i) {
            const scene::PlanStretch& st = plan.stretches[i];
            EXPECT_EQ(st.start, at) << seed;
            const int64_t hold = st.fade_start - st.start;
            // A hold that runs up to midnight may be cut to any length, so the lower bound is
            // asked just of holds that end in a fade.
            if (st.fade_start < 86400) {
                // 1 to 4 hours, or several of them when picks came out equal.
                EXPECT_GE(hold, 3600) << seed;
                if (hold > 4 * 3600) ++extended;
            }
            // A `next` equal to `mode` marks a stretch without a fade, which is allowed at the end
            // of the day alone.
            if (st.next != st.mode) {
                ++fades;
                const int64_t fade = st.end - st.fade_start;
                // A fade lasts 5 to 30 minutes unless midnight cuts it short. The check below
                // still asks for more than zero seconds, so a cut fade cannot be empty.
                EXPECT_TRUE((fade >= 300 && fade <= 1800) || st.end == 86400) << seed;
                EXPECT_GT(fade, 0) << seed;
                if (i + 1 < plan.stretches.size()) {
                    EXPECT_EQ(plan.stretches[i + 1].mode, st.next) << seed;
                }
            } else {
                EXPECT_EQ(st.end, 86400) << "only the last stretch has no fade";
            }
            at = st.end;
        }
        EXPECT_EQ(at, 86400) << seed;
        // Each event recurs, 0 to 3600 s after its last end, ending before
        // midnight.
        for (int event = 0; event < 2; ++event) {
            // Starting from 0 puts the first showing under the same rule as the others: it begins
            // within the first hour of the day.
            int64_t last_end = 0;
            for (const scene::PlanEvent& shown : plan.events) {
                // The plan holds the showings of both events in one list ordered by start, so the
                // gaps are measured for one event at a time.
                if (shown.event != event) continue;
                EXPECT_GE(shown.start - last_end, 0) << seed;
                EXPECT_LE(shown.start - last_end, 3600) << seed;
                EXPECT_EQ(shown.end - shown.start, day.events[static_cast<size_t>(event)].duration);
                EXPECT_LT(shown.end, 86400);
                last_end = shown.end;
            }
            // A showing may be left out only when a wait of up to an hour plus its duration would
            // reach midnight. For the 1000 s flight the last end must therefore be at 81799 or
            // later, for the 20000 s event at 62799 or later.
            EXPECT_GE(last_end + day.events[static_cast<size_t>(event)].duration, 86400 - 3600 - 1)
                << "no room was left for another showing, seed " << seed;
        }
        // Equal starts are allowed, since two different events may begin in the same second.
        for (size_t i = 1; i < plan.events.size(); ++i) EXPECT_LE(plan.events[i - 1].start, plan.events[i].start);
    }
    // More than 300 fades over 300 seeds means more than one change of mode a day on average.
    EXPECT_GT(fades, 300) << "modes change through the day";
    EXPECT_GT(extended, 0) << "an equal pick extends the hold";
    // The same seed gives the same day; the next seed another.
    const scene::DayPlan a = scene::plan_day(day, 20250);
    const scene::DayPlan b = scene::plan_day(day, 20250);
    const scene::DayPlan c = scene::plan_day(day, 20251);
    // Compares the modes, the starts of the fades and the starts of the events, which is enough to
    // tell two days apart. The sizes come first, as both lists are then read with one index.
    auto same = [](const scene::DayPlan& x, const scene::DayPlan& y) {
        if (x.stretches.size() != y.stretches.size() || x.events.size() != y.events.size()) return false;
        for (size_t i = 0; i < x.stretches.size(); ++i) {
            if (x.stretches[i].fade_start != y.stretches[i].fade_start || x.stretches[i].mode != y.stretches[i].mode) {
                return false;
            }
        }
        for (size_t i = 0; i < x.events.size(); ++i) {
            if (x.events[i].start != y.events[i].start) return false;
        }
        return true;
    };
    EXPECT_TRUE(same(a, b));
    EXPECT_FALSE(same(a, c));
    // The generator is ours: a seed's day stays the same from one build and
    // machine to the next.
    const scene::DayPlan pinned = scene::plan_day(day, 1);
    std::string start;
    for (const scene::PlanStretch& st : pinned.stretches) {
        // Each stretch is written as mode@start/fade_start, so the end of a fade can be read as
        // the next stretch's start.
        start += std::to_string(st.mode) + "@" + std::to_string(st.start) + "/" + std::to_string(st.fade_start) + " ";
    }
    // Read as: rain from 0, fading from 20054 until clear begins at 21499, a fade of 1445 s. The
    // first hold is longer than 4 hours, so it comes from equal picks. A change to the generator,
    // to the order of its draws or to their ranges breaks this string and gives users other days
    // for the same seed.
    EXPECT_EQ(start, "1@0/20054 0@21499/34575 1@35303/47478 0@48686/57199 1@58153/86400 ");
    // One mode held all day keeps the events of the seed.
    const scene::DayPlan held = scene::plan_mode(day, 1, 20250);
    // A held mode is a single stretch over the whole day. The event count is compared with plan a,
    // which was made from the same seed 20250.
    ASSERT_EQ(held.stretches.size(), 1u);
    EXPECT_EQ(held.stretches[0].mode, 1);
    EXPECT_EQ(held.stretches[0].end, 86400);
    EXPECT_EQ(held.events.size(), a.events.size());
}

TEST(DayPlan, AFadeBetweenModesMixesTheirColoursWithTheEarlierOnesCycles) {
    const scene::Scene s = read_text(two_modes_with_events());
    // The outer index is the mode, in the order of the file: clear, then rain. Rain has one key,
    // so its model gives dusk at any moment.
    const std::vector<std::vector<ModelKey>> model_keys = {{{21600, 25200, 0}, {43200, 50400, 1}}, {{0, 86400, 2}}};
    int checked = 0;
    for (uint64_t seed = 0; seed < 40; ++seed) {
        scene::DayPlanner planner(s.day.get(), seed);
        for (const scene::PlanStretch& st : planner.plan(0).stretches) {
            if (st.next == st.mode) continue;
            // Four moments of each fade: its first instant, half a second later, its middle and a
            // tenth of a second before its end. The middle may fall on a half second, so it is
            // kept as a fraction over 2.
            for (const Q& when : {q(st.fade_start), q(2 * st.fade_start + 1, 2), q(st.fade_start + st.end, 2),
                                  q(st.end * 10 - 1, 10)}) {
                int from_charge = 0, to_charge = 0;
                const std::vector<Rgb> a =
                    mode_model(palettes(), model_keys[static_cast<size_t>(st.mode)], when, &from_charge);
                const std::vector<Rgb> b = mode_model(palettes(), model_keys[static_cast<size_t>(st.next)], when, &to_charge);
                // How far the change of modes has come, measured from the start of the fade and
                // not from the start of the stretch.
                const Q g{when.num - st.fade_start * when.den, (st.end - st.fade_start) * when.den};
                const Q t = q(5, 3);
                // Three steps in a fixed order: each mode's own colours at this moment, rounded to
                // bytes; then the mix of the two, rounded again; then the cycle of the palette in
                // charge in the earlier mode. A single mix with one rounding could differ by one
                // in a channel.
                const std::vector<Rgb> want = cycled(mixed(a, b, g, Kind::maker), palettes()[static_cast<size_t>(from_charge)], t, Kind::maker);
                Palette got;
                scene::day_palette_at(s, planner, make_fraction(5, 3),
                                      make_fraction(static_cast<int64_t>(when.num), static_cast<int64_t>(when.den)),
                                      false, &got);
                EXPECT_EQ(text(first(got, 4)), text(want)) << "seed " << seed << " at " << static_cast<double>(when.num) /
                                                                                              static_cast<double>(when.den);
                ++checked;
            }
        }
    }
    // Four moments are checked in a fade, so this asks for at least 26 fades among the 40 seeds
    // and keeps the loop from passing without having tested much.
    EXPECT_GT(checked, 100);
}

// ---- Events ----

TEST(DayEvents, AnOverlayIsDrawnOnItsLineAtChosenMoments) {
    const scene::Scene s = read_text(two_modes_with_events());
    scene::DayPlanner planner(s.day.get(), 3);
    const scene::DayPlan& plan = planner.plan(0);
    const scene::PlanEvent* flight = nullptr;
    for (const scene::PlanEvent& shown : plan.events) {
        // Takes the first showing of event 0 and leaves later ones alone; its start depends on the
        // seed, so the cases below are given as offsets from it.
        if (shown.event == 0 && !flight) flight = &shown;
    }
    ASSERT_NE(flight, nullptr);
    // The bird, 3 x 2: ". 3 ." over "2 2 2", from (-3, 1) to (5, -1) in
    // 1000 s over the 4 x 1 picture 0 1 2 3.
    const int bird[2][3] = {{0, 3, 0}, {2, 2, 2}};
    // Draws the picture the plain way for p, the part of the event's duration that has passed,
    // from 0 to 1.
    auto model = [&](Q p) {
        // round(lerp) with halves up: floor(v + 1/2).
        auto place = [&](int64_t from, int64_t to) {
            // Everything is doubled so that the half can be added in whole numbers. At p = 500 /
            // 1000, x is (2 * 1000 + 1000) / 2000, which is 1, and y is 1000 / 2000, which is 0.
            // At 187.5 s x is -1.5 and becomes -1: halves go up, also below zero.
            return static_cast<int64_t>(floor_div(2 * (from * p.den + (to - from) * p.num) + p.den, 2 * p.den));
        };
        const int64_t x = place(-3, 5), y = place(1, -1);
        std::vector<uint8_t> out = {0, 1, 2, 3};
        for (int row = 0; row < 2; ++row) {
            for (int col = 0; col < 3; ++col) {
                // The picture has the single row 0, so an overlay row counts when y + row is 0,
                // and columns outside 0..3 are cut off. Index 0 leaves the picture as it is. Half
                // way, at (1, 0), the 3 in the upper row lands on column 2 and the result is 0 1 3
                // 3.
                if (y + row == 0 && x + col >= 0 && x + col < 4 && bird[row][col] != 0) {
                    out[static_cast<size_t>(x + col)] = static_cast<uint8_t>(bird[row][col]);
                }
            }
        }
        return out;
    };
    struct Case {
        const char* what;
        Q offset;  // seconds after the event's start
    };
    const Case cases[] = {
        {"at its start: all off the picture", q(0)},
        {"an eighth of the way: its corner at -2", q(125)},
        {"a quarter: the lower row on the picture", q(250)},
        {"half way: the upper row", q(500)},
        {"on a half: rounded up", q(1875, 10)},
        {"just before its end", q(9999, 10)},
    };
    for (const Case& c : cases) {
        // The start is brought to the offset's denominator, so the sum is exact for tenths of a
        // second too.
        const Q when{flight->start * c.offset.den + c.offset.num, c.offset.den};
        const scene::DayState state =
            scene::day_state_at(s, planner, make_fraction(static_cast<int64_t>(when.num), static_cast<int64_t>(when.den)));
        std::vector<uint8_t> pixels;
        scene::day_pixels(s, state, &pixels);
        // Dividing the offset by the flight's duration of 1000 s turns it into the part that has
        // passed.
        EXPECT_EQ(pixels, model({c.offset.num, c.offset.den * 1000})) << c.what;
    }
    // Shown up to and including its end second, standing at its end (5, -1)
    // through it; over after it, and nothing drawn before its start.
    struct Shown {
        Q offset;
        bool drawn;
    };
    for (const Shown& c : {Shown{q(1000), true}, Shown{q(19999, 20), true}, Shown{q(1001), false},
                           Shown{q(-1, 10), false}}) {
        const Q when{flight->start * c.offset.den + c.offset.num, c.offset.den};
        // Gathers the corners of the placed overlays other than the long one, so a second flight
        // at the same moment would show up in the text as well.
        std::string flights;
        for (const scene::PlacedOverlay& placed :
             scene::day_state_at(s, planner, make_fraction(static_cast<int64_t>(when.num), static_cast<int64_t>(when.den)))
                 .overlays) {
            // The long one stands still at (100, 100), off the picture.
            if (placed.x != 100) flights += std::to_string(placed.x) + "," + std::to_string(placed.y);
        }
        EXPECT_EQ(flights, c.drawn ? "5,-1" : "") << static_cast<double>(c.offset.num) / static_cast<double>(c.offset.den);
    }
}

TEST(DayEvents, AnOverlayIndexWithoutAColourIsTransparent) {
    // -1, and 9 past every palette's four colours, leave the picture below
    // them, as 0 does; the overlay stands still at (0, 0) for 40000 s.
    const scene::Scene s = read_text(overlay_file(
        R"([{"id": 1, "name": "o", "width": 4, "height": 2, "pixels": [-1, 3, 9, 0, 2, -1, 2, 1]}])",
        R"([{"name": "e", "durationSeconds": 40000, "overlayId": 1, "startPosition": {"x": 0, "y": 0},
             "endPosition": {"x": 0, "y": 0}}])"));
    scene::DayPlanner planner(s.day.get(), 2);
    ASSERT_FALSE(planner.plan(0).events.empty());
    // The start is drawn from the seed and has to be read from the plan. 100 s later lies well
    // within the 40000 s of the showing.
    const int64_t shown = planner.plan(0).events[0].start + 100;
    std::vector<uint8_t> pixels;
    scene::day_pixels(s, scene::day_state_at(s, planner, make_fraction(shown, 1)), &pixels);
    // The upper overlay row is -1 3 9 0 over the picture 0 1 2 3: just the 3 covers its pixel. The
    // lower row falls below the picture, which is one row high.
    EXPECT_EQ(pixels, (std::vector<uint8_t>{0, 3, 2, 3}));
}

TEST(DayChanges, NothingChangesBeforeTheNextChangeAndSomethingDoesThen) {
    const scene::Scene s = read_text(two_modes_with_events());
    scene::DayPlanner planner(s.day.get(), 5);
    const scene::Scene timeline = read_text(worlds_file(R"({"43200": "noon", "21600": "dawn", "72000": "dusk"})"));
    scene::DayPlanner timeline_planner(timeline.day.get(), 0);
    // Puts down what the day decides at one moment: the colours, the corners of the overlays and
    // the number of ranges. Two moments with equal text count as unchanged here.
    auto state_text = [](const scene::Scene& sc, scene::DayPlanner& pl, int64_t ns) {
        const scene::DayState st = scene::day_state_at(sc, pl, scene::seconds_from_ns(ns));
        std::string out = text(first(st.colours, 4));
        for (const scene::PlacedOverlay& o : st.overlays) out += std::to_string(o.x) + "," + std::to_string(o.y) + " ";
        return out + std::to_string(st.ranges.size());
    };
    struct Walk {
        const scene::Scene* sc;
        scene::DayPlanner* pl;
        int64_t from_s;
    };
    // Walk from change to change over stretches of each day, through fades
    // and events: between two changes the state stands, at each it moves
    // (or a boundary is passed).
    const Walk walks[] = {{&s, &planner, 0}, {&s, &planner, 40000}, {&timeline, &timeline_planner, 71000},
                          {&timeline, &timeline_planner, 86000}};
    for (const Walk& walk : walks) {
        int64_t ns = walk.from_s * 1000000000;
        int moved = 0;
        for (int step = 0; step < 300; ++step) {
            const int64_t next = scene::next_day_change_ns(*walk.sc, *walk.pl, ns);
            // The next change must lie strictly later, or a caller that goes from change to change
            // would stay in place.
            ASSERT_GT(next, ns);
            // No answer may pass the midnight that follows, so a new day's plan is looked at in
            // time. From exactly midnight the limit is the midnight after, as the division gives
            // the new day's number.
            ASSERT_LE(next, (ns / scene::DAY_NS + 1) * scene::DAY_NS);
            const std::string now = state_text(*walk.sc, *walk.pl, ns);
            // next - 1 is the last nanosecond before the change; a difference there means that the
            // change was announced too late.
            EXPECT_EQ(state_text(*walk.sc, *walk.pl, next - 1), now) << "changed before " << next;
            // With a distance of 2 or less the middle is either ns itself or next - 1, both of
            // which are covered already.
            if (next - ns > 2) {
                EXPECT_EQ(state_text(*walk.sc, *walk.pl, ns + (next - ns) / 2), now);
            }
            // Counted and not asserted, because a boundary may be passed without a visible
            // difference. The limit after the loop asks for more than 200 real changes in 300
            // steps, so needless early answers are bounded.
            moved += state_text(*walk.sc, *walk.pl, next) != now;
            ns = next;
        }
        EXPECT_GT(moved, 200) << "the changes are not far too early, from " << walk.from_s;
    }
    // A scene without a day never changes by the day.
    scene::Scene plain = s;
    // Clears the day of the copy alone; s and its planner still have theirs.
    plain.day = nullptr;
    EXPECT_EQ(scene::next_day_change_ns(plain, planner, 0), INT64_MAX);
}

// ---- The day clock and the keys ----

TEST(DayClock, RunsAtItsPaceAndTheKeysMoveIt) {
    // Nanoseconds in a second, the unit in which DayClock takes and returns its times.
    constexpr int64_t S = 1000000000;
    struct Op {
        char key;     // ' ' wall time passes; . , > < W T and P (pause)
        int64_t arg;  // wall seconds passing, or the wall clock's day seconds for T
    };
    struct Case {
        const char* what;
        // Wall seconds that one whole day takes: 86400 is the real pace, and 60 makes 1440 day
        // seconds pass in a wall second.
        int64_t day_length;
        std::vector<Op> ops;
        int64_t want_s;  // seconds since the first day's midnight
    };
    // W runs a day in 120 s, that is 720 day seconds a wall second: 60 s make 43200. In "W twice"
    // 12 s at that pace give 8640, and 6 s at 1440 a second give 8640 again. T drops both paces
    // and goes on from 50000 at one to one, so 7 s later it is 50007. Thirteen hours back from
    // noon end at -3600, which is not wrapped.
    const Case cases[] = {
        {"the real pace", 86400, {{' ', 10}}, 43210},
        {"five minutes on and back, an hour back", 86400, {{'.', 0}, {'.', 0}, {',', 0}, {'<', 0}}, 43200 + 300 - 3600},
        {"an hour on while paused stays paused", 86400, {{'P', 0}, {'>', 0}, {' ', 100}}, 43200 + 3600},
        {"a day in 60 s", 60, {{' ', 30}}, 43200 + 43200},
        {"W: a whole day in two minutes", 86400, {{'W', 0}, {' ', 60}}, 43200 + 43200},
        {"W twice: back to the day's pace", 60, {{'W', 0}, {' ', 12}, {'W', 0}, {' ', 6}}, 43200 + 8640 + 8640},
        {"T: the wall clock's time at the real pace", 60, {{' ', 5}, {'W', 0}, {'T', 50000}, {' ', 7}}, 50007},
        {"back past midnight into the day before", 86400, {{'<', 0}, {'<', 0}, {'<', 0}, {'<', 0}, {'<', 0}, {'<', 0},
                                                          {'<', 0}, {'<', 0}, {'<', 0}, {'<', 0}, {'<', 0}, {'<', 0}, {'<', 0}},
         -3600},
    };
    for (const Case& c : cases) {
        scene::DayClock clock;
        // The wall time does not begin at zero, so a clock that used `now` itself and not the time
        // passed since start would fail.
        int64_t now = 777 * S;
        clock.start(43200 * S, c.day_length, now);
        // A blank moves just the wall time; the other keys call the clock at that moment. The day
        // must go on from the point it had reached, so a move or a new pace may not touch the time
        // already passed.
        for (const Op& op : c.ops) {
            switch (op.key) {
            case ' ': now += op.arg * S; break;
            case '.': clock.move(scene::DayClock::SMALL_MOVE_SECONDS, now); break;
            case ',': clock.move(-scene::DayClock::SMALL_MOVE_SECONDS, now); break;
            case '>': clock.move(scene::DayClock::LARGE_MOVE_SECONDS, now); break;
            case '<': clock.move(-scene::DayClock::LARGE_MOVE_SECONDS, now); break;
            case 'W': clock.switch_pace(now); break;
            case 'T': clock.follow_wall(op.arg * S, now); break;
            case 'P': clock.set_paused(!clock.paused(), now); break;
            }
        }
        EXPECT_EQ(clock.day_ns(now), c.want_s * S) << c.what;
    }
    // The wall moment a day time comes: at once when passed, never while
    // paused, otherwise by the pace (a day in 60 s: 1440 day seconds a
    // wall second).
    scene::DayClock clock;
    // From here one day second is 1/1440 of a wall second, with day time 0 at wall time 5 s.
    clock.start(0, 60, 5 * S);
    EXPECT_EQ(clock.wall_ns_at(1440 * S, 5 * S), 6 * S);
    // A single day nanosecond is far less than a wall nanosecond at this pace. It is rounded up to
    // a whole one, so that someone waiting until then does not wake before the day time has come.
    EXPECT_EQ(clock.wall_ns_at(1, 5 * S), 5 * S + 1);
    EXPECT_EQ(clock.wall_ns_at(-S, 5 * S), 5 * S);
    clock.set_paused(true, 5 * S);
    EXPECT_EQ(clock.wall_ns_at(S, 9 * S), INT64_MAX);
    // The length is held between 1 and 86400 wall seconds: 0 is raised to 1, and 100000 is lowered
    // to the real pace.
    clock.start(0, 0, 0);
    EXPECT_EQ(clock.day_length(), 1) << "a day lasts 1 s at least";
    clock.start(0, 100000, 0);
    EXPECT_EQ(clock.day_length(), 86400);
}

TEST(DayClock, TheColoursFollowTheKeys) {
    // The keys move the day; the colours are the timeline's at the day time
    // reached, the cycles on their own clock.
    const scene::Scene s = read_text(worlds_file(R"({"43200": "noon", "21600": "dawn", "72000": "dusk"})"));
    scene::DayPlanner planner(s.day.get(), 0);
    const std::vector<ModelKey> keys = {{43200, 43200, 1}, {21600, 21600, 0}, {72000, 72000, 2}};
    constexpr int64_t S = 1000000000;
    scene::DayClock day;
    scene::SceneClock cycles;
    // The two clocks start at the same wall time but are separate: the key calls below go to the
    // day clock alone.
    day.start(71000 * S, 86400, 0);
    cycles.start(0);
    day.move(scene::DayClock::LARGE_MOVE_SECONDS, 0);  // 20:36:40, fading from dusk towards dawn
    day.switch_pace(0);                                  // then 720 day seconds a wall second
    // One and a half wall seconds: at 720 day seconds each they move the day by 1080 s, while the
    // cycles advance by 1.5 s.
    const int64_t now = 3 * S / 2;
    const int64_t day_ns = day.day_ns(now);
    EXPECT_EQ(day_ns, (74600 + 1080) * S);
    int in_charge = 0;
    // Palette 2 can be named outright, since 75680 lies after dusk's time of 72000. The fade has
    // come 3680 / 36000 of the way to dawn. In 1.5 s dusk's cycle makes 43.89 steps, so 43 count
    // in a worlds file and its two entries stand exchanged.
    const std::vector<Rgb> want =
        cycled(timeline_model(palettes(), keys, q(74600 + 1080), &in_charge), palettes()[2], q(3, 2), Kind::worlds);
    Palette got;
    scene::day_palette_at(s, planner, scene::seconds_from_ns(cycles.scene_ns(now)), scene::seconds_from_ns(day_ns), false,
                          &got);
    EXPECT_EQ(text(first(got, 4)), text(want));
}

// ---- Text ----

TEST(DayText, ClockTimesAndInfoLines) {
    struct Case {
        int64_t seconds;
        const char* text;
    };
    // Seconds are written just when they are not zero: 45296 is 12 h, 34 min and 56 s. Times
    // outside the day are wrapped into it, so 86460 reads 00:01 and -60 reads 23:59.
    for (const Case& c : {Case{0, "00:00"}, Case{21600, "06:00"}, Case{45296, "12:34:56"}, Case{86399, "23:59:59"},
                          Case{86400 + 60, "00:01"}, Case{-60, "23:59"}}) {
        EXPECT_EQ(scene::clock_text(c.seconds), c.text) << c.seconds;
    }
    struct Parse {
        const char* text;
        int64_t seconds;  // -1: refused
    };
    // The hour may have one digit, while minutes and seconds need two. 24:00, a 60 in either later
    // place, a missing or extra part and a sign are all refused.
    for (const Parse& p : {Parse{"06:00", 21600}, Parse{"6:00", 21600}, Parse{"23:59:59", 86399}, Parse{"00:00:01", 1},
                           Parse{"24:00", -1}, Parse{"12:60", -1}, Parse{"12:00:60", -1}, Parse{"12", -1},
                           Parse{"12:5", -1}, Parse{"12:00:", -1}, Parse{"-1:00", -1}, Parse{"12:00:00:00", -1},
                           Parse{"", -1}, Parse{"123:00", -1}}) {
        int64_t seconds = -1;
        const bool ok = scene::parse_clock_time(p.text, &seconds);
        // On a refusal the value is replaced by -1, so the test does not depend on what the parser
        // leaves in `seconds`.
        EXPECT_EQ(ok ? seconds : -1, p.seconds) << p.text;
    }
    const scene::Scene world = read_seed("world.json");
    scene::DayPlanner world_planner(world.day.get(), 0);
    const std::vector<std::string> world_lines = scene::describe_day(world, world_planner);
    const std::vector<std::string> want = {
        "  2 palettes for the day:", "    night: 1-3 4.875 steps/s reverse", "    day: 1-2 14.629 steps/s back and forth",
        "  timeline, 3 times:", "    00:00 night", "    06:00 day", "    18:00 night"};
    // The whole text is compared, line by line. 4.875 is 39/8 exactly, and 14.629 is 512/35
    // rounded to three places.
    EXPECT_EQ(world_lines, want);
    const scene::Scene maker = read_text(two_modes_with_events());
    scene::DayPlanner planner(maker.day.get(), 4);
    const std::vector<std::string> lines = scene::describe_day(maker, planner);
    const scene::DayPlan& plan = planner.plan(0);
    // Every mode change and event start and end is listed at its time.
    size_t listed = 0;
    // Each find result adds 0 or 1. The corners are part of the searched text, so a line that gave
    // the wrong end of the flight would not be counted.
    for (const std::string& line : lines) {
        listed += line.find(" event flight starts at (-3, 1)") != std::string::npos;
        listed += line.find(" event flight ends at (5, -1)") != std::string::npos;
    }
    size_t flights = 0;
    for (const scene::PlanEvent& shown : plan.events) flights += shown.event == 0;
    // Two lines for each showing of the flight, no more and no fewer. The long event has another
    // name and stays out of both counts.
    EXPECT_EQ(listed, 2 * flights);
    const std::string first_line = "    00:00 " + maker.day->modes[static_cast<size_t>(plan.stretches[0].mode)].name;
    EXPECT_NE(std::find(lines.begin(), lines.end(), first_line), lines.end());
    // Needs a first stretch that ends in a fade, which seed 4 has to provide: without a change of
    // mode there would be no such line to find.
    const scene::PlanStretch& change = plan.stretches[0];
    const std::string fade = "    " + scene::clock_text(change.fade_start) + " fading from " +
                             maker.day->modes[static_cast<size_t>(change.mode)].name + " to " +
                             maker.day->modes[static_cast<size_t>(change.next)].name + " until " +
                             scene::clock_text(change.end);
    EXPECT_NE(std::find(lines.begin(), lines.end(), fade), lines.end());
}

TEST(DayText, APaletteListsOnlyTheRangesThatDifferFromTheBase) {
    // Builds a range directly, with its rate in whole steps a second and not in a file's units of
    // 1/280.
    const auto range = [](int low, int high, int64_t rate, bool reverse = false) {
        scene::Range r = scene::contiguous_range(low, high);
        r.rate = make_fraction(rate, 1);
        r.reverse = reverse;
        return r;
    };
    const std::vector<scene::Range> base = {range(1, 3, 2), range(4, 7, 5), range(8, 9, 1)};
    struct Case {
        const char* what;
        std::vector<scene::Range> ranges;
        const char* text;
    };
    // A palette is described by its differences when it shares ranges with the base in the same
    // order. A range over the same entries with another rate or direction appears after "with",
    // and its old form is not listed as missing. With nothing in common, or with the ranges in
    // another order, the palette's ranges are written out whole.
    const std::vector<Case> cases = {
        {"the same", base, "the base's ranges"},
        {"one fewer", {range(1, 3, 2), range(8, 9, 1)}, "the base's ranges, without 4-7"},
        {"one faster, one more",
         {range(1, 3, 2), range(4, 7, 6), range(8, 9, 1), range(20, 29, 3)},
         "the base's ranges, with 4-7 6.000 steps/s forward, 20-29 3.000 steps/s forward"},
        {"one turned round, one fewer", {range(1, 3, 2, true), range(4, 7, 5)},
         "the base's ranges, with 1-3 2.000 steps/s reverse; without 8-9"},
        {"nothing in common", {range(1, 3, 4), range(10, 12, 1)}, "1-3 4.000 steps/s forward, 10-12 1.000 steps/s forward"},
        {"another order", {range(8, 9, 1), range(1, 3, 2), range(4, 7, 5)},
         "8-9 1.000 steps/s forward, 1-3 2.000 steps/s forward, 4-7 5.000 steps/s forward"},
        {"no cycles", {}, "no cycles"},
    };
    scene::Scene s;
    s.ranges = base;
    auto day = std::make_shared<scene::Day>();
    day->timeline = true;
    // Gives each case a palette of its own, named after what it shows, so one call describes them
    // all and the line number leads back to the case.
    for (const Case& c : cases) day->palettes.push_back({.name = c.what, .ranges = c.ranges});
    // A single mode without a name, whose one key starts at 0 and points at palette 0: the
    // smallest day the planner can be given here.
    day->modes.push_back({"", {{0, 0, 0}}});
    s.day = day;
    scene::DayPlanner planner(day.get(), 0);
    const std::vector<std::string> lines = scene::describe_day(s, planner);
    ASSERT_GT(lines.size(), cases.size());
    for (size_t k = 0; k < cases.size(); ++k) {
        EXPECT_EQ(lines[k + 1], std::string("    ") + cases[k].what + ": " + cases[k].text);
    }
    // A scene whose base has no ranges lists each palette whole.
    s.ranges.clear();
    // The same palette that was "the base's ranges" a moment ago is now written out, because the
    // scene's own list is empty. The palettes of the day are untouched by that.
    EXPECT_EQ(scene::describe_day(s, planner)[1], "    the same: 1-3 2.000 steps/s forward, 4-7 5.000 steps/s forward, "
                                                  "8-9 1.000 steps/s forward");
}

// ---- The sample worlds ----

TEST(DaySamples, TheValleyIsAWholeDayOfItsOwn) {
    // The Maker file: 640 x 480, a palette for each hour of a clear and a
    // rainy day, each with 8 cycles or more, two modes, and events whose
    // overlays cross the whole picture.
    const Bytes maker = fixture::read_file(std::string(SAMPLE_DIR) + "/valley.json");
    const scene::Scene s = opening::read_scene(maker.data(), maker.size(), {});
    ASSERT_TRUE(s.day);
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.height, 480);
    EXPECT_FALSE(s.day->timeline);
    EXPECT_GE(s.day->palettes.size(), 4u);
    for (const scene::DayPalette& palette : s.day->palettes) EXPECT_GE(palette.ranges.size(), 8u) << palette.name;
    EXPECT_GE(s.day->modes.size(), 2u);
    EXPECT_GE(scene::find_mode(*s.day, "clear"), 0);
    EXPECT_GE(scene::find_mode(*s.day, "rain"), 0);
    ASSERT_FALSE(s.day->events.empty());
    for (const scene::DayEvent& event : s.day->events) {
        const scene::Overlay& overlay = s.day->overlays[static_cast<size_t>(event.overlay)];
        // An event may fly in either direction, so the outer corners are sorted out first.
        const int64_t left = std::min(event.start_x, event.end_x), right = std::max(event.start_x, event.end_x);
        // The position is the overlay's left edge: at left + width <= 0 its last column is still
        // outside. On the other side it is enough that the left edge reaches the width of the
        // picture.
        EXPECT_LE(left + overlay.width, 0) << event.name << " comes in from outside";
        EXPECT_GE(right, s.width) << event.name << " goes out on the other side";
    }
    // A clear day changes its colours from each of these hours to the next,
    // and the plan goes through both modes on some day.
    scene::DayPlanner planner(s.day.get(), 0, scene::find_mode(*s.day, "clear"));
    Palette last;
    // Each hour is compared with the one before it in this list, so two hours further apart could
    // look alike without failing.
    for (int hour : {3, 6, 9, 12, 18, 21}) {
        const scene::DayState state = scene::day_state_at(s, planner, make_fraction(hour * 3600, 1));
        EXPECT_NE(state.colours, last) << hour;
        last = state.colours;
    }
    bool both = false;
    // Stops at the first seed whose day has a stretch in another mode than its first; ten seeds
    // are the limit.
    for (uint64_t seed = 0; seed < 10 && !both; ++seed) {
        const scene::DayPlan plan = scene::plan_day(*s.day, seed);
        for (const scene::PlanStretch& stretch : plan.stretches) both = both || stretch.mode != plan.stretches[0].mode;
    }
    EXPECT_TRUE(both);
    // The worlds file: the same valley at half the size, its timeline the
    // clear day's.
    const Bytes worlds = fixture::read_file(std::string(SAMPLE_DIR) + "/valley_day.json");
    const scene::Scene small = opening::read_scene(worlds.data(), worlds.size(), {});
    ASSERT_TRUE(small.day);
    EXPECT_TRUE(small.day->timeline);
    EXPECT_EQ(small.width, 320);
    EXPECT_EQ(small.height, 240);
    EXPECT_GE(small.day->palettes.size(), 4u);
    EXPECT_GE(small.day->modes[0].keys.size(), 4u);
    // Samples every 37th row and every 41st column, 56 pixels in all, instead of the whole
    // picture.
    for (int y = 0; y < 240; y += 37) {
        for (int x = 0; x < 320; x += 41) {
            // Pixel (x, y) of the small picture is pixel (2x, 2y) of the large one: (41, 37) is
            // taken from (82, 74). The indices must be equal, so a smaller copy made by averaging
            // would fail.
            EXPECT_EQ(small.pixels[static_cast<size_t>(y) * 320 + x], s.pixels[static_cast<size_t>(2 * y) * 640 + 2 * x]);
        }
    }
    // Its palettes cycle as the Maker file's of the same name, at the same
    // rates.
    for (const scene::DayPalette& palette : small.day->palettes) {
        // Paired by name, as the two files may hold their palettes in a different order and
        // number.
        const auto same = std::find_if(s.day->palettes.begin(), s.day->palettes.end(),
                                       [&](const scene::DayPalette& p) { return p.name == palette.name; });
        ASSERT_NE(same, s.day->palettes.end()) << palette.name;
        // Must stop on a difference, since the loop below reads both lists with one index.
        ASSERT_EQ(palette.ranges.size(), same->ranges.size()) << palette.name;
        for (size_t k = 0; k < palette.ranges.size(); ++k) {
            EXPECT_EQ(palette.ranges[k].entries, same->ranges[k].entries) << palette.name << " " << k;
            EXPECT_TRUE(palette.ranges[k].rate == same->ranges[k].rate) << palette.name << " " << k;
        }
    }
}

// Through the clear day, minute by minute, at most one sun shows: the
// suns' discs (entries 74 to 98, five entries each, one a band of sky) are
// each the colour of the band of sky behind them (entries 2 to 37, 8 rows
// each) except the one disc where the sun stands, fades included.
TEST(DaySamples, TheValleyShowsOneSunAtATime) {
    // Positions in the sample's palette, which have to be changed together with the sample files.
    // Five suns of five entries fill 74 to 98.
    constexpr int DISC = 74, SUNS = 5, DISC_ENTRIES = 5, SKY = 2, BAND_ROWS = 8;
    for (const char* name : {"valley.json", "valley_day.json"}) {
        const Bytes file = fixture::read_file(std::string(SAMPLE_DIR) + "/" + name);
        const scene::Scene s = opening::read_scene(file.data(), file.size(), {});
        ASSERT_TRUE(s.day) << name;
        // One pixel of each disc entry, and the band of sky behind it.
        std::array<int, SUNS * DISC_ENTRIES> behind;
        // -1 marks a disc entry that no pixel of the picture uses; such an entry is passed over
        // later.
        behind.fill(-1);
        for (int y = 0; y < s.height; ++y) {
            for (int x = 0; x < s.width; ++x) {
                const int entry = s.pixels[static_cast<size_t>(y) * s.width + x] - DISC;
                // Rows are scaled to a height of 480, so both files share one set of bands. In the
                // picture of 240 rows, row 100 counts as 200 and lies in band 25, entry 27. The
                // multiplication must come first, as the division drops the rest.
                if (entry >= 0 && entry < SUNS * DISC_ENTRIES) behind[entry] = SKY + y * 480 / s.height / BAND_ROWS;
            }
        }
        // Asks that the first entry of each disc occurs in the picture. Otherwise a sun that is
        // not drawn at all would count as hidden all day.
        for (int sun = 0; sun < SUNS; ++sun) ASSERT_GE(behind[sun * DISC_ENTRIES], 0) << name << " sun " << sun;
        // The Maker file is held in its clear mode, as the rainy day and the changes between modes
        // are not what is tested. -1 names no mode for the timeline.
        scene::DayPlanner planner(s.day.get(), 0, s.day->timeline ? -1 : scene::find_mode(*s.day, "clear"));
        int most = 0, doubled = 0, first_doubled = -1;
        for (int minute = 0; minute < 24 * 60; ++minute) {
            const scene::DayState state = scene::day_state_at(s, planner, make_fraction(minute * 60, 1));
            int shown = 0;
            for (int sun = 0; sun < SUNS; ++sun) {
                bool shows = false;
                for (int j = 0; j < DISC_ENTRIES; ++j) {
                    const int entry = sun * DISC_ENTRIES + j;
                    // One entry that differs from the sky behind it is enough for a sun to show.
                    // The test for -1 stands first so that the colours are not read with a
                    // negative index.
                    shows = shows || (behind[entry] >= 0 && !(state.colours[DISC + entry] == state.colours[behind[entry]]));
                }
                shown += shows;
            }
            // The count goes up just when two or more suns show, as && skips the rest otherwise.
            // Its old value 0 tells the first such minute, which is kept for the message.
            if (shown > 1 && doubled++ == 0) first_doubled = minute;
            most = std::max(most, shown);
        }
        EXPECT_EQ(doubled, 0) << name << ": minutes with two suns or more, the first " << first_doubled;
        // Expects exactly one: a most of zero would mean that the suns blend with the sky all day
        // and the check above had proved nothing.
        EXPECT_EQ(most, 1) << name << ": a sun shows at some time";
    }
}

// ---- Bad input ----

struct BadDay {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    std::string text;
    // A part of the expected message, not the whole, so a case may leave out the beginning or the
    // end of the line.
    const char* reason;
};

class BadDayFile : public ::testing::TestWithParam<BadDay> {};

TEST_P(BadDayFile, IsRefusedWithOneLine) {
    const BadDay& c = GetParam();
    try {
        read_text(c.text);
        // Reached just when the text was read without an exception. An exception of another type
        // is not caught here, and the framework reports it as a failure.
        FAIL() << "read without complaint";
    } catch (const formats::FormatError& error) {
        const std::string what = error.what();
        EXPECT_EQ(what.find('\n'), std::string::npos) << what;
        EXPECT_NE(what.find(c.reason), std::string::npos) << what;
    }
}

// The texts are built so that the named fault is what stops the reader. The oversized pictures
// list one pixel, so their size must be refused before the pixels are counted: 10000 x 7000 is
// 70000000, above the 67108864 of 64 MiB. "byte 77" counts bytes of the literal, so a space added
// before that pixel changes the expected message. An overlay id given as text does not match the
// same number.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadDayFile,
    ::testing::Values(
        BadDay{"timeline_names_a_missing_palette", worlds_file(R"({"0": "dawn", "3600": "midnight"})"),
               "the timeline names palette \"midnight\" at 01:00, which the file lacks"},
        BadDay{"timeline_time_past_the_day", worlds_file(R"({"0": "dawn", "86400": "noon"})"),
               "the timeline's time 86400 is outside the day"},
        BadDay{"timeline_time_before_the_day", worlds_file(R"([[-5, "dawn"]])"), "the timeline's time -5 is outside"},
        BadDay{"timeline_time_not_a_number", worlds_file(R"({"6am": "dawn"})"),
               "the timeline's time \"6am\" is not a whole number of seconds"},
        BadDay{"worlds_palette_of_fewer_colours",
               R"({"base": {"width": 2, "height": 1, "colors": [[0,0,0],[1,1,1],[2,2,2]], "pixels": [0, 2]},
                   "palettes": {"small": {"colors": [[5,5,5],[6,6,6]]}}, "timeline": {"0": "small"}})",
               "palette \"small\" has 2 colours, but the pixels use colour 2"},
        BadDay{"worlds_palette_cycle_past_its_colours",
               R"({"base": {"width": 1, "height": 1, "colors": [[0,0,0]], "pixels": [0]},
                   "palettes": {"p": {"colors": [[5,5,5],[6,6,6]], "cycles": [{"low": 0, "high": 4, "rate": 100}]}},
                   "timeline": {"0": "p"}})",
               "palette \"p\"'s cycle 0-4 lies past its 2 colours"},
        BadDay{"maker_palette_of_fewer_colours",
               R"({"format": {"version": 2}, "data": {"width": 2, "height": 1, "pixels": [0, 3],
                   "paletteInfos": [{"id": 1, "name": "p", "colors": [[0,0,0],[1,1,1]]}]}})",
               "palette \"p\" has 2 colours, but the pixels use colour 3"},
        BadDay{"overlay_uses_more_colours_than_a_palette",
               R"({"format": {"version": 2}, "data": {"width": 1, "height": 1, "pixels": [0],
                   "paletteInfos": [{"id": 1, "name": "few", "colors": [[0,0,0],[1,1,1]]},
                                    {"id": 2, "name": "many", "colors": [[0,0,0],[1,1,1],[2,2,2],[3,3,3]]}],
                   "overlays": [{"id": 1, "name": "o", "width": 1, "height": 1, "pixels": [3]}]}})",
               "palette \"few\" has 2 colours, but the pixels use colour 3"},
        BadDay{"picture_pixel_of_no_colour",
               R"({"format": {"version": 2}, "data": {"width": 2, "height": 1, "pixels": [0, -1],
                   "paletteInfos": [{"id": 1, "name": "p", "colors": [[0,0,0]]}]}})",
               "a pixel -1 is not in 0..255 at byte 77"},
        BadDay{"overlay_pixel_below_no_colour",
               overlay_file(R"([{"id": 1, "name": "o", "width": 2, "height": 1, "pixels": [-1, -2]}])", "[]"),
               "a pixel -2 is not in -1..255"},
        BadDay{"unknown_version", R"({"format": {"version": 3, "type": "x"}, "data": {}})",
               "the Living Worlds Maker file is of format version 3; version 2 is read"},
        BadDay{"version_as_text", R"({"format": {"version": "1.0"}, "data": {}})", "format version 1.0;"},
        BadDay{"no_version", R"({"format": {"type": "x"}, "data": {"width": 1}})",
               "the Living Worlds Maker file has no format version"},
        BadDay{"palette_id_naming_nothing",
               maker_file("[{\"name\": \"m\", \"modePaletteInfos\": [" + key_json(99, 0, 10) + "]}]"),
               "mode \"m\" names palette id 99, which the file lacks"},
        BadDay{"overlay_id_naming_nothing",
               overlay_file(R"([{"id": 1, "name": "o", "width": 1, "height": 1, "pixels": [1]}])",
                            R"([{"name": "e", "durationSeconds": 5, "overlayId": 7}])"),
               "event \"e\" names overlay id 7, which the file lacks"},
        BadDay{"overlay_id_of_the_wrong_kind",
               overlay_file(R"([{"id": 1, "name": "o", "width": 1, "height": 1, "pixels": [1]}])",
                            R"([{"name": "e", "durationSeconds": 5, "overlayId": "1"}])"),
               "names overlay id 1, which the file lacks"},
        BadDay{"overlay_pixels_not_matching_its_size",
               overlay_file(R"([{"id": 1, "name": "o", "width": 2, "height": 2, "pixels": [1, 1, 1]}])", "[]"),
               "overlay \"o\" holds 3 pixels, not 2 x 2 = 4"},
        BadDay{"overlay_without_a_size", overlay_file(R"([{"id": 1, "name": "o", "pixels": [1]}])", "[]"),
               "overlay \"o\" has no width"},
        BadDay{"overlay_past_the_working_limit",
               overlay_file(R"([{"id": 1, "name": "big", "width": 10000, "height": 7000, "pixels": [1]}])", "[]"),
               "overlay \"big\" is too large (10000 x 7000); at most 64 MiB of pixels are read"},
        BadDay{"picture_past_the_working_limit",
               R"({"format": {"version": 2}, "data": {"width": 9000, "height": 8000, "pixels": [0],
                   "paletteInfos": [{"id": 1, "name": "p", "colors": [[0,0,0]]}]}})",
               "the picture is too large (9000 x 8000); at most 64 MiB of pixels are read"},
        BadDay{"event_of_no_duration",
               overlay_file(R"([{"id": 1, "name": "o", "width": 1, "height": 1, "pixels": [1]}])",
                            R"([{"name": "e", "durationSeconds": 0, "overlayId": 1}])"),
               "event \"e\" lasts 0 seconds; it must last at least one"},
        BadDay{"mode_palette_outside_the_day",
               maker_file("[{\"name\": \"m\", \"modePaletteInfos\": [" + key_json(100, 90000, 90000) + "]}]"),
               "mode \"m\"'s palette \"dawn\" starts at 90000 s, outside the day"},
        BadDay{"mode_palette_ending_before_its_start",
               maker_file("[{\"name\": \"m\", \"modePaletteInfos\": [" + key_json(100, 5000, 4000) + "]}]"),
               "mode \"m\"'s palette \"dawn\" ends at 4000 s, not between its start (5000 s)"},
        BadDay{"two_palettes_of_one_id",
               R"({"format": {"version": 2}, "data": {"width": 1, "height": 1, "pixels": [0],
                   "paletteInfos": [{"id": 1, "name": "a", "colors": [[0,0,0]]}, {"id": 1, "name": "b", "colors": [[0,0,0]]}]}})",
               "two palettes have the id 1"},
        BadDay{"no_palettes", R"({"format": {"version": 2}, "data": {"width": 1, "height": 1, "pixels": [0]}})",
               "the Living Worlds Maker file has no paletteInfos"},
        BadDay{"worlds_base_without_pixels", R"({"base": {"width": 1, "height": 1, "colors": [[0,0,0]]}, "timeline": {}})",
               "the worlds file's base scene has no pixels"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
