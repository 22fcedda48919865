// SPDX-License-Identifier: MIT
// A scene's clock as a player runs it: the time since the start of its
// showing, times the speed, standing still while paused, kept in whole
// nanoseconds against a wall clock the player reads. The host's player and
// the page's both run scenes by it.
#ifndef TINTWAVE_SCENE_CLOCK_H
#define TINTWAVE_SCENE_CLOCK_H

#include <cstdint>

#include "scene/scene.h"

namespace scene {

// The speeds a scene plays at: 1/8 to 8 times, a key press making it 1.25
// times faster or slower.
extern const Fraction SLOWEST;
extern const Fraction FASTEST;
Fraction faster(const Fraction& speed);
Fraction slower(const Fraction& speed);

// Scene time in nanoseconds: wall time since the start, times the speed,
// not counting the time paused.
class SceneClock {
public:
    // Scene time 0 at now_ns, playing.
    void start(int64_t now_ns);
    int64_t scene_ns(int64_t now_ns) const;
    // The first wall moment at which the scene time has reached scene_ns;
    // INT64_MAX while paused.
    int64_t wall_ns_at(int64_t scene_ns) const;
    void set_paused(bool paused, int64_t now_ns);
    bool paused() const { return paused_; }
    void set_speed(const Fraction& speed, int64_t now_ns);
    const Fraction& speed() const { return speed_; }
    // Puts the scene at scene_ns from now_ns on, paused there.
    void hold_at(int64_t scene_ns, int64_t now_ns);
    // Puts the scene at scene_ns from now_ns on, paused or playing as it
    // was.
    void move_to(int64_t scene_ns, int64_t now_ns);
    // The wall moment of the next step of a cycling or swinging range of
    // the scene after now_ns (next_step_after); INT64_MAX when none comes
    // (paused, or nothing steps).
    int64_t next_step_wall_ns(const Scene& scene, int64_t now_ns) const;
    // The same for a list of ranges (a day's palette in charge).
    int64_t next_step_wall_ns(const std::vector<Range>& ranges, int64_t now_ns) const;

private:
    // From segment_wall_ns_ on, the scene time runs from segment_scene_ns_.
    int64_t segment_wall_ns_ = 0;
    int64_t segment_scene_ns_ = 0;
    Fraction speed_{1, 1};
    bool paused_ = false;
};

// The day's pace: a whole day in day_length_s seconds of wall time (held
// to 1..86400; 86400 is the real pace) runs the time of day this many times
// as fast as the wall clock, 86400 / day_length_s. The day clock runs by it
// and the export tool's frames take their times of day by it.
Fraction day_speed(int64_t day_length_s);

// The day a showing runs through: nanoseconds since the first day's
// midnight (day_state_at's `when`, times 10^9), running at a whole day in
// day_length seconds of wall time (day_speed), paused while the scene clock
// is (the player pauses both). It is a scene clock whose time is the day's
// and whose speed is the day's pace. The wall clock's local time is never
// read here: the platform passes it in.
class DayClock {
public:
    // A whole day in two minutes, the pace W switches to.
    static constexpr int64_t FAST_DAY_SECONDS = 120;
    // The keys' moves: five minutes (. and ,) and an hour (> and <).
    static constexpr int64_t SMALL_MOVE_SECONDS = 300;
    static constexpr int64_t LARGE_MOVE_SECONDS = 3600;

    // At day_ns at wall now_ns, a day lasting day_length_s seconds (clamped
    // to 1..86400), playing, at the day's pace.
    void start(int64_t day_ns, int64_t day_length_s, int64_t now_ns);
    // Nanoseconds since the first day's midnight at now_ns: below 0 or past
    // a day once the keys or time have moved it there.
    int64_t day_ns(int64_t now_ns) const;
    // The first wall moment at which the day has reached day_ns; now_ns
    // when it has already; INT64_MAX while paused.
    int64_t wall_ns_at(int64_t day_ns, int64_t now_ns) const;
    void set_paused(bool paused, int64_t now_ns);
    bool paused() const { return clock_.paused(); }
    // Moves the day by seconds (negative: back), paused or not: the keys.
    void move(int64_t seconds, int64_t now_ns);
    // W: between the day's own pace (day_length) and a whole day in
    // FAST_DAY_SECONDS.
    void switch_pace(int64_t now_ns);
    bool fast() const { return fast_; }
    // The day's own length, and the one it runs at now (the fast one after W).
    int64_t day_length() const { return day_length_; }
    int64_t running_day_length() const { return fast_ ? FAST_DAY_SECONDS : day_length_; }
    // T: back to the wall clock. wall_day_ns is the wall clock's time as
    // nanoseconds since the first day's midnight (the local time of day plus
    // a day for each local date since the first); the day then runs at the
    // real pace (a day length of 86400 s, not fast), unpaused state kept.
    void follow_wall(int64_t wall_day_ns, int64_t now_ns);

private:
    SceneClock clock_;
    int64_t day_length_ = 86400;
    bool fast_ = false;
};

}  // namespace scene

#endif
