// SPDX-License-Identifier: MIT
// A scene's clock as a player runs it: the time since the start of its
// showing, times the speed, standing still while paused, kept in whole
// nanoseconds against a wall clock the player reads. The host's player and
// the page's both run scenes by it.
#ifndef TINTWAVE_SCENE_CLOCK_H
#define TINTWAVE_SCENE_CLOCK_H

#include <cstdint>

#include "scene/scene.h"

namespace scene {

// The speeds a scene plays at: 1/8 to 8 times, a key press making it 1.25
// times faster or slower.
extern const Fraction SLOWEST;
extern const Fraction FASTEST;
Fraction faster(const Fraction& speed);
Fraction slower(const Fraction& speed);

// Scene time in nanoseconds: wall time since the start, times the speed,
// not counting the time paused.
class SceneClock {
public:
    // Scene time 0 at now_ns, playing.
    void start(int64_t now_ns);
    int64_t scene_ns(int64_t now_ns) const;
    // The first wall moment at which the scene time has reached scene_ns;
    // INT64_MAX while paused.
    int64_t wall_ns_at(int64_t scene_ns) const;
    void set_paused(bool paused, int64_t now_ns);
    bool paused() const { return paused_; }
    void set_speed(const Fraction& speed, int64_t now_ns);
    const Fraction& speed() const { return speed_; }
    // Puts the scene at scene_ns from now_ns on, paused there.
    void hold_at(int64_t scene_ns, int64_t now_ns);
    // The wall moment of the next step of a cycling or swinging range of
    // the scene after now_ns (next_step_after); INT64_MAX when none comes
    // (paused, or nothing steps).
    int64_t next_step_wall_ns(const Scene& scene, int64_t now_ns) const;

private:
    // From segment_wall_ns_ on, the scene time runs from segment_scene_ns_.
    int64_t segment_wall_ns_ = 0;
    int64_t segment_scene_ns_ = 0;
    Fraction speed_{1, 1};
    bool paused_ = false;
};

}  // namespace scene

#endif
