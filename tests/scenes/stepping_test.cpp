// SPDX-License-Identifier: MIT
// The stepping of scenes (scene/), against a model written here from the
// rules as a reader of the module would state them: whole steps are taken
// one at a time from the first palette, the swings follow their real shift
// computed in long double, and blend mixes the colour that stands at an
// entry with the one that comes there next. Times are chosen by the tests,
// as the player gives them (its speed and pause are its own).
#include <gtest/gtest.h>

#include <cmath>

#include "scene/clock.h"
#include "scene/scene.h"

namespace {

using scene::Fraction;
using scene::make_fraction;
using scene::Motion;
using scene::Palette;
using scene::Range;
using scene::Rgb;

Rgb colour(int i) {
    return {static_cast<uint8_t>(i), static_cast<uint8_t>((i * 37 + 11) % 256), static_cast<uint8_t>(255 - i)};
}

Range listed(std::vector<uint8_t> entries, Fraction rate, Motion motion = Motion::cycle, bool reverse = false,
             int swing_half = 0) {
    Range range;
    range.entries = std::move(entries);
    range.rate = rate;
    range.motion = motion;
    range.reverse = reverse;
    range.swing_half = swing_half;
    return range;
}

Range span(int low, int high, Fraction rate, Motion motion = Motion::cycle, bool reverse = false,
           int swing_half = 0) {
    std::vector<uint8_t> entries;
    for (int i = low; i <= high; ++i) entries.push_back(static_cast<uint8_t>(i));
    return listed(entries, rate, motion, reverse, swing_half);
}

scene::Scene scene_of(std::vector<Range> ranges) {
    scene::Scene s;
    s.width = 1;
    s.height = 1;
    s.pixels = {0};
    for (int i = 0; i < 256; ++i) s.palette[i] = colour(i);
    s.ranges = std::move(ranges);
    return s;
}

// t x rate as whole steps and the fraction of the next one, exactly.
struct Steps {
    int64_t whole;
    int64_t part_num;
    int64_t part_den;
};
Steps steps_of(const Fraction& t, const Fraction& rate) {
    const __int128 num = static_cast<__int128>(t.num) * rate.num;
    const __int128 den = static_cast<__int128>(t.den) * rate.den;
    return {static_cast<int64_t>(num / den), static_cast<int64_t>(num % den), static_cast<int64_t>(den)};
}

// One forward step of a list: the colour at entries[j] goes to entries[j + 1];
// reverse the other way.
void step_once(const Range& range, bool down, Palette* p) {
    const size_t n = range.entries.size();
    Palette before = *p;
    for (size_t j = 0; j < n; ++j) {
        const size_t to = down ? (j + n - 1) % n : (j + 1) % n;
        (*p)[range.entries[to]] = before[range.entries[j]];
    }
}

// The range's colours moved `places` steps from the first palette.
Palette moved(const scene::Scene& s, const Range& range, int64_t places, bool down) {
    Palette p = s.palette;
    const int64_t n = static_cast<int64_t>(range.entries.size());
    for (int64_t k = 0; k < ((places % n) + n) % n; ++k) step_once(range, down, &p);
    return p;
}

uint8_t mixed(uint8_t a, uint8_t b, long double f) { return static_cast<uint8_t>(std::floor(a * (1 - f) + b * f)); }

// The model: the palette range shows at t, blended by fraction f between
// `now` and `next`.
void mix_into(const Range& range, const Palette& now, const Palette& next, long double f, Palette* out) {
    for (uint8_t e : range.entries) {
        (*out)[e] = {mixed(now[e].r, next[e].r, f), mixed(now[e].g, next[e].g, f), mixed(now[e].b, next[e].b, f)};
    }
}

// The real shift of the motions that follow one, from their definitions,
// `later` steps after t.
long double real_shift(const Range& range, const Fraction& t, long double later = 0) {
    const long double n = static_cast<long double>(range.entries.size());
    const long double tr = static_cast<long double>(t.num) / t.den * range.rate.num / range.rate.den + later;
    if (range.motion == Motion::back_and_forth) {
        const long double a = std::fmod(tr, 2 * n);
        return a < n ? a : 2 * n - a;
    }
    const long double a = std::fmod(tr, n);
    const long double scale = range.motion == Motion::sine_quarter ? 4 : 2;
    return (std::sin(2 * 3.14159265358979323846L * a / n) + 1) * n / scale;
}

Palette model(const scene::Scene& s, const Fraction& t, bool blend) {
    Palette out = s.palette;
    for (const Range& range : s.ranges) {
        const Steps steps = steps_of(t, range.rate);
        const long double f = blend ? static_cast<long double>(steps.part_num) / steps.part_den : 0;
        Palette now = s.palette;
        Palette next = s.palette;
        switch (range.motion) {
        case Motion::cycle:
            now = moved(s, range, steps.whole, range.reverse);
            next = moved(s, range, steps.whole + 1, range.reverse);
            break;
        case Motion::swing: {
            // Taken a step at a time: h steps one way, h back, and again.
            const int64_t h = range.swing_half;
            int64_t shift = 0;
            int64_t after = 0;
            for (int64_t k = 0; k <= steps.whole % (2 * h); ++k) {
                shift = after;
                after += (k % (2 * h)) < h ? 1 : -1;
            }
            now = moved(s, range, shift, range.reverse);
            next = moved(s, range, after, range.reverse);
            break;
        }
        default: {
            // Without blend, the shift that holds just after t: a millionth
            // of a step later.
            const long double shift = real_shift(range, t, blend ? 0 : 1e-6L);
            const int64_t whole = static_cast<int64_t>(std::floor(shift));
            now = moved(s, range, whole, range.reverse);
            next = moved(s, range, whole + 1, range.reverse);
            mix_into(range, now, next, blend ? shift - whole : 0, &out);
            continue;
        }
        }
        mix_into(range, now, next, f, &out);
    }
    return out;
}

std::string text(const Palette& p, const Range& range) {
    std::string out;
    for (uint8_t e : range.entries) {
        out += std::to_string(e) + "=" + std::to_string(p[e].r) + "," + std::to_string(p[e].g) + "," +
               std::to_string(p[e].b) + " ";
    }
    return out;
}

// Ranges of every kind, each at its own rate.
const std::vector<Range>& every_kind() {
    static const std::vector<Range> ranges = {
        span(2, 9, scene::rate_from_crng(2731)),                      // forward, about 10 a second
        span(10, 14, scene::rate_from_crng(4096), Motion::cycle, true),  // reverse, 15 a second
        span(20, 30, make_fraction(1193182, 131072), Motion::swing, true, 10),  // the viewer's swing
        span(31, 36, make_fraction(7, 3), Motion::swing, false, 3),    // a swing shorter than the list
        span(40, 47, make_fraction(7, 2), Motion::back_and_forth),
        span(50, 59, make_fraction(5, 1), Motion::sine_quarter),
        span(60, 63, make_fraction(3, 4), Motion::sine_half),
        span(70, 72, scene::rate_from_delay_us(300000)),              // CCRT: 0.3 s a step
        listed({90, 85, 99, 80}, scene::rate_from_crng(1000)),         // DRNG: registers as listed
    };
    return ranges;
}

const Fraction TIMES[] = {
    make_fraction(0, 1),        make_fraction(1, 3),      make_fraction(7, 10),
    make_fraction(5, 2),        make_fraction(1337, 100), make_fraction(700001, 7),
    make_fraction(86400 * 365 + 1, 9), scene::seconds_from_ns(int64_t{1} << 62),
};

TEST(Stepping, EveryRangeAtItsOwnRateMatchesTheModel) {
    const scene::Scene s = scene_of(every_kind());
    for (const Fraction& t : TIMES) {
        for (bool blend : {false, true}) {
            Palette got;
            scene::palette_at(s, t, blend, &got);
            const Palette want = model(s, t, blend);
            for (const Range& range : s.ranges) {
                EXPECT_EQ(text(got, range), text(want, range))
                    << "t = " << t.num << "/" << t.den << (blend ? " with" : " without") << " blend, range from "
                    << int(range.entries.front());
            }
            for (int i = 0; i < 256; ++i) {
                if (i >= 100) {
                    EXPECT_EQ(got[i], s.palette[i]) << "entry " << i << " is in no range";
                }
            }
        }
    }
}

TEST(Stepping, StepsAtAndPositionCountWholeSteps) {
    const Range forward = span(2, 9, scene::rate_from_crng(2731));
    // 2731 CRNG units: 60 x 2731 / 16384 steps a second, 10.00122...
    EXPECT_EQ(scene::steps_at(forward, make_fraction(1, 1)), 10);
    EXPECT_EQ(scene::steps_at(forward, make_fraction(16384, 2731 * 60)), 1);     // the first step, exactly
    EXPECT_EQ(scene::steps_at(forward, make_fraction(16384 - 1, 2731 * 60)), 0);  // just before it
    EXPECT_EQ(scene::steps_at(forward, make_fraction(1000, 1)), 10001);
    const scene::Position at = scene::position_at(forward, make_fraction(1000, 1));
    EXPECT_EQ(at.shift, 10001 % 8);
    EXPECT_EQ(at.next, (10001 + 1) % 8);
    // What is left of 1000 s x 163860 / 16384 past its whole steps.
    EXPECT_TRUE(at.towards == make_fraction(163860000 % 16384, 16384));

    const Range ccrt = span(0, 3, scene::rate_from_delay_us(1250000));  // 1.25 s a step
    EXPECT_EQ(scene::steps_at(ccrt, make_fraction(5, 1)), 4);
    EXPECT_EQ(scene::steps_at(ccrt, make_fraction(4999999, 1000000)), 3);
    // At the edge of what the readers give and a showing reaches (the
    // fastest rate, 2^24 steps a second, at 2^63 - 1 ns): still exact, and
    // the next step still comes after.
    const Range fastest = span(0, 3, scene::rate_from_crng(int64_t{1} << 24));
    const Fraction late = scene::seconds_from_ns(INT64_MAX);
    const int64_t late_steps = static_cast<int64_t>(static_cast<__int128>(INT64_MAX) * 61440 / 1000000000);
    EXPECT_EQ(scene::steps_at(fastest, late), late_steps);
    Fraction after;
    ASSERT_TRUE(scene::next_step_after(scene_of({fastest}), late, &after));
    EXPECT_TRUE(late < after);
    EXPECT_TRUE(after == make_fraction(late_steps + 1, 61440));
    // A range that cannot move stays where it is.
    EXPECT_EQ(scene::steps_at(span(5, 5, make_fraction(10, 1)), make_fraction(100, 1)), 0);
    EXPECT_EQ(scene::steps_at(span(5, 9, make_fraction(0, 1)), make_fraction(100, 1)), 0);
}

TEST(Stepping, BlendMixesTheColourStandingAndTheOneComingByTheFractionPassed) {
    // Two entries, a step a second: at t = 1/4 entry 0 shows its own colour
    // a quarter of the way to entry 1's, the one that comes next.
    scene::Scene s = scene_of({span(0, 1, make_fraction(1, 1))});
    s.palette[0] = {0, 100, 255};
    s.palette[1] = {200, 0, 55};
    Palette got;
    scene::palette_at(s, make_fraction(1, 4), true, &got);
    EXPECT_EQ(got[0], (Rgb{50, 75, 205}));  // floor(0.75 a + 0.25 b) per channel
    EXPECT_EQ(got[1], (Rgb{150, 25, 105}));
    scene::palette_at(s, make_fraction(1, 4), false, &got);
    EXPECT_EQ(got[0], s.palette[0]);
    // Back and forth over 4 entries at 1 a second: at 5.5 s the shift is
    // 8 - 5.5 = 2.5, half way between shifts 2 and 3.
    scene::Scene b = scene_of({span(0, 3, make_fraction(1, 1), Motion::back_and_forth)});
    const scene::Position p = scene::position_at(b.ranges[0], make_fraction(11, 2));
    EXPECT_EQ(p.shift, 2);
    EXPECT_EQ(p.next, 3);
    EXPECT_TRUE(p.towards == make_fraction(1, 2));
    scene::palette_at(b, make_fraction(11, 2), true, &got);
    // Entry 0 after 2 forward places shows colour 2, after 3 colour 1.
    EXPECT_EQ(got[0], (Rgb{1, static_cast<uint8_t>((colour(2).g + colour(1).g) / 2), 253}));
}

TEST(Stepping, NextStepIsTheFirstChangeOfAnyStepwiseRange) {
    // 10 and 3 steps a second: after 0.25 s the next step is the faster
    // range's at 0.3 s; after 0.3 s the slower range's at 1/3 s.
    const scene::Scene s = scene_of({span(0, 3, make_fraction(10, 1)), span(10, 12, make_fraction(3, 1), Motion::swing, false, 2),
                                     span(20, 27, make_fraction(50, 1), Motion::sine_half)});
    Fraction next;
    ASSERT_TRUE(scene::next_step_after(s, make_fraction(1, 4), &next));
    EXPECT_TRUE(next == make_fraction(3, 10));
    ASSERT_TRUE(scene::next_step_after(s, make_fraction(3, 10), &next));
    EXPECT_TRUE(next == make_fraction(1, 3));
    // Between t and the next step the stepwise ranges stand still; at it,
    // one moves.
    const scene::Scene stepwise = scene_of({s.ranges[0], s.ranges[1]});
    for (const Fraction& t : TIMES) {
        ASSERT_TRUE(scene::next_step_after(stepwise, t, &next));
        EXPECT_TRUE(t < next);
        Palette at_t, before, at_next;
        scene::palette_at(stepwise, t, false, &at_t);
        scene::palette_at(stepwise, next - make_fraction(1, 1000000000), false, &before);
        scene::palette_at(stepwise, next, false, &at_next);
        EXPECT_EQ(at_t, before);
        EXPECT_NE(at_t, at_next);
    }
    // Only ranges that change between steps: none to wait for.
    EXPECT_FALSE(scene::next_step_after(scene_of({s.ranges[2]}), make_fraction(0, 1), &next));
}

TEST(Stepping, AStartedStepShowsAtOnceAndAWholeOneAtItsInstant) {
    // 4 entries at 10 steps a second, counted as ceil(10 t): a step shows as
    // soon as it has started, and at 0.1 s, where 10 t is whole, the shift
    // is 1 itself.
    Range started = span(0, 3, make_fraction(10, 1));
    started.started_steps_show = true;
    const Fraction ns = make_fraction(1, 1000000000);
    struct Case {
        Fraction t;
        int64_t shift;
    };
    for (const Case& c : {Case{make_fraction(0, 1), 0}, Case{ns, 1}, Case{make_fraction(1, 20), 1},
                          Case{make_fraction(1, 10), 1}, Case{make_fraction(1, 10) + ns, 2},
                          Case{make_fraction(3, 10), 3}, Case{make_fraction(9, 20), 1}, Case{make_fraction(60, 1), 0}}) {
        EXPECT_EQ(scene::position_at(started, c.t).held, c.shift) << c.t.num << "/" << c.t.den;
        EXPECT_EQ(scene::steps_at(started, c.t) % 4, c.shift);
    }
    // A player waking at each next step, from the start at wall time 5 s
    // at half speed: it wakes once a step, and each wake shows the new
    // shift while the nanosecond before still shows the old one.
    const scene::Scene s = scene_of({started});
    scene::SceneClock clock;
    constexpr int64_t S = 1000000000;
    clock.start(5 * S);
    clock.set_speed(make_fraction(1, 2), 5 * S);
    auto shown = [&](int64_t wall) {
        return scene::position_at(started, scene::seconds_from_ns(clock.scene_ns(wall))).held;
    };
    int64_t now = 5 * S;
    int wakes = 0;
    while (now < 7 * S) {
        const int64_t next = clock.next_step_wall_ns(s, now);
        ASSERT_GT(next, now);
        EXPECT_EQ(shown(next - 1), shown(now)) << next;
        EXPECT_EQ(shown(next), (shown(now) + 1) % 4) << next;
        now = next;
        ++wakes;
    }
    EXPECT_EQ(wakes, 11) << "the steps that start at 0, 0.1, ..., 1 s of the scene's time";
}

TEST(Stepping, AFrameStartingOnAStepShowsTheStateThatHoldsDuringIt) {
    // A frame shows the state just after its start. Where the real shift of
    // a back-and-forth range or a sine swing comes down onto a whole shift,
    // that shift stands for an instant only; where rounding would lose a
    // whole value (sin(pi/6) is 1/2), it must still be reached.
    struct Case {
        const char* what;
        Range range;
        Fraction t;
        int64_t shift;  // what holds from t on, by the definitions
    };
    const Fraction rate = make_fraction(15, 2);  // 7.5 steps a second
    const Case cases[] = {
        // 5 entries: a = 7.5 t mod 10, coming down as 10 - a from a = 5.
        {"back and forth, down onto 4", span(0, 4, rate, Motion::back_and_forth), make_fraction(4, 5), 3},
        {"back and forth, down onto 1", span(0, 4, rate, Motion::back_and_forth), make_fraction(6, 5), 0},
        {"back and forth, at the top", span(0, 4, rate, Motion::back_and_forth), make_fraction(2, 3), 4},
        {"back and forth, going up", span(0, 4, rate, Motion::back_and_forth), make_fraction(2, 5), 3},
        {"back and forth, at the bottom", span(0, 4, rate, Motion::back_and_forth), make_fraction(4, 3), 0},
        // 8 entries, a step a second: s = (sin(2 pi t / 8) + 1) x 2.
        {"sine quarter, the top", span(0, 7, make_fraction(1, 1), Motion::sine_quarter), make_fraction(2, 1), 3},
        {"sine quarter, falling through 0", span(0, 7, make_fraction(1, 1), Motion::sine_quarter), make_fraction(4, 1), 1},
        {"sine quarter, rising through 0", span(0, 7, make_fraction(1, 1), Motion::sine_quarter), make_fraction(0, 1), 2},
        {"sine quarter, rising through 1/2", span(0, 7, make_fraction(1, 1), Motion::sine_quarter), make_fraction(2, 3), 3},
        {"sine quarter, falling through 1/2", span(0, 7, make_fraction(1, 1), Motion::sine_quarter), make_fraction(10, 3), 2},
        {"sine quarter, falling through -1/2", span(0, 7, make_fraction(1, 1), Motion::sine_quarter), make_fraction(14, 3), 0},
        {"sine quarter, the bottom", span(0, 7, make_fraction(1, 1), Motion::sine_quarter), make_fraction(6, 1), 0},
        // 4 entries, half: s = (sin(2 pi t / 4) + 1) x 2; at the top 4, held 3.
        {"sine half, the top", span(0, 3, make_fraction(1, 1), Motion::sine_half), make_fraction(1, 1), 3},
        {"sine half, rising through 1/2", span(0, 3, make_fraction(1, 1), Motion::sine_half), make_fraction(1, 3), 3},
    };
    for (const Case& c : cases) {
        const scene::Scene s = scene_of({c.range});
        Palette got, just_after;
        scene::palette_at(s, c.t, false, &got);
        EXPECT_EQ(text(got, c.range), text(moved(s, c.range, c.shift, false), c.range)) << c.what;
        // A nanosecond later, off the boundary, the same state holds.
        scene::palette_at(s, c.t + make_fraction(1, 1000000000), false, &just_after);
        EXPECT_EQ(text(just_after, c.range), text(got, c.range)) << c.what;
    }
    // With blend the mix is continuous: at the instant it is the whole shift
    // itself, as the mix of the one below it all the way.
    const scene::Scene b = scene_of({span(0, 4, rate, Motion::back_and_forth)});
    Palette blended;
    scene::palette_at(b, make_fraction(4, 5), true, &blended);
    EXPECT_EQ(text(blended, b.ranges[0]), text(moved(b, b.ranges[0], 4, false), b.ranges[0]));
}

TEST(Stepping, PeriodsAreExactAndTheSceneRepeatsAfterTheirLeastCommonMultiple) {
    struct Case {
        Range range;
        Fraction period;
    };
    const Case cases[] = {
        {span(2, 9, scene::rate_from_crng(2731)), make_fraction(8 * 16384, 60 * 2731)},
        {span(20, 30, make_fraction(1193182, 131072), Motion::swing, true, 10), make_fraction(20 * 131072, 1193182)},
        {span(40, 47, make_fraction(7, 2), Motion::back_and_forth), make_fraction(16 * 2, 7)},
        {span(50, 59, make_fraction(5, 1), Motion::sine_quarter), make_fraction(2, 1)},
        {span(70, 72, scene::rate_from_delay_us(300000)), make_fraction(9, 10)},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(scene::range_period(c.range) == c.period) << int(c.range.entries.front());
    }
    // 8 entries at 10/s (0.8 s) and 5 at 15/s (1/3 s): lcm(4/5, 1/3) = 4 s.
    const scene::Scene s = scene_of({span(0, 7, make_fraction(10, 1)), span(10, 14, make_fraction(15, 1), Motion::cycle, true),
                                     span(20, 23, make_fraction(4, 1), Motion::back_and_forth)});
    Fraction period;
    ASSERT_TRUE(scene::scene_period(s, &period));
    EXPECT_TRUE(period == make_fraction(4, 1));
    for (const Fraction& t : TIMES) {
        Palette a, b;
        scene::palette_at(s, t, true, &a);
        scene::palette_at(s, t + period, true, &b);
        EXPECT_EQ(a, b) << t.num << "/" << t.den;
    }
    Palette start, half;
    scene::palette_at(s, make_fraction(0, 1), false, &start);
    scene::palette_at(s, make_fraction(2, 1), false, &half);
    EXPECT_NE(start, half);
    // The whole of every kind above together; nothing moving gives 0.
    ASSERT_TRUE(scene::scene_period(scene_of(every_kind()), &period));
    for (const Range& range : every_kind()) {
        const Fraction turns = period / scene::range_period(range);
        EXPECT_EQ(turns.den, 1) << int(range.entries.front());
    }
    ASSERT_TRUE(scene::scene_period(scene_of({span(3, 3, make_fraction(5, 1))}), &period));
    EXPECT_EQ(period.num, 0);
}

}  // namespace
