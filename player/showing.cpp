// SPDX-License-Identifier: MIT
#include "player/showing.h"

#include <climits>

#include "formats/scene_reader.h"

namespace player {

// ---- The showing ----

void Showing::show(const scene::Scene& scene, int64_t now_ns) {
    // The scene is kept by address, and the screen points into its pixels, so it must outlive its
    // time on display.
    scene_ = &scene;
    // Read before the clock restarts and set again after, so the speed carries over to the new
    // scene.
    const scene::Fraction speed = clock_.speed();
    clock_.start(now_ns);
    clock_.set_speed(speed, now_ns);
    moves_ = false;
    smooth_ = false;
    for (const scene::Range& range : scene.ranges) {
        if (scene::range_moves(range)) {
            moves_ = true;
            // Just ranges that move count here; a still one never makes the screen smooth.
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
    // The bytes are replaced in place, so the pointer given to the screen in show stays good. The
    // serial rises just when a colour really differs.
    if (bytes != palette_) {
        palette_ = bytes;
        ++screen_.palette_serial;
    }
}

// False when the colours change at steps alone; next_step_ns then tells when to look again.
bool Showing::moving() { return scene_ && moves_ && !clock_.paused() && (smooth_ || blend_); }

int64_t Showing::next_step_ns(int64_t now_ns) const {
    if (!scene_ || !moves_) {
        return INT64_MAX;
    }
    return clock_.next_step_wall_ns(*scene_, now_ns);
}

}  // namespace player
