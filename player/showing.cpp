// SPDX-License-Identifier: MIT
#include "player/showing.h"

#include <climits>

#include "formats/scene_reader.h"

namespace player {

namespace {

constexpr int64_t NS_PER_S = 1000000000;

int64_t checked(__int128 value) {
    return value > INT64_MAX ? INT64_MAX : value < INT64_MIN ? INT64_MIN : static_cast<int64_t>(value);
}

}  // namespace

const scene::Fraction SLOWEST{1, 8};
const scene::Fraction FASTEST{8, 1};

scene::Fraction faster(const scene::Fraction& speed) {
    const scene::Fraction next = speed * scene::Fraction{5, 4};
    return FASTEST < next ? FASTEST : next;
}

scene::Fraction slower(const scene::Fraction& speed) {
    const scene::Fraction next = speed * scene::Fraction{4, 5};
    return next < SLOWEST ? SLOWEST : next;
}

// ---- The clock ----

void SceneClock::start(int64_t now_ns) {
    segment_wall_ns_ = now_ns;
    segment_scene_ns_ = 0;
    paused_ = false;
}

int64_t SceneClock::scene_ns(int64_t now_ns) const {
    if (paused_ || now_ns <= segment_wall_ns_) {
        return segment_scene_ns_;
    }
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
    return checked(segment_wall_ns_ + (ahead + speed_.num - 1) / speed_.num);
}

void SceneClock::set_paused(bool paused, int64_t now_ns) {
    if (paused == paused_) {
        return;
    }
    segment_scene_ns_ = scene_ns(now_ns);
    segment_wall_ns_ = now_ns;
    paused_ = paused;
}

void SceneClock::set_speed(const scene::Fraction& speed, int64_t now_ns) {
    segment_scene_ns_ = scene_ns(now_ns);
    segment_wall_ns_ = now_ns;
    speed_ = speed;
}

// ---- The showing ----

void Showing::show(const scene::Scene& scene, int64_t now_ns) {
    scene_ = &scene;
    const scene::Fraction speed = clock_.speed();
    clock_.start(now_ns);
    clock_.set_speed(speed, now_ns);
    moves_ = false;
    smooth_ = false;
    for (const scene::Range& range : scene.ranges) {
        if (scene::range_moves(range)) {
            moves_ = true;
            smooth_ = smooth_ || scene::changes_between_steps(range);
        }
    }
    int pixel_x = 1;
    int pixel_y = 1;
    formats::pixel_shape(scene, &pixel_x, &pixel_y);
    screen_.width = scene.width;
    screen_.height = scene.height;
    screen_.pixels = scene.pixels.data();
    screen_.stride = scene.width;
    screen_.palette = palette_.data();
    screen_.aspect = {scene.width * pixel_x, scene.height * pixel_y};
    ++screen_.pixels_serial;
    ++screen_.palette_serial;
    bring_to(now_ns);
}

void Showing::bring_to(int64_t now_ns) {
    if (!scene_) {
        return;
    }
    scene::Palette palette;
    scene::palette_at(*scene_, scene::seconds_from_ns(clock_.scene_ns(now_ns)), blend_, &palette);
    std::array<uint8_t, 768> bytes;
    for (int i = 0; i < 256; ++i) {
        bytes[3 * i] = palette[i].r;
        bytes[3 * i + 1] = palette[i].g;
        bytes[3 * i + 2] = palette[i].b;
    }
    if (bytes != palette_) {
        palette_ = bytes;
        ++screen_.palette_serial;
    }
}

bool Showing::moving() { return scene_ && moves_ && !clock_.paused() && (smooth_ || blend_); }

int64_t Showing::next_step_ns(int64_t now_ns) const {
    if (!scene_ || !moves_ || clock_.paused()) {
        return INT64_MAX;
    }
    scene::Fraction next;
    if (!scene::next_step_after(*scene_, scene::seconds_from_ns(clock_.scene_ns(now_ns)), &next)) {
        return INT64_MAX;
    }
    // The step's scene time in whole nanoseconds, rounded up.
    const __int128 ns = (static_cast<__int128>(next.num) * NS_PER_S + next.den - 1) / next.den;
    return clock_.wall_ns_at(checked(ns));
}

}  // namespace player
