// SPDX-License-Identifier: MIT
#include "player/scene_screen.h"

namespace player {

// Keeps the screen handed to the host in step with a showing. The full setup in show retakes the
// sizes and pointers and raises both serials, while bring_to first moves the showing to the given
// moment and then raises a serial just for what changed. Both end in take_line, which needs the
// showing already up to date.
bool SceneScreen::show(const scene::Scene& scene, int64_t now_ns) {
    const bool mode_found = showing_.show(scene, now_ns);
    screen_.width = scene.width;
    screen_.height = scene.height;
    screen_.pixels = showing_.pixels();
    pixels_version_ = showing_.pixels_version();
    screen_.stride = scene.width;
    screen_.palette = showing_.palette();
    screen_.aspect = {scene.width * showing_.pixel_x(), scene.height * showing_.pixel_y()};
    ++screen_.pixels_serial;
    ++screen_.palette_serial;
    take_line();
    return mode_found;
}

void SceneScreen::bring_to(int64_t now_ns) {
    if (showing_.bring_to(now_ns)) {
        ++screen_.palette_serial;
    }
    if (showing_.pixels_version() != pixels_version_) {
        pixels_version_ = showing_.pixels_version();
        screen_.pixels = showing_.pixels();
        ++screen_.pixels_serial;
    }
    take_line();
}

void SceneScreen::take_line() {
    // A copy of its own: the showing's text may change before the next
    // present looks at the screen.
    if (showing_.line_serial() != screen_.line_serial) {
        screen_.line_serial = showing_.line_serial();
        line_ = showing_.line() ? showing_.line() : "";
    }
    // Taken again on each call, since assigning line_ can move its buffer.
    screen_.line = line_.empty() ? nullptr : line_.c_str();
}

}  // namespace player
