// SPDX-License-Identifier: MIT
#include "scene/clock.h"

#include <climits>

namespace scene {

namespace {

// Maps wall time in nanoseconds to scene time and to time of day, and back again to find when a
// given moment falls due. Each clock keeps one segment: a wall time, the clock's own time at that
// point, and a rate. Readings extrapolate from it, and nothing ticks in between. A change of
// pause, rate or position moves the segment to now, so callers pass now_ns from one steady source.
// INT64_MAX as a wall time means the moment does not come while things stay as they are.
constexpr int64_t NS_PER_S = 1000000000;

// Saturates instead of wrapping, so a far-off time becomes INT64_MAX.
int64_t checked(__int128 value) {
    return value > INT64_MAX ? INT64_MAX : value < INT64_MIN ? INT64_MIN : static_cast<int64_t>(value);
}

}  // namespace

const Fraction SLOWEST{1, 8};
const Fraction FASTEST{8, 1};

// The limit cuts a step short: 7 gives 35/4, held to 8, and slower then gives 32/5, not 7.
Fraction faster(const Fraction& speed) {
    const Fraction next = speed * Fraction{5, 4};
    return FASTEST < next ? FASTEST : next;
}

Fraction slower(const Fraction& speed) {
    const Fraction next = speed * Fraction{4, 5};
    return next < SLOWEST ? SLOWEST : next;
}

void SceneClock::start(int64_t now_ns) {
    segment_wall_ns_ = now_ns;
    segment_scene_ns_ = 0;
    paused_ = false;
}

int64_t SceneClock::scene_ns(int64_t now_ns) const {
    if (paused_ || now_ns <= segment_wall_ns_) {
        return segment_scene_ns_;
    }
    // The 128-bit product keeps long runs at a large numerator from overflowing before the
    // division.
    const __int128 run = static_cast<__int128>(now_ns - segment_wall_ns_) * speed_.num / speed_.den;
    return checked(segment_scene_ns_ + run);
}

int64_t SceneClock::wall_ns_at(int64_t scene_ns) const {
    if (paused_) {
        return INT64_MAX;
    }
    if (scene_ns <= segment_scene_ns_) {
        return segment_wall_ns_;
    }
    // The least wall time whose scene time, rounded down, reaches scene_ns.
    const __int128 ahead = static_cast<__int128>(scene_ns - segment_scene_ns_) * speed_.den;
    // At speed 8, a moment 10 ns ahead gives (10 + 7) / 8 = 2 ns; 1 ns would reach only 8.
    return checked(segment_wall_ns_ + (ahead + speed_.num - 1) / speed_.num);
}

void SceneClock::set_paused(bool paused, int64_t now_ns) {
    if (paused == paused_) {
        return;
    }
    // Read before paused_ changes: pausing banks the time run so far, and resuming keeps the held
    // time, so the pause itself adds nothing.
    segment_scene_ns_ = scene_ns(now_ns);
    segment_wall_ns_ = now_ns;
    paused_ = paused;
}

void SceneClock::set_speed(const Fraction& speed, int64_t now_ns) {
    // Banks the time run at the old speed first; otherwise the new speed would apply to it too and
    // the scene would jump.
    segment_scene_ns_ = scene_ns(now_ns);
    segment_wall_ns_ = now_ns;
    speed_ = speed;
}

void SceneClock::hold_at(int64_t scene_ns, int64_t now_ns) {
    segment_scene_ns_ = scene_ns;
    segment_wall_ns_ = now_ns;
    paused_ = true;
}

int64_t SceneClock::next_step_wall_ns(const Scene& scene, int64_t now_ns) const {
    return next_step_wall_ns(scene.ranges, now_ns);
}

int64_t SceneClock::next_step_wall_ns(const std::vector<Range>& ranges, int64_t now_ns) const {
    if (paused_) {
        return INT64_MAX;
    }
    Fraction next;
    if (!next_step_after(ranges, seconds_from_ns(scene_ns(now_ns)), &next)) {
        return INT64_MAX;
    }
    // The step's scene time in whole nanoseconds, rounded up.
    const __int128 ns = (static_cast<__int128>(next.num) * NS_PER_S + next.den - 1) / next.den;
    return wall_ns_at(checked(ns));
}

// ---- The day clock ----

namespace {

int64_t clamp_day_length(int64_t seconds) { return seconds < 1 ? 1 : seconds > 86400 ? 86400 : seconds; }

}  // namespace

void DayClock::start(int64_t day_ns, int64_t day_length_s, int64_t now_ns) {
    segment_wall_ns_ = now_ns;
    segment_day_ns_ = day_ns;
    day_length_ = clamp_day_length(day_length_s);
    fast_ = false;
    paused_ = false;
}

int64_t DayClock::day_ns(int64_t now_ns) const {
    if (paused_ || now_ns <= segment_wall_ns_) {
        return segment_day_ns_;
    }
    // A day of 86400 s in running_day_length() s of wall time.
    const __int128 run = static_cast<__int128>(now_ns - segment_wall_ns_) * 86400 / running_day_length();
    return checked(segment_day_ns_ + run);
}

int64_t DayClock::wall_ns_at(int64_t day_ns, int64_t now_ns) const {
    // A moment already reached is due now, even when paused, so this test comes first.
    if (day_ns <= this->day_ns(now_ns)) {
        return now_ns;
    }
    if (paused_) {
        return INT64_MAX;
    }
    // The least wall time whose day time, rounded down, reaches day_ns.
    const __int128 ahead = static_cast<__int128>(day_ns - segment_day_ns_) * running_day_length();
    return checked(segment_wall_ns_ + (ahead + 86400 - 1) / 86400);
}

void DayClock::set_paused(bool paused, int64_t now_ns) {
    if (paused == paused_) {
        return;
    }
    segment_day_ns_ = day_ns(now_ns);
    segment_wall_ns_ = now_ns;
    paused_ = paused;
}

void DayClock::move(int64_t seconds, int64_t now_ns) {
    // Negative seconds move back. The result is not wrapped at 86400 s, so it may fall outside one
    // day.
    segment_day_ns_ = checked(static_cast<__int128>(day_ns(now_ns)) + static_cast<__int128>(seconds) * NS_PER_S);
    segment_wall_ns_ = now_ns;
}

void DayClock::switch_pace(int64_t now_ns) {
    segment_day_ns_ = day_ns(now_ns);
    segment_wall_ns_ = now_ns;
    fast_ = !fast_;
}

void DayClock::follow_wall(int64_t wall_day_ns, int64_t now_ns) {
    // Replaces the day time outright and leaves paused_ alone, so a paused clock holds the new
    // time.
    segment_day_ns_ = wall_day_ns;
    segment_wall_ns_ = now_ns;
    day_length_ = 86400;
    fast_ = false;
}

}  // namespace scene
