// SPDX-License-Identifier: MIT
#include "showing/showing.h"

#include <algorithm>
#include <climits>

#include "scene/exact.h"

namespace showing {

// Turns wall-clock moments into the colours and pixels of one scene. start sets the clocks and
// stores the day's plan settings, show puts a scene in place and builds its planner, and bring_to
// then works out the palette for each moment, renewing the day's state first where there is one.
// next_step_ns tells when to come back, from the ranges and the day state that bring_to left
// behind. Pixels and line carry counters of their own, since bring_to reports only a change of
// colours.
int64_t Options::first_day_ns(int64_t local_day_ns) const {
    return time_of_day >= 0 ? time_of_day * scene::NS_PER_S : local_day_ns;
}

// A flag marks a given seed because 0 is itself a valid seed.
uint64_t Options::first_seed(int64_t local_date) const {
    return seed_given ? seed : static_cast<uint64_t>(local_date);
}

void Showing::start(const Options& options, const LocalTime& local, int64_t now_ns) {
    blend_ = options.blend;
    clock_.start(now_ns);
    clock_.set_speed(options.speed, now_ns);
    // Only stored here: the planner needs a scene's day, so show makes it.
    set_day_plan(options.first_seed(local.date), options.mode);
    day_clock_.start(options.first_day_ns(local.day_ns), options.day_length, now_ns);
    first_date_ = local.date;
}

// With a first date of 20000, one o'clock on date 20001 gives 25 hours. A date before the first
// gives a negative time.
int64_t Showing::wall_day_ns(const LocalTime& local) const {
    return local.day_ns + (local.date - first_date_) * scene::DAY_NS;
}

void Showing::note_ranges(const std::vector<scene::Range>& ranges) {
    moves_ = false;
    smooth_ = false;
    for (const scene::Range& range : ranges) {
        if (scene::range_moves(range)) {
            moves_ = true;
            // Only ranges that move count, so smooth_ is never true without moves_.
            smooth_ = smooth_ || scene::changes_between_steps(range);
        }
    }
}

void Showing::set_day_plan(uint64_t first_seed, const std::string& mode) {
    first_seed_ = first_seed;
    mode_ = mode;
}

bool Showing::show(const scene::Scene& scene, int64_t now_ns) {
    scene_ = &scene;
    // Read before the clock is started anew and set again after, so that the speed carries over.
    const scene::Fraction speed = clock_.speed();
    clock_.start(now_ns);
    clock_.set_speed(speed, now_ns);
    // A new scene starts playing: the day goes on with it.
    day_clock_.set_paused(false, now_ns);
    note_ranges(scene.ranges);
    scene::pixel_shape(scene, &pixel_x_, &pixel_y_);
    // Forces bring_day_to to make a state for this scene, even if the day's time is still inside
    // the former scene's stretch.
    state_known_ = false;
    overlaid_ = false;
    ++pixels_version_;
    bool mode_found = true;
    if (scene.day) {
        // -1 holds no mode, which leaves the day to its plan.
        int mode = -1;
        if (!mode_.empty()) {
            mode = scene::find_mode(*scene.day, mode_);
            mode_found = mode >= 0;
        }
        planner_ = scene::DayPlanner(scene.day.get(), first_seed_, mode);
    } else {
        planner_ = scene::DayPlanner();
    }
    // Comes last, as it reads the scene, planner and flags set above.
    bring_to(now_ns);
    return mode_found;
}

void Showing::bring_day_to(int64_t day_ns) {
    // The stretch includes its start but not its end. A day moved back before the start is worked
    // out again too.
    if (state_known_ && day_ns >= state_from_ns_ && day_ns < state_until_ns_) {
        return;
    }
    // Copied before state_ is replaced, to tell below whether the overlays differ; if they don't,
    // the pixels are neither redrawn nor counted as new.
    const std::vector<scene::PlacedOverlay> overlays = state_known_ ? state_.overlays
                                                                    : std::vector<scene::PlacedOverlay>{};
    const bool had_overlays = overlaid_;
    state_ = scene::day_state_at(*scene_, planner_, scene::seconds_from_ns(day_ns));
    state_known_ = true;
    state_from_ns_ = day_ns;
    state_until_ns_ = scene::next_day_change_ns(*scene_, planner_, day_ns);
    note_ranges(state_.ranges);
    if (state_.overlays.empty()) {
        overlaid_ = false;
        if (had_overlays) ++pixels_version_;
    } else if (!had_overlays || state_.overlays != overlays) {
        scene::day_pixels(*scene_, state_, &day_pixels_);
        overlaid_ = true;
        ++pixels_version_;
    }
}

bool Showing::bring_to(int64_t now_ns) {
    if (!scene_) {
        return false;
    }
    // The end itself counts as over: a line said at 5 s is gone at 7 s. 0 means no line.
    if (line_until_ns_ > 0 && now_ns >= line_until_ns_) {
        line_until_ns_ = 0;
        ++line_serial_;
    }
    const scene::Fraction t = scene::seconds_from_ns(clock_.scene_ns(now_ns));
    scene::Palette palette;
    if (scene_->day) {
        // Must precede day_palette_at, which reads state_.
        bring_day_to(day_clock_.day_ns(now_ns));
        scene::day_palette_at(state_, t, blend_, &palette);
    } else {
        scene::palette_at(*scene_, t, blend_, &palette);
    }
    std::array<uint8_t, 768> bytes;
    for (int i = 0; i < 256; ++i) {
        bytes[3 * i] = palette[i].r;
        bytes[3 * i + 1] = palette[i].g;
        bytes[3 * i + 2] = palette[i].b;
    }
    // The packed bytes are compared, so a moment that gives the same bytes asks for no new drawing
    // of colours.
    if (bytes == palette_) {
        return false;
    }
    palette_ = bytes;
    return true;
}

const uint8_t* Showing::pixels() const {
    if (!scene_) {
        return nullptr;
    }
    // Overlays are drawn into a buffer of their own, so the answer can switch between two buffers;
    // ask again when pixels_version changes.
    return overlaid_ ? day_pixels_.data() : scene_->pixels.data();
}

bool Showing::changing_every_moment() const {
    // Blend alone is not enough: without a moving range there is nothing to blend.
    return scene_ && moves_ && !clock_.paused() && (smooth_ || blend_);
}

int64_t Showing::next_step_ns(int64_t now_ns) const {
    // The line comes first so that its end is reported even without a scene.
    int64_t next = line_until_ns_ > 0 ? line_until_ns_ : INT64_MAX;
    if (!scene_) {
        return next;
    }
    if (scene_->day) {
        if (moves_) {
            next = std::min(next, clock_.next_step_wall_ns(state_.ranges, now_ns));
        }
        // INT64_MAX stands for no further change and is not a day time to convert to a wall
        // moment.
        if (state_known_ && state_until_ns_ != INT64_MAX) {
            next = std::min(next, day_clock_.wall_ns_at(state_until_ns_, now_ns));
        }
    } else if (moves_) {
        next = std::min(next, clock_.next_step_wall_ns(*scene_, now_ns));
    }
    return next;
}

void Showing::set_paused(bool paused, int64_t now_ns) {
    clock_.set_paused(paused, now_ns);
    day_clock_.set_paused(paused, now_ns);
}

void Showing::say(const std::string& text, int64_t now_ns) {
    line_ = text;
    // At least 1, because 0 would mean no line, which an early enough now_ns could otherwise give.
    line_until_ns_ = std::max<int64_t>(now_ns + LINE_NS, 1);
    ++line_serial_;
}

}  // namespace showing
