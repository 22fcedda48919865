// SPDX-License-Identifier: MIT
// One scene as a player shows it, on any platform: the scene, its clock
// (the time since the start of its showing, times the speed, standing still
// while paused), blend on or off, and its 256 colours at a moment, packed as
// red, green, blue bytes for a screen. A scene that follows the time of day
// also runs by the day clock (kept from one scene to the next, paused with
// the scene clock), which picks its colours, its cycles and the overlays
// drawn over its pixels. The on-screen line (what a key just changed) is the
// showing's too, shown for two seconds. A player reads its wall clock, brings
// the showing to that moment, draws the pixels with the colours, and sleeps
// until the next moment anything changes. The host's player shows it
// through the host's display (player/), the page's scene player through the
// page's worker (platform/web).
#ifndef TINTWAVE_SHOWING_SHOWING_H
#define TINTWAVE_SHOWING_SHOWING_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "scene/clock.h"
#include "scene/day.h"
#include "scene/scene.h"

namespace showing {

// What a showing starts from: the scene options of the programs' command
// lines (cli::SceneOptions reads them) but --range, which the reader of a
// file takes.
struct Options {
    bool blend = false;
    scene::Fraction speed{1, 1};
    // The time of day to start at, seconds since midnight; -1 for the local
    // time.
    int64_t time_of_day = -1;
    // A whole day in day_length seconds (the day clock's pace).
    int64_t day_length = scene::DAY_SECONDS;
    // The first day's plan from seed; without one, from the local date.
    bool seed_given = false;
    uint64_t seed = 0;
    // The mode held all day; "" for the day's plan.
    std::string mode;

    // The first day's time at the start, nanoseconds since its midnight,
    // and the first day's seed, from these and the local time.
    int64_t first_day_ns(int64_t local_day_ns) const;
    uint64_t first_seed(int64_t local_date) const;
};

// The wall clock's local time, as the platform reads it: nanoseconds since
// the local midnight, and the local date as days since 1970-01-01.
struct LocalTime {
    int64_t day_ns = 0;
    int64_t date = 0;
};

class Showing {
public:
    // Starts the showing from the options at now_ns: its speed and blend,
    // and its day clock at the options' time of day (or the local time) and
    // pace, the first day's plan from their seed (or the local date) and
    // mode. The scene shown next (show) starts there.
    void start(const Options& options, const LocalTime& local, int64_t now_ns);
    // The wall clock's time as the day clock counts it (T): the local time
    // of day, plus a day for every local date since the one start was given.
    int64_t wall_day_ns(const LocalTime& local) const;

    // How long the on-screen line stays.
    static constexpr int64_t LINE_NS = 2000000000;

    // Shows the scene from its time 0 at now_ns on (playing, not paused),
    // keeping the speed, blend, the day clock and the line; the colours are
    // those of that moment. The scene must outlive its showing. False when
    // the scene has a day without the mode start asked for (it then follows
    // its day's plan; the programs refuse such a scene before).
    bool show(const scene::Scene& scene, int64_t now_ns);
    // The scene shown, or null before the first show.
    const scene::Scene* scene() const { return scene_; }
    // Whether the scene shown follows the time of day.
    bool has_day() const { return scene_ && scene_->day; }

    scene::DayClock& day_clock() { return day_clock_; }
    const scene::DayClock& day_clock() const { return day_clock_; }
    // The plans of the scene shown (its --info lines come from it).
    scene::DayPlanner& planner() { return planner_; }

    // Brings the colours (and for a scene with a day, the overlays and the
    // line) to the moment now_ns (wall-clock terms); true when the colours
    // changed.
    bool bring_to(int64_t now_ns);
    // The 256 colours as last brought: red, green, blue, 0..255 each.
    const uint8_t* palette() const { return palette_.data(); }
    // The pixels as last brought: the scene's, with the day's overlays drawn
    // over them; pixels_version changes when they do.
    const uint8_t* pixels() const;
    uint64_t pixels_version() const { return pixels_version_; }
    // The shape of one pixel as shown, width : height.
    int pixel_x() const { return pixel_x_; }
    int pixel_y() const { return pixel_y_; }

    // Whether the colours may change at every moment rather than only at
    // steps (blend on, or a range that moves between its steps), so that
    // every display refresh must be looked at; false while paused.
    bool changing_every_moment() const;
    // The wall moment of the next change after now_ns: a step of a cycling
    // or swinging range, a change of the day's state, the end of the line;
    // INT64_MAX when none comes (paused, or nothing changes).
    int64_t next_step_ns(int64_t now_ns) const;

    // Pauses or goes on, the scene clock and the day clock together.
    void set_paused(bool paused, int64_t now_ns);

    scene::SceneClock& clock() { return clock_; }
    const scene::SceneClock& clock() const { return clock_; }
    bool blend() const { return blend_; }
    void set_blend(bool blend) { blend_ = blend; }

    // The on-screen line: text shown from now_ns for LINE_NS (a new one
    // replaces it). line() is null when none is shown (as of the last
    // bring_to); line_serial changes with it.
    void say(const std::string& text, int64_t now_ns);
    const char* line() const { return line_until_ns_ > 0 ? line_.c_str() : nullptr; }
    uint64_t line_serial() const { return line_serial_; }

private:
    // The plans of the days of scenes shown from now on: seeded by
    // first_seed (the first day's; the next day takes one more), or holding
    // the mode of that name all day ("" for the plan).
    void set_day_plan(uint64_t first_seed, const std::string& mode);
    // The day's state for the day's time now, made again once the day has
    // left the stretch where it holds.
    void bring_day_to(int64_t day_ns);
    void note_ranges(const std::vector<scene::Range>& ranges);

    const scene::Scene* scene_ = nullptr;
    scene::SceneClock clock_;
    bool blend_ = false;
    // Whether any range moves at all, and whether one changes between its
    // steps by itself.
    bool moves_ = false;
    bool smooth_ = false;
    int pixel_x_ = 1;
    int pixel_y_ = 1;
    std::array<uint8_t, 768> palette_{};

    scene::DayClock day_clock_;
    int64_t first_date_ = 0;
    uint64_t first_seed_ = 0;
    std::string mode_;
    scene::DayPlanner planner_;
    scene::DayState state_;
    bool state_known_ = false;
    // The day's times (ns) from which and up to which state_ holds.
    int64_t state_from_ns_ = 0;
    int64_t state_until_ns_ = 0;
    std::vector<uint8_t> day_pixels_;
    bool overlaid_ = false;
    uint64_t pixels_version_ = 0;

    std::string line_;
    int64_t line_until_ns_ = 0;
    uint64_t line_serial_ = 0;
};

}  // namespace showing

#endif
