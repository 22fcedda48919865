// SPDX-License-Identifier: MIT
#include "scene/day.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <iterator>

#include "scene/exact.h"

namespace scene {

namespace {

// ---- The generator: splitmix64, and uniform whole numbers by multiply and
// shift ----

class Generator {
public:
    // The seed is the whole state, so equal seeds give equal sequences, and with them equal plans.
    explicit Generator(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        state_ += 0x9E3779B97F4A7C15ull;
        uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // low..high, both included.
    int64_t between(int64_t low, int64_t high) {
        // The span is kept in 128 bits because a full range would need 2^64, one more than 64 bits
        // hold. high must not be below low.
        const unsigned __int128 span = static_cast<unsigned __int128>(high - low) + 1;
        // The top 64 bits of the product are a number from 0 to span - 1: with a span of 4, a draw
        // three quarters up the 64-bit range gives 3. Each call takes exactly one draw, so the
        // order of calls decides a plan.
        return low + static_cast<int64_t>((static_cast<unsigned __int128>(next()) * span) >> 64);
    }

private:
    uint64_t state_;
};

// ---- Mixing ----

// One channel mixed from a towards b by f, 0 <= f <= 1: a + (b - a) f,
// exactly, rounded to the nearest, halves to even.
uint8_t mix_channel_nearest_even(uint8_t a, uint8_t b, const Fraction& f) {
    const Wide num = static_cast<Wide>(a) * (f.den - f.num) + static_cast<Wide>(b) * f.num;
    Wide whole = num / f.den;
    const Wide twice_rest = 2 * (num - whole * f.den);
    if (twice_rest > f.den || (twice_rest == f.den && whole % 2 != 0)) ++whole;
    return static_cast<uint8_t>(whole);
}

void mix_palettes(const Palette& a, const Palette& b, const Fraction& f, FadeRounding rounding, Palette* out) {
    auto mix = rounding == FadeRounding::nearest_even ? mix_channel_nearest_even : mix_channel;
    for (int i = 0; i < 256; ++i) {
        (*out)[i] = Rgb{mix(a[i].r, b[i].r, f), mix(a[i].g, b[i].g, f), mix(a[i].b, b[i].b, f)};
    }
}

// Where a mode stands at a time of day: palette `from` held (f = 0), or
// fading to `to` by f = (tod - fade_start) / (fade_end - fade_start).
struct ModeAt {
    int from = 0;
    // Read only while fading is true; otherwise it stays 0 whatever palette comes next.
    int to = 0;
    Fraction fade_start;
    Fraction fade_end;
    Fraction f;
    bool fading = false;
    // The next moment (seconds of the day, > tod) at which the mode's keys
    // begin or end a hold; none past this day when `bounded` is false.
    Fraction next_bound;
    bool bounded = false;
    // A timeline's fade is measured from its time of the day before when
    // tod comes before its first time: fade times are then tod + a day.
    Fraction offset;
    // With timeline times 06:00 and 20:00, 02:00 belongs to the fade begun at 20:00 the day
    // before: 7200 + 86400 = 93600, which lies between 72000 and 108000. in_day takes the offset
    // off again, so every moment handed outside is in this day's seconds.
    Fraction fade_time(const Fraction& tod) const { return tod + offset; }
    Fraction in_day(const Fraction& fade_moment) const { return fade_moment - offset; }
};

// Needs at least one key, with the keys in order of start. A timeline fades all the way from each
// time to the next, round midnight; other modes hold a palette from a key's start to its end and
// fade only in the gap before the next key.
ModeAt mode_at(const Day& day, const DayMode& mode, const Fraction& tod) {
    ModeAt at;
    const std::vector<DayKey>& keys = mode.keys;
    const size_t n = keys.size();
    const Fraction day_length{DAY_SECONDS, 1};
    // The last key started at or before tod.
    size_t i = n;
    for (size_t k = 0; k < n; ++k) {
        // Later keys overwrite earlier ones, so of several with the same start the last counts. i
        // stays n when no key has started yet.
        if (Fraction{keys[k].start, 1} <= tod) i = k;
    }
    auto bound = [&](const Fraction& moment) {
        // Keeps the earliest moment strictly after tod, so callers may offer moments in any order
        // and offer ones already past.
        if (tod < moment && (!at.bounded || moment < at.next_bound)) {
            at.next_bound = moment;
            at.bounded = true;
        }
    };
    if (day.timeline) {
        // Round the clock: before the first time, the last one of the day
        // before is in charge.
        if (i == n) {
            i = n - 1;
            at.offset = day_length;
        }
        const Fraction shifted = at.fade_time(tod);
        at.from = keys[i].palette;
        // A single time has nothing to fade to, so its palette holds all day, with no bound.
        if (n == 1) {
            return at;
        }
        const size_t j = (i + 1) % n;
        at.to = keys[j].palette;
        const Fraction start{keys[i].start, 1};
        Fraction end{keys[j].start, 1};
        // The wrap from the last time to the first crosses midnight. Adding a day keeps end after
        // start, so the division for f has a positive length.
        if (j <= i) end = end + day_length;
        at.fade_start = start;
        at.fade_end = end;
        at.fading = true;
        // In the 06:00 and 20:00 example at 02:00, f is (93600 - 72000) / (108000 - 72000) = 3/5.
        at.f = (shifted - start) / (end - start);
        // In this day's seconds, the next time of the timeline.
        bound(at.in_day(end));
        return at;
    }
    if (i == n) {
        // Before the first key, it holds.
        at.from = keys[0].palette;
        bound(Fraction{keys[0].start, 1});
        return at;
    }
    at.from = keys[i].palette;
    // The last key's own end is not looked at: its palette stays until midnight.
    if (i + 1 == n) {
        return at;  // after the last one's start, it holds
    }
    const int64_t next_start = keys[i + 1].start;
    // A key that runs past the next one's start is cut there, so the next key takes over at its
    // start without a fade.
    const int64_t hold_end = std::min(keys[i].end, next_start);
    // The second test keeps a gap of no length away from the division below. Both moments are
    // offered; bound drops the ones not after tod and keeps the nearer.
    if (tod < Fraction{hold_end, 1} || hold_end == next_start) {
        bound(Fraction{hold_end, 1});
        bound(Fraction{next_start, 1});
        return at;
    }
    at.to = keys[i + 1].palette;
    at.fade_start = Fraction{hold_end, 1};
    at.fade_end = Fraction{next_start, 1};
    at.fading = true;
    // A hold ending at 08:00 with the next key at 10:00 gives, at 08:30, 1800 / 7200 = 1/4.
    at.f = (tod - at.fade_start) / (at.fade_end - at.fade_start);
    bound(at.fade_end);
    return at;
}

void mode_colours(const Day& day, const ModeAt& at, Palette* out) {
    if (!at.fading) {
        *out = day.palettes[static_cast<size_t>(at.from)].colours;
        return;
    }
    mix_palettes(day.palettes[static_cast<size_t>(at.from)].colours, day.palettes[static_cast<size_t>(at.to)].colours,
                 at.f, day.fade_rounding, out);
}

// The first moment, at or after tod, at which a channel of the mix of a
// and b by f = (tod - start) / (end - start) changes; false when none does
// before the end. Rounded down, a + (b - a) f changes where |b - a| f is
// whole (rising at that moment, falling just after it); rounded to the
// nearest, where it is a whole number and a half (at that moment or just
// after it, as the half goes to the even side).
bool next_mix_change(const Palette& a, const Palette& b, const Fraction& start, const Fraction& end,
                     const Fraction& tod, FadeRounding rounding, Fraction* out) {
    const Fraction length = end - start;
    const Fraction f = (tod - start) / length;
    // The least f' >= f (or > f, where the change came at f itself) at which
    // some channel changes: tracked as the least fraction.
    bool found = false;
    Fraction best;
    // The moments depend on the size of the move, its direction (rounded
    // down) or its first value's parity (to the nearest).
    bool seen[2][256] = {};
    for (int i = 0; i < 256; ++i) {
        const int pairs[3][2] = {{a[i].r, b[i].r}, {a[i].g, b[i].g}, {a[i].b, b[i].b}};
        for (const auto& pair : pairs) {
            const int d = pair[1] - pair[0];
            if (d == 0) continue;
            const int size = d > 0 ? d : -d;
            const bool nearest = rounding == FadeRounding::nearest_even;
            bool& known = seen[nearest ? pair[0] % 2 : d > 0][size];
            if (known) continue;
            known = true;
            const Wide df_num = static_cast<Wide>(size) * f.num;
            Fraction at;
            if (nearest) {
                // The least half j + 1/2 at or above |d| f; at it exactly,
                // the value there is a + j or a - j made even: the change is
                // still to come (just after it) when a + j is even.
                Wide j = ceil_div(2 * df_num - f.den, 2 * static_cast<Wide>(f.den));
                if (j < 0) j = 0;
                if ((2 * j + 1) * f.den == 2 * df_num && (pair[0] + j) % 2 != 0) ++j;
                if (j >= size) continue;
                at = make_fraction(static_cast<int64_t>(2 * j + 1), 2 * static_cast<int64_t>(size));
            } else {
                // Rising: the next whole value of d f above it; falling: the
                // next whole value of |d| f at or above it (the floor drops
                // just after).
                const Wide j = d > 0 ? floor_div(df_num, f.den) + 1 : ceil_div(df_num, f.den);
                if (j > size) continue;
                at = make_fraction(static_cast<int64_t>(j), size);
            }
            if (!found || at < best) {
                best = at;
                found = true;
            }
        }
    }
    if (!found) {
        return false;
    }
    *out = start + best * length;
    return true;
}

// round(v) with halves up, for v = num / den, den > 0.
int64_t round_half_up(Wide num, Wide den) { return saturate(floor_div(2 * num + den, 2 * den)); }

// An event's corner along one axis at tod: from + (to - from) (tod - start) / duration.
int64_t place_on(int64_t from, int64_t to, int64_t start, int64_t duration, const Fraction& tod) {
    // The position is put over duration * u.den so that only the final rounding loses anything.
    // From 10 to 20 in 40 seconds, 10 seconds in: (400 + 100) / 40 = 12.5, which rounds to 13.
    // duration must be above 0.
    const Fraction u = tod - Fraction{start, 1};
    const Wide num = static_cast<Wide>(from) * duration * u.den + static_cast<Wide>(to - from) * u.num;
    return round_half_up(num, static_cast<Wide>(duration) * u.den);
}

// The next moment, at or after tod, at which the rounded corner along one
// axis changes; false when it does not move.
bool next_place_change(int64_t from, int64_t to, int64_t start, int64_t duration, const Fraction& tod, Fraction* out) {
    // A still axis has no next change, and the division by to - from below would be by zero.
    if (from == to) {
        return false;
    }
    const int64_t now = place_on(from, to, start, duration, tod);
    // Rising: it becomes now + 1 where v = now + 1/2; falling: it becomes
    // now - 1 just after v = now - 1/2.
    const Fraction target = to > from ? make_fraction(2 * now + 1, 2) : make_fraction(2 * now - 1, 2);
    // Solves the straight line for the time it meets the target. From 0 to 10 in 100 seconds,
    // starting at 0: the target is 1/2, reached 0.5 * 100 / 10 = 5 seconds in. Once the corner has
    // rounded to its final place the answer lies past the event's end, so the caller must offer
    // that end as well.
    const Fraction moved = target - Fraction{from, 1};
    *out = Fraction{start, 1} + moved * Fraction{duration, 1} / Fraction{to - from, 1};
    return true;
}

const char* motion_name(const Range& range) {
    switch (range.motion) {
    case Motion::cycle: return range.reverse ? "reverse" : "forward";
    case Motion::swing:
    case Motion::back_and_forth: return "back and forth";
    case Motion::sine_quarter: return "sine swing (quarter)";
    case Motion::sine_half: return "sine swing (half)";
    }
    return "";
}

std::string range_text(const Range& range) {
    char text[120];
    std::snprintf(text, sizeof text, "%d-%d %.3f steps/s %s", static_cast<int>(range.entries.front()),
                  static_cast<int>(range.entries.back()), to_double(range.rate), motion_name(range));
    return text;
}

bool same_range(const Range& a, const Range& b) {
    return a.entries == b.entries && a.motion == b.motion && a.reverse == b.reverse && a.rate == b.rate &&
           a.swing_half == b.swing_half;
}

std::string ranges_text(const std::vector<Range>& ranges) {
    std::string text;
    for (const Range& range : ranges) text += (text.empty() ? "" : ", ") + range_text(range);
    return text.empty() ? "no cycles" : text;
}

// A day palette's cycles beside the base's (the scene's ranges, which
// describe_scene has listed): "the base's ranges" when they are the same
// list; otherwise the ranges that differ, each palette range the base lacks
// or has with other motion ("with", a range being its entries), and each
// base range whose entries the palette does not cycle ("without"). A
// palette with no cycles, or none in common with the base, or only the
// order changed, is listed whole.
std::string cycles_text(const DayPalette& palette, const std::vector<Range>& base) {
    const auto same_list = [](const std::vector<Range>& a, const std::vector<Range>& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same_range);
    };
    if (palette.ranges.empty()) {
        return "no cycles";
    }
    if (same_list(palette.ranges, base)) {
        return "the base's ranges";
    }
    std::vector<Range> with;
    bool shared = false;
    for (const Range& range : palette.ranges) {
        const bool in_base = std::any_of(base.begin(), base.end(), [&](const Range& b) { return same_range(b, range); });
        shared = shared || in_base;
        if (!in_base) with.push_back(range);
    }
    std::string without;
    for (const Range& range : base) {
        const bool cycled = std::any_of(palette.ranges.begin(), palette.ranges.end(),
                                        [&](const Range& p) { return p.entries == range.entries; });
        if (!cycled) {
            without += (without.empty() ? "" : ", ") + std::to_string(range.entries.front()) + "-" +
                       std::to_string(range.entries.back());
        }
    }
    if (!shared || (with.empty() && without.empty())) {
        return ranges_text(palette.ranges);
    }
    std::string text = "the base's ranges";
    if (!with.empty()) text += ", with " + ranges_text(with);
    if (!without.empty()) text += (with.empty() ? ", without " : "; without ") + without;
    return text;
}

std::string mode_name(const Day& day, int mode) {
    const std::string& name = day.modes[static_cast<size_t>(mode)].name;
    return name.empty() ? "(unnamed)" : name;
}

}  // namespace

// ---- The plan ----

DayPlan plan_day(const Day& day, uint64_t seed) {
    DayPlan plan;
    // With no mode to pick from, the draw of 0..modes - 1 would have no values; callers get a plan
    // without stretches.
    if (day.modes.empty()) {
        return plan;
    }
    if (day.timeline) {
        // next equal to mode and fade_start at the day's end is how a stretch says it has no fade.
        // A timeline returns here, so it gets no events.
        plan.stretches.push_back({0, 0, 0, DAY_SECONDS, DAY_SECONDS});
        return plan;
    }
    Generator generator(seed);
    const int64_t modes = static_cast<int64_t>(day.modes.size());
    // pick and hold share the generator with the fades and events below. Adding, dropping or
    // reordering a draw changes the plan of a given seed.
    auto pick = [&] { return static_cast<int>(generator.between(0, modes - 1)); };
    auto hold = [&] { return generator.between(3600, 4 * 3600); };
    int mode = pick();
    int64_t start = 0;
    int64_t hold_end = hold();
    for (;;) {
        if (hold_end >= DAY_SECONDS) {
            plan.stretches.push_back({mode, mode, start, DAY_SECONDS, DAY_SECONDS});
            break;
        }
        const int next = pick();
        if (next == mode) {
            // Picking the same mode again lengthens the hold by another 1 to 4 hours instead of
            // adding a stretch. With a single mode this repeats until the day is full.
            hold_end += hold();
            continue;
        }
        // A fade takes 5 to 30 minutes but is cut at midnight: a hold ending at 23:50 (85800) with
        // a 20 minute fade would end at 87000, so it ends at 86400 and runs in 10 minutes. Its
        // length stays above 0, which day_state_at divides by.
        const int64_t end = std::min(hold_end + generator.between(5 * 60, 30 * 60), DAY_SECONDS);
        plan.stretches.push_back({mode, next, start, hold_end, end});
        if (end >= DAY_SECONDS) {
            break;
        }
        mode = next;
        // Each stretch begins where the last one ended, so the day has no gaps; stretch_at finds
        // its stretch by the end alone.
        start = end;
        hold_end = end + hold();
    }
    for (size_t e = 0; e < day.events.size(); ++e) {
        const int64_t duration = day.events[e].duration;
        // place_on divides by the duration, and as a gap may be 0 seconds, only the duration is
        // sure to move the loop below on.
        if (duration <= 0) continue;
        int64_t last_end = 0;
        for (;;) {
            // Up to an hour passes between two showings of the same event. Events are laid out
            // separately, so different ones may overlap.
            const int64_t begin = last_end + generator.between(0, 3600);
            // The long duration is ruled out first, so the sum cannot overflow. A showing must end
            // before midnight, so none carries over into the next day's plan.
            if (duration >= DAY_SECONDS || begin + duration >= DAY_SECONDS) break;
            plan.events.push_back({static_cast<int>(e), begin, begin + duration});
            last_end = begin + duration;
        }
    }
    // Overlays are later drawn in this order, so the event that started last lies on top; those
    // starting together keep the order of the day's list.
    std::stable_sort(plan.events.begin(), plan.events.end(),
                     [](const PlanEvent& a, const PlanEvent& b) { return a.start < b.start; });
    return plan;
}

DayPlan plan_mode(const Day& day, int mode, uint64_t seed) {
    // The full plan is drawn first and only its stretches are replaced, so the events are the same
    // as without a held mode. A mode outside the list leaves the plan as drawn.
    DayPlan plan = plan_day(day, seed);
    if (mode >= 0 && static_cast<size_t>(mode) < day.modes.size()) {
        plan.stretches.assign(1, PlanStretch{mode, mode, 0, DAY_SECONDS, DAY_SECONDS});
    }
    return plan;
}

int find_mode(const Day& day, const std::string& name) {
    for (size_t i = 0; i < day.modes.size(); ++i) {
        // The first of several equal names wins. The -1 for no match is also what DayPlanner takes
        // as no mode held.
        if (day.modes[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

// The day is read whenever a new plan is made, so it must outlive the planner. A negative mode
// holds none.
DayPlanner::DayPlanner(const Day* day, uint64_t first_seed, int mode) : day_(day), first_seed_(first_seed), mode_(mode) {}

const DayPlan& DayPlanner::plan(int64_t day_number) {
    auto found = plans_.find(day_number);
    if (found != plans_.end()) {
        return found->second;
    }
    // A showing passes a few days at a time: past 64, the day farthest from
    // this one goes, so the plans of the days near it stay where they are.
    if (plans_.size() >= 64) {
        // Only the first and last entries are compared, which finds the farthest day because the
        // map is in day order. A plan returned earlier by reference is gone once its day is
        // dropped here.
        auto far = plans_.begin();
        const auto last = std::prev(plans_.end());
        const auto distance = [&](int64_t d) { return d > day_number ? d - day_number : day_number - d; };
        if (distance(last->first) > distance(far->first)) far = last;
        plans_.erase(far);
    }
    DayPlan plan;
    if (day_) {
        // Unsigned addition wraps, so days before the first one get seeds too: day -1 uses
        // first_seed - 1. Coming back to a dropped day gives the same plan again.
        const uint64_t seed = first_seed_ + static_cast<uint64_t>(day_number);
        plan = mode_ >= 0 ? plan_mode(*day_, mode_, seed) : plan_day(*day_, seed);
    }
    return plans_.emplace(day_number, std::move(plan)).first->second;
}

// ---- The state ----

namespace {

// The day number and the time of day of `when`.
void split_day(const Fraction& when, int64_t* day_number, Fraction* tod) {
    // The floor keeps tod within the day for negative times: -3600 seconds is day -1 at 82800, or
    // 23:00.
    const Wide num = when.num;
    const Wide den = static_cast<Wide>(when.den) * DAY_SECONDS;
    *day_number = saturate(floor_div(num, den));
    *tod = when - Fraction{*day_number, 1} * Fraction{DAY_SECONDS, 1};
}

// Whether a showing of an event is drawn at tod: from its start through its
// end second.
bool showing(const PlanEvent& shown, const Fraction& tod) {
    return Fraction{shown.start, 1} <= tod && tod < Fraction{shown.end + 1, 1};
}

const PlanStretch* stretch_at(const DayPlan& plan, const Fraction& tod) {
    for (const PlanStretch& stretch : plan.stretches) {
        // Ends are exclusive, so at the very moment a fade ends the next stretch is already in
        // charge.
        if (tod < Fraction{stretch.end, 1}) return &stretch;
    }
    return plan.stretches.empty() ? nullptr : &plan.stretches.back();
}

}  // namespace

DayState day_state_at(const Scene& scene, DayPlanner& planner, const Fraction& when) {
    DayState state;
    const Day* day = scene.day.get();
    if (!day || day->modes.empty() || day->palettes.empty()) {
        state.colours = scene.palette;
        state.ranges = scene.ranges;
        return state;
    }
    int64_t number = 0;
    Fraction tod;
    split_day(when, &number, &tod);
    const DayPlan& plan = planner.plan(number);
    const PlanStretch* stretch = stretch_at(plan, tod);
    const int mode = stretch ? stretch->mode : 0;
    const ModeAt at = mode_at(*day, day->modes[static_cast<size_t>(mode)], tod);
    mode_colours(*day, at, &state.colours);
    state.ranges = day->palettes[static_cast<size_t>(at.from)].ranges;
    if (stretch && stretch->next != stretch->mode && Fraction{stretch->fade_start, 1} <= tod) {
        const ModeAt next_at = mode_at(*day, day->modes[static_cast<size_t>(stretch->next)], tod);
        Palette next;
        mode_colours(*day, next_at, &next);
        const Fraction g = (tod - Fraction{stretch->fade_start, 1}) /
                           Fraction{stretch->end - stretch->fade_start, 1};
        Palette mixed;
        mix_palettes(state.colours, next, g, day->fade_rounding, &mixed);
        state.colours = mixed;
    }
    for (const PlanEvent& shown : plan.events) {
        if (!showing(shown, tod)) continue;
        const DayEvent& event = day->events[static_cast<size_t>(shown.event)];
        // Through its end second it stands at its end.
        const Fraction at = std::min(tod, Fraction{shown.end, 1});
        state.overlays.push_back({event.overlay, place_on(event.start_x, event.end_x, shown.start, event.duration, at),
                                  place_on(event.start_y, event.end_y, shown.start, event.duration, at)});
    }
    return state;
}

// The day's colours arrive here already mixed; t is the scene time that moves the ranges, separate
// from the time of day.
void day_palette_at(const DayState& state, const Fraction& t, bool blend, Palette* out) {
    palette_at(state.colours, state.ranges, t, blend, out);
}

void day_palette_at(const Scene& scene, DayPlanner& planner, const Fraction& t, const Fraction& when, bool blend,
                    Palette* out) {
    day_palette_at(day_state_at(scene, planner, when), t, blend, out);
}

void day_pixels(const Scene& scene, const DayState& state, std::vector<uint8_t>* out) {
    *out = scene.pixels;
    const Day* day = scene.day.get();
    if (!day) {
        return;
    }
    for (const PlacedOverlay& placed : state.overlays) {
        // An overlay number outside the day's list is skipped.
        if (placed.overlay < 0 || static_cast<size_t>(placed.overlay) >= day->overlays.size()) continue;
        const Overlay& overlay = day->overlays[static_cast<size_t>(placed.overlay)];
        // Overlays may lie partly or wholly off the picture, with negative corners too. Clipping
        // leaves empty loops when nothing is visible.
        const int64_t x0 = std::max<int64_t>(placed.x, 0);
        const int64_t x1 = std::min<int64_t>(placed.x + overlay.width, scene.width);
        const int64_t y0 = std::max<int64_t>(placed.y, 0);
        const int64_t y1 = std::min<int64_t>(placed.y + overlay.height, scene.height);
        for (int64_t y = y0; y < y1; ++y) {
            // Shifted by placed.x so that the scene's x indexes both rows: with a corner at -5,
            // scene column 0 reads overlay column 5.
            const uint8_t* from = overlay.pixels.data() + (y - placed.y) * overlay.width - placed.x;
            uint8_t* to = out->data() + y * scene.width;
            for (int64_t x = x0; x < x1; ++x) {
                // Entry 0 in an overlay is see-through; other entries replace what is there,
                // earlier overlays included.
                if (from[x] != 0) to[x] = from[x];
            }
        }
    }
}

int64_t next_day_change_ns(const Scene& scene, DayPlanner& planner, int64_t day_ns) {
    const Day* day = scene.day.get();
    if (!day || day->modes.empty() || day->palettes.empty()) {
        return INT64_MAX;
    }
    // A day that never changes: every mode one palette, the same, and no
    // events.
    bool constant = day->events.empty();
    for (const DayMode& mode : day->modes) {
        for (const DayKey& key : mode.keys) {
            constant = constant && key.palette == day->modes[0].keys[0].palette;
        }
    }
    if (constant) {
        return INT64_MAX;
    }
    const int64_t tod_ns = static_cast<int64_t>(floor_mod(day_ns, DAY_NS));
    const int64_t midnight_ns = day_ns - tod_ns;  // of this day
    const int64_t number = saturate(floor_div(day_ns, DAY_NS));
    const Fraction tod = make_fraction(tod_ns, NS_PER_S);
    Fraction best{DAY_SECONDS, 1};
    auto consider = [&](const Fraction& moment) {
        if (tod <= moment && moment < best) best = moment;
    };
    const DayPlan& plan = planner.plan(number);
    const PlanStretch* stretch = stretch_at(plan, tod);
    if (stretch) {
        consider(Fraction{stretch->fade_start, 1});
        consider(Fraction{stretch->end, 1});
        const ModeAt at = mode_at(*day, day->modes[static_cast<size_t>(stretch->mode)], tod);
        if (at.bounded) consider(at.next_bound);
        Fraction change;
        if (at.fading && next_mix_change(day->palettes[static_cast<size_t>(at.from)].colours,
                                         day->palettes[static_cast<size_t>(at.to)].colours, at.fade_start,
                                         at.fade_end, at.fade_time(tod), day->fade_rounding, &change)) {
            consider(at.in_day(change));
        }
        if (stretch->next != stretch->mode && Fraction{stretch->fade_start, 1} <= tod) {
            const ModeAt next_at = mode_at(*day, day->modes[static_cast<size_t>(stretch->next)], tod);
            if (next_at.bounded) consider(next_at.next_bound);
            if (next_at.fading && next_mix_change(day->palettes[static_cast<size_t>(next_at.from)].colours,
                                                  day->palettes[static_cast<size_t>(next_at.to)].colours,
                                                  next_at.fade_start, next_at.fade_end, next_at.fade_time(tod),
                                                  day->fade_rounding, &change)) {
                consider(next_at.in_day(change));
            }
            Palette a, b;
            mode_colours(*day, at, &a);
            mode_colours(*day, next_at, &b);
            if (next_mix_change(a, b, Fraction{stretch->fade_start, 1}, Fraction{stretch->end, 1}, tod,
                                day->fade_rounding, &change)) {
                consider(change);
            }
        }
    }
    for (const PlanEvent& shown : plan.events) {
        consider(Fraction{shown.start, 1});
        if (!showing(shown, tod)) continue;
        consider(Fraction{shown.end + 1, 1});
        if (!(tod < Fraction{shown.end, 1})) continue;  // standing at its end
        const DayEvent& event = day->events[static_cast<size_t>(shown.event)];
        Fraction change;
        if (next_place_change(event.start_x, event.end_x, shown.start, event.duration, tod, &change)) consider(change);
        if (next_place_change(event.start_y, event.end_y, shown.start, event.duration, tod, &change)) consider(change);
    }
    // The first whole nanosecond at or after the moment, and after day_ns.
    const Wide ns = ns_at_or_after(best);
    return saturate(std::max<Wide>(static_cast<Wide>(midnight_ns) + ns, static_cast<Wide>(day_ns) + 1));
}

bool day_next_step_after(const DayState& state, const Fraction& t, Fraction* out) {
    // The answer counts only while this state's ranges are in charge; after a change of palette a
    // new state is needed.
    return next_step_after(state.ranges, t, out);
}

// ---- Text ----

bool parse_clock_time(const std::string& text, int64_t* seconds) {
    int64_t parts[3] = {0, 0, 0};
    int count = 0;
    size_t at = 0;
    while (count < 3) {
        size_t digits = 0;
        int64_t value = 0;
        // Up to three digits are taken so that a third one is seen and refused below, while value
        // stays small.
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 3) {
            value = value * 10 + (text[at] - '0');
            ++at;
            ++digits;
        }
        // Hours may have one digit, minutes and seconds need two: 7:05 passes, 7:5 does not.
        if (digits == 0 || digits > 2 || (count > 0 && digits != 2)) return false;
        parts[count++] = value;
        if (at == text.size()) break;
        if (text[at] != ':') return false;
        ++at;
    }
    // A lone hour is refused. seconds is written only on success.
    if (at != text.size() || count < 2 || parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return false;
    *seconds = parts[0] * 3600 + parts[1] * 60 + parts[2];
    return true;
}

std::vector<std::string> describe_day(const Scene& scene, DayPlanner& planner) {
    std::vector<std::string> lines;
    const Day* day = scene.day.get();
    if (!day) {
        return lines;
    }
    lines.push_back("  " + std::to_string(day->palettes.size()) + " palette" + (day->palettes.size() == 1 ? "" : "s") +
                    " for the day:");
    for (const DayPalette& palette : day->palettes) {
        lines.push_back("    " + palette.name + ": " + cycles_text(palette, scene.ranges));
    }
    if (day->timeline) {
        const DayMode& timeline = day->modes[0];
        lines.push_back("  timeline, " + std::to_string(timeline.keys.size()) + " time" +
                        (timeline.keys.size() == 1 ? "" : "s") + ":");
        for (const DayKey& key : timeline.keys) {
            lines.push_back("    " + clock_text(key.start) + " " + day->palettes[static_cast<size_t>(key.palette)].name);
        }
        return lines;
    }
    for (size_t m = 0; m < day->modes.size(); ++m) {
        std::string line = "  mode " + mode_name(*day, static_cast<int>(m)) + ":";
        for (const DayKey& key : day->modes[m].keys) {
            line.append(" ").append(clock_text(key.start)).append("-").append(clock_text(key.end));
            line.append(" ").append(day->palettes[static_cast<size_t>(key.palette)].name).append(";");
        }
        line.pop_back();
        lines.push_back(line);
    }
    const DayPlan& plan = planner.plan(0);
    lines.push_back(planner.mode() >= 0 ? "  the day's plan (one mode held):"
                                        : "  the day's plan (seed " + std::to_string(planner.first_seed()) + "):");
    // Mode changes and event starts and ends, in the order of the day.
    struct Line {
        int64_t at;
        int order;
        std::string text;
    };
    std::vector<Line> entries;
    for (const PlanStretch& stretch : plan.stretches) {
        entries.push_back({stretch.start, 0, mode_name(*day, stretch.mode)});
        if (stretch.next != stretch.mode) {
            entries.push_back({stretch.fade_start, 0,
                               "fading from " + mode_name(*day, stretch.mode) + " to " +
                                   mode_name(*day, stretch.next) + " until " + clock_text(stretch.end)});
        }
    }
    for (const PlanEvent& shown : plan.events) {
        const DayEvent& event = day->events[static_cast<size_t>(shown.event)];
        entries.push_back({shown.start, 1,
                           "event " + event.name + " starts at (" + std::to_string(event.start_x) + ", " +
                               std::to_string(event.start_y) + ")"});
        entries.push_back({shown.end, 1,
                           "event " + event.name + " ends at (" + std::to_string(event.end_x) + ", " +
                               std::to_string(event.end_y) + ")"});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Line& a, const Line& b) { return a.at != b.at ? a.at < b.at : a.order < b.order; });
    for (const Line& entry : entries) {
        lines.push_back("    " + clock_text(entry.at) + " " + entry.text);
    }
    return lines;
}

}  // namespace scene
