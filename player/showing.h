// SPDX-License-Identifier: MIT
// One scene on the display: its clock (the time since the start of its
// showing, times the speed, standing still while paused), its palette at
// that time, and the screen the display presents. The screen is brought to
// the moment of each present; the next moment anything steps is told for
// the one timer the player sleeps on.
#ifndef TINTWAVE_PLAYER_SHOWING_H
#define TINTWAVE_PLAYER_SHOWING_H

#include <array>
#include <cstdint>

#include "platform/host/host.h"
#include "scene/clock.h"
#include "scene/scene.h"

namespace player {

// The speeds and the clock are the scene module's, shared with the page.
using scene::FASTEST;
using scene::SLOWEST;
using scene::SceneClock;
using scene::faster;
using scene::slower;

class Showing : public ScreenSource {
public:
    // Shows the scene from its time 0 on (playing, not paused), keeping
    // speed and blend.
    void show(const scene::Scene& scene, int64_t now_ns);
    const scene::Scene* scene() const { return scene_; }

    const IndexedScreen& screen() override { return screen_; }
    void bring_to(int64_t now_ns) override;
    bool moving() override;

    // The wall moment of the next step of a cycling or swinging range after
    // now; INT64_MAX when none comes (paused, or nothing steps).
    int64_t next_step_ns(int64_t now_ns) const;

    SceneClock& clock() { return clock_; }
    bool blend() const { return blend_; }
    void set_blend(bool blend) { blend_ = blend; }

private:
    const scene::Scene* scene_ = nullptr;
    SceneClock clock_;
    bool blend_ = false;
    // Whether any range moves at all, and whether one changes between its
    // steps by itself (so every refresh is looked at).
    bool moves_ = false;
    bool smooth_ = false;
    std::array<uint8_t, 768> palette_{};
    IndexedScreen screen_;
};

}  // namespace player

#endif
