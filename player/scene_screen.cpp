// SPDX-License-Identifier: MIT
#include "player/scene_screen.h"

namespace player {

void SceneScreen::show(const scene::Scene& scene, int64_t now_ns) {
    showing_.show(scene, now_ns);
    screen_.width = scene.width;
    screen_.height = scene.height;
    screen_.pixels = scene.pixels.data();
    screen_.stride = scene.width;
    screen_.palette = showing_.palette();
    screen_.aspect = {scene.width * showing_.pixel_x(), scene.height * showing_.pixel_y()};
    ++screen_.pixels_serial;
    ++screen_.palette_serial;
}

void SceneScreen::bring_to(int64_t now_ns) {
    if (showing_.bring_to(now_ns)) {
        ++screen_.palette_serial;
    }
}

}  // namespace player
