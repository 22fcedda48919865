// SPDX-License-Identifier: MIT
#include "scene/clock.h"

#include <climits>

#include "scene/exact.h"

namespace scene {

// Keeps scene time as a straight line from an anchor: a wall moment, the scene time at that
// moment, and a speed. Reading the clock extends the line to now. Pausing or changing speed first
// reads the clock under the old state and anchors there, so scene time doesn't jump. DayClock runs
// on a SceneClock whose scene time is the day's time and whose speed is the day's pace.
const Fraction SLOWEST{1, 8};
const Fraction FASTEST{8, 1};

Fraction faster(const Fraction& speed) {
    const Fraction next = speed * Fraction{5, 4};
    // The cap can swallow part of a step: 7 times 5/4 is 8.75, held to 8, and one step slower then
    // gives 6.4, not 7.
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
    // A wall time before the anchor reads as the anchor's scene time, so the clock doesn't run
    // backwards from it.
    if (paused_ || now_ns <= segment_wall_ns_) {
        return segment_scene_ns_;
    }
    const Wide run = static_cast<Wide>(now_ns - segment_wall_ns_) * speed_.num / speed_.den;
    return saturate(segment_scene_ns_ + run);
}

int64_t SceneClock::wall_ns_at(int64_t scene_ns) const {
    if (paused_) {
        return INT64_MAX;
    }
    if (scene_ns <= segment_scene_ns_) {
        return segment_wall_ns_;
    }
    // The least wall time whose scene time, rounded down, reaches scene_ns.
    const Wide ahead = static_cast<Wide>(scene_ns - segment_scene_ns_) * speed_.den;
    // At speed 5/4, a time 4 ns ahead needs 16/5 rounded up, 4 wall ns; after 3 the scene has run
    // only 3.
    return saturate(segment_wall_ns_ + ceil_div(ahead, speed_.num));
}

void SceneClock::set_paused(bool paused, int64_t now_ns) {
    if (paused == paused_) {
        return;
    }
    // Read before paused_ changes: pausing keeps the time run so far, and resuming leaves out the
    // wall time spent paused.
    segment_scene_ns_ = scene_ns(now_ns);
    segment_wall_ns_ = now_ns;
    paused_ = paused;
}

void SceneClock::set_speed(const Fraction& speed, int64_t now_ns) {
    // Must come before speed_ changes, or the time already run would be rescaled to the new speed.
    segment_scene_ns_ = scene_ns(now_ns);
    segment_wall_ns_ = now_ns;
    speed_ = speed;
}

void SceneClock::hold_at(int64_t scene_ns, int64_t now_ns) {
    move_to(scene_ns, now_ns);
    paused_ = true;
}

void SceneClock::move_to(int64_t scene_ns, int64_t now_ns) {
    segment_scene_ns_ = scene_ns;
    segment_wall_ns_ = now_ns;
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
    return wall_ns_at(ns_at_or_after(next));
}

// ---- The day clock ----

namespace {

int64_t clamp_day_length(int64_t seconds) {
    // The lower bound keeps day_speed from dividing by zero.
    return seconds < 1 ? 1 : seconds > DAY_SECONDS ? DAY_SECONDS : seconds;
}

}  // namespace

// A day of 120 s gives 86400/120, 720 times the wall clock.
Fraction day_speed(int64_t day_length_s) { return make_fraction(DAY_SECONDS, clamp_day_length(day_length_s)); }

void DayClock::start(int64_t day_ns, int64_t day_length_s, int64_t now_ns) {
    day_length_ = clamp_day_length(day_length_s);
    fast_ = false;
    clock_ = SceneClock{};
    clock_.move_to(day_ns, now_ns);
    clock_.set_speed(day_speed(day_length_), now_ns);
}

int64_t DayClock::day_ns(int64_t now_ns) const { return clock_.scene_ns(now_ns); }

int64_t DayClock::wall_ns_at(int64_t day_ns, int64_t now_ns) const {
    // Tested before the clock's own pause check, so a time already reached gives now_ns even while
    // paused.
    if (day_ns <= this->day_ns(now_ns)) {
        return now_ns;
    }
    return clock_.wall_ns_at(day_ns);
}

void DayClock::set_paused(bool paused, int64_t now_ns) { clock_.set_paused(paused, now_ns); }

void DayClock::move(int64_t seconds, int64_t now_ns) {
    clock_.move_to(saturate(static_cast<Wide>(day_ns(now_ns)) + static_cast<Wide>(seconds) * NS_PER_S), now_ns);
}

void DayClock::switch_pace(int64_t now_ns) {
    fast_ = !fast_;
    // running_day_length reads fast_, so the flip has to come first.
    clock_.set_speed(day_speed(running_day_length()), now_ns);
}

void DayClock::follow_wall(int64_t wall_day_ns, int64_t now_ns) {
    day_length_ = DAY_SECONDS;
    fast_ = false;
    clock_.move_to(wall_day_ns, now_ns);
    clock_.set_speed(day_speed(day_length_), now_ns);
}

}  // namespace scene
