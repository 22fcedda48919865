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
#include "scene/scene.h"

namespace player {

// The speeds the player runs at: 1/8 to 8 times, a key press making it
// 1.25 times faster or slower.
extern const scene::Fraction SLOWEST;
extern const scene::Fraction FASTEST;
scene::Fraction faster(const scene::Fraction& speed);
scene::Fraction slower(const scene::Fraction& speed);

// Scene time in nanoseconds: wall time since the start, times the speed,
// not counting the time paused.
class SceneClock {
public:
    void start(int64_t now_ns);
    int64_t scene_ns(int64_t now_ns) const;
    // The first wall moment at which the scene time has reached scene_ns;
    // INT64_MAX while paused.
    int64_t wall_ns_at(int64_t scene_ns) const;
    void set_paused(bool paused, int64_t now_ns);
    bool paused() const { return paused_; }
    void set_speed(const scene::Fraction& speed, int64_t now_ns);
    const scene::Fraction& speed() const { return speed_; }

private:
    // From segment_wall_ns_ on, the scene time runs from segment_scene_ns_.
    int64_t segment_wall_ns_ = 0;
    int64_t segment_scene_ns_ = 0;
    scene::Fraction speed_{1, 1};
    bool paused_ = false;
};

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
