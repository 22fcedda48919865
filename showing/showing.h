// SPDX-License-Identifier: MIT
// One scene as a player shows it, on any platform: the scene, its clock
// (the time since the start of its showing, times the speed, standing still
// while paused), blend on or off, and its 256 colours at a moment, packed as
// red, green, blue bytes for a screen. A player reads its wall clock, brings
// the showing to that moment, draws the pixels with the colours, and sleeps
// until the next moment anything changes. The host's player shows it
// through the host's display (player/), the page's scene player through the
// page's worker (platform/web).
#ifndef TINTWAVE_SHOWING_SHOWING_H
#define TINTWAVE_SHOWING_SHOWING_H

#include <array>
#include <cstdint>

#include "scene/clock.h"
#include "scene/scene.h"

namespace showing {

class Showing {
public:
    // Shows the scene from its time 0 at now_ns on (playing, not paused),
    // keeping the speed and blend; the colours are those of that moment.
    // The scene must outlive its showing.
    void show(const scene::Scene& scene, int64_t now_ns);
    // The scene shown, or null before the first show.
    const scene::Scene* scene() const { return scene_; }

    // Brings the colours to the moment now_ns (wall-clock terms); true when
    // they changed.
    bool bring_to(int64_t now_ns);
    // The 256 colours as last brought: red, green, blue, 0..255 each.
    const uint8_t* palette() const { return palette_.data(); }
    // The shape of one pixel as shown, width : height.
    int pixel_x() const { return pixel_x_; }
    int pixel_y() const { return pixel_y_; }

    // Whether the colours may change at every moment rather than only at
    // steps (blend on, or a range that moves between its steps), so that
    // every display refresh must be looked at; false while paused.
    bool changing_every_moment() const;
    // The wall moment of the next step of a cycling or swinging range after
    // now_ns; INT64_MAX when none comes (paused, or nothing steps).
    int64_t next_step_ns(int64_t now_ns) const;

    scene::SceneClock& clock() { return clock_; }
    const scene::SceneClock& clock() const { return clock_; }
    bool blend() const { return blend_; }
    void set_blend(bool blend) { blend_ = blend; }

private:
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
};

}  // namespace showing

#endif
