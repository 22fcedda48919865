// SPDX-License-Identifier: MIT
// A showing of a scene as the host's display takes it: the screen it
// presents (the scene's pixels at their own size and pixel shape, with the
// showing's colours), brought to the moment of each present. The next
// moment anything steps is the showing's, for the one timer the player
// sleeps on.
#ifndef TINTWAVE_PLAYER_SCENE_SCREEN_H
#define TINTWAVE_PLAYER_SCENE_SCREEN_H

#include <cstdint>
#include <string>

#include "platform/host/host.h"
#include "scene/scene.h"
#include "showing/showing.h"

namespace player {

class SceneScreen : public ScreenSource {
public:
    // Shows the scene from its time 0 on (playing, not paused), keeping
    // speed, blend and the day clock; false when its day lacks the mode
    // asked for (Showing::show).
    bool show(const scene::Scene& scene, int64_t now_ns);
    showing::Showing& showing() { return showing_; }

    const IndexedScreen& screen() override { return screen_; }
    void bring_to(int64_t now_ns) override;
    bool moving() override { return showing_.changing_every_moment(); }

private:
    void take_line();

    showing::Showing showing_;
    uint64_t pixels_version_ = 0;
    std::string line_;
    IndexedScreen screen_;
};

}  // namespace player

#endif
