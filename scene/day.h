// SPDX-License-Identifier: MIT
// Scenes that follow the time of day. A scene with a day has one picture and
// several named palettes (colours and cycles); the time of day T picks and
// mixes them, while the cycles of the palette in charge keep cycling at
// their own pace, by the cycle time t. Two kinds of day:
//
// - A timeline (a worlds file): times of the day, each naming a palette. At
//   T, with k1 <= T < k2 the neighbouring times (k2 the first time of the
//   next day after the last, so the fade goes round midnight), the colours
//   are palette k1's mixed towards palette k2's by f = (T - k1) / (k2 - k1),
//   measured round the clock: each channel a + (b - a) f, f exact, rounded
//   down, as the worlds' own player rounds it. The cycles are palette k1's;
//   they move the mixed colours. One time: that palette all day.
// - Modes (a Living Worlds Maker file): each mode is a list of palettes
//   with a start and an end second. Sorted by start, each holds from its
//   start to its end, then fades to the next one by that one's start, with
//   the earlier one's cycles (a next one starting before the end cuts the
//   hold short). A fade's channels are mixed as above but rounded to the
//   nearest, halves to even, as the Maker's canvas stores a channel it
//   mixed in floating point. (Its cycles, too, step by the Maker's rule:
//   a started step already shows, Range::started_steps_show.) Before the first the first holds; after
//   the last, the last. The day's plan picks modes through the day (see
//   plan_day) and fades from one to the next the same way, with the earlier
//   mode's cycles; events draw overlays moving across the picture.
//
// No platform calls, no clock read here: times are given by the caller.
// The player, the export tool and the page all show days through this
// module.
#ifndef TINTWAVE_SCENE_DAY_H
#define TINTWAVE_SCENE_DAY_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "scene/exact.h"
#include "scene/scene.h"

namespace scene {

// ---- The data, as the readers give it ----

// A palette of the day: its colours (entries past `colours` are black) and
// the cycles that move them while it is in charge.
struct DayPalette {
    std::string name;
    Palette colours{};
    int colours_given = 256;
    std::vector<Range> ranges;
};

// One palette of a mode or timeline: held from `start` to `end` (seconds
// since midnight, 0 <= start <= end <= 86400; start == end for a timeline's
// time), then fading to the next key.
struct DayKey {
    int64_t start = 0;
    int64_t end = 0;
    int palette = 0;  // index into Day::palettes
};

// A mode's palettes, sorted by start (a timeline is one such list).
struct DayMode {
    std::string name;
    std::vector<DayKey> keys;  // at least one
};

// A picture drawn over the scene: index 0 is transparent, every other
// index shows the scene's current colour of that index. (A Living Worlds
// Maker file's -1, and any index its palettes give no colour, are read as
// 0.)
struct Overlay {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width x height, top row first
};

// An overlay moving in a straight line: at p = (T - its start) / duration,
// 0 <= p <= 1, its top left corner stands at (round(lerp(start_x, end_x, p)),
// round(lerp(start_y, end_y, p))), rounding halves up; it is clipped at the
// picture's edges. It is shown up to and including its end second, as the
// Maker shows it: through that second it stands at its end.
struct DayEvent {
    std::string name;
    int overlay = 0;        // index into Day::overlays
    int64_t duration = 0;   // seconds, > 0
    int64_t start_x = 0, start_y = 0, end_x = 0, end_y = 0;
};

// How a fade rounds each channel it mixes: down (worlds files) or to the
// nearest, halves to even (Living Worlds Maker files).
enum class FadeRounding : uint8_t { down, nearest_even };

struct Day {
    // A timeline goes round the clock (its last key fades into its first
    // through midnight) and has one mode and no events; modes hold their
    // first and last keys before and after them.
    bool timeline = false;
    // The rounding of every fade of the day: within a mode or timeline, and
    // from one mode to the next.
    FadeRounding fade_rounding = FadeRounding::down;
    std::string name;
    std::vector<DayPalette> palettes;  // at least one
    // The modes with at least one palette, in the file's order. A Living
    // Worlds Maker file whose modes have no palette gets one mode, named
    // after palette 0, holding palette 0 all day.
    std::vector<DayMode> modes;
    std::vector<Overlay> overlays;
    std::vector<DayEvent> events;
};

// ---- The day's plan ----

// A stretch of the day under one mode: held from start to fade_start, then
// fading to `next` until end (next == mode: no fade). Seconds since
// midnight; the stretches follow each other from 0 to 86400 without gaps.
struct PlanStretch {
    int mode = 0;
    int next = 0;
    int64_t start = 0;
    int64_t fade_start = 0;
    int64_t end = 0;
};

// One showing of an event, from start to end = start + duration (end <
// 86400), drawn while start <= T < end + 1: its end second included.
struct PlanEvent {
    int event = 0;
    int64_t start = 0;
    int64_t end = 0;
};

struct DayPlan {
    std::vector<PlanStretch> stretches;
    std::vector<PlanEvent> events;  // sorted by start
};

// The plan of one day for a seed. From midnight a mode is picked at random
// and held for 1 to 4 hours (whole seconds); then the next is picked: one
// equal to the one before extends the hold by another 1 to 4 hours, any
// other is faded to over 5 to 30 minutes and then held. A fade that would
// pass midnight is cut there (the next day starts with its own pick). Then
// each event, in the file's order, recurs through the day, each showing
// starting 0 to 3600 s after the end of the one before (the first: after
// midnight), as long as it ends before midnight. The numbers come from a
// generator of our own (splitmix64, uniform draws by multiply and shift),
// so a seed gives the same day on every machine. A timeline's plan is its
// one mode all day, without events.
DayPlan plan_day(const Day& day, uint64_t seed);
// Mode `mode` held all day (the events as plan_day gives them for seed).
DayPlan plan_mode(const Day& day, int mode, uint64_t seed);
// The index of the mode named `name`, or -1.
int find_mode(const Day& day, const std::string& name);

// The plans of the days a showing passes through: day 0 is the first, day
// d takes the seed first_seed + d (negative d for days before, reached by
// the keys), or holds `mode` (>= 0) all day. Plans are made once and kept:
// a plan given stays in place until 64 days farther from the day asked for
// have been asked for.
class DayPlanner {
public:
    DayPlanner() = default;
    DayPlanner(const Day* day, uint64_t first_seed, int mode = -1);
    const DayPlan& plan(int64_t day_number);
    const Day* day() const { return day_; }
    uint64_t first_seed() const { return first_seed_; }
    int mode() const { return mode_; }

private:
    const Day* day_ = nullptr;
    uint64_t first_seed_ = 0;
    int mode_ = -1;
    std::map<int64_t, DayPlan> plans_;
};

// ---- The day's state and the frame ----

// Where an event's overlay stands.
struct PlacedOverlay {
    int overlay = 0;
    int64_t x = 0;
    int64_t y = 0;
    bool operator==(const PlacedOverlay&) const = default;
};

// The state the time of day gives: the colours before any cycling, the
// cycles that move them, and the overlays drawn, in the plan's order of
// their events (later ones over earlier ones).
struct DayState {
    Palette colours{};
    std::vector<Range> ranges;
    std::vector<PlacedOverlay> overlays;
};

// The state at `when`, in seconds since the first day's midnight (day
// floor(when / 86400) of the planner, at when mod 86400 of it; any value,
// negative ones included). For a scene without a day: its own palette and
// ranges. Exact: every mix is by the exact fraction of the fade.
DayState day_state_at(const Scene& scene, DayPlanner& planner, const Fraction& when);

// The palette a frame shows at cycle time t with that state: the state's
// colours moved by its ranges at t, with or without blend, exactly as
// palette_at moves a scene's.
void day_palette_at(const DayState& state, const Fraction& t, bool blend, Palette* out);

// Both at once: the palette at cycle time t and time of day `when`.
void day_palette_at(const Scene& scene, DayPlanner& planner, const Fraction& t, const Fraction& when, bool blend,
                    Palette* out);

// The picture's pixels with the state's overlays drawn over them (index 0
// of an overlay leaves the pixel below; the rest is clipped at the edges),
// into out (resized to width x height).
void day_pixels(const Scene& scene, const DayState& state, std::vector<uint8_t>* out);

// The first whole nanosecond after day_ns (nanoseconds since the first
// day's midnight) at which the day's state (colours, ranges, overlays) may
// differ from the one at day_ns: the state at every nanosecond from day_ns
// up to it is that of day_ns. No later than the next midnight. INT64_MAX
// for a scene without a day, or whose day never changes (one palette all
// day, no events).
int64_t next_day_change_ns(const Scene& scene, DayPlanner& planner, int64_t day_ns);

// The cycle time of the ranges' next step after t (next_step_after for the
// state's ranges); false when none steps.
bool day_next_step_after(const DayState& state, const Fraction& t, Fraction* out);

// ---- Text ----

// HH:MM or HH:MM:SS (00:00 to 23:59:59, one or two digits for the hours)
// into seconds since midnight; false for anything else. clock_text
// (exact.h) writes them.
bool parse_clock_time(const std::string& text, int64_t* seconds);

// The lines --info prints for a scene's day: every palette, with those of
// its cycles that differ from the scene's own ranges (the base's, which
// describe_scene lists) or "the base's ranges"; a timeline's times with
// their palettes; or the modes and the plan (mode changes and fades; every
// event's starts and ends with its positions).
// Each line is indented, to follow describe_scene's first line. Empty for a
// scene without a day.
std::vector<std::string> describe_day(const Scene& scene, DayPlanner& planner);

}  // namespace scene

#endif
