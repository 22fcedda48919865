// SPDX-License-Identifier: MIT
#include "showing/showing.h"

#include <climits>

namespace showing {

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
    scene::pixel_shape(scene, &pixel_x_, &pixel_y_);
    bring_to(now_ns);
}

bool Showing::bring_to(int64_t now_ns) {
    if (!scene_) {
        return false;
    }
    scene::Palette palette;
    scene::palette_at(*scene_, scene::seconds_from_ns(clock_.scene_ns(now_ns)), blend_, &palette);
    std::array<uint8_t, 768> bytes;
    for (int i = 0; i < 256; ++i) {
        bytes[3 * i] = palette[i].r;
        bytes[3 * i + 1] = palette[i].g;
        bytes[3 * i + 2] = palette[i].b;
    }
    if (bytes == palette_) {
        return false;
    }
    palette_ = bytes;
    return true;
}

bool Showing::changing_every_moment() const {
    return scene_ && moves_ && !clock_.paused() && (smooth_ || blend_);
}

int64_t Showing::next_step_ns(int64_t now_ns) const {
    if (!scene_ || !moves_) {
        return INT64_MAX;
    }
    return clock_.next_step_wall_ns(*scene_, now_ns);
}

}  // namespace showing
