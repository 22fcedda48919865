// SPDX-License-Identifier: MIT
// The page's scene player as the studio drives it: the studio's work, made
// into a scene, is shown by the same showing the player shows a file with,
// so its preview steps as every player steps it.
#ifndef TINTWAVE_WEB_SCENE_PLAYER_H
#define TINTWAVE_WEB_SCENE_PLAYER_H

#include <cstdint>
#include <string>

#include "scene/scene.h"
#include "showing/showing.h"

namespace web {

// Shows the scene in place of the one shown. `fresh`: from scene time 0,
// playing, at the speed 1 without blend, its day at day_seconds (seconds
// since midnight) at the real pace. Otherwise the clocks go on as they
// stood (the scene time, pause, speed, blend and the day), so an edit of
// the work changes only what it changed. `mode` is the mode held for a
// day of modes ("" for the day's plan, whose seed is 0).
void show_work(scene::Scene scene, bool fresh, int64_t day_seconds, const std::string& mode, int64_t wall_ns);

// The scene shown and its showing.
const scene::Scene& shown_scene();
showing::Showing& shown_showing();

}  // namespace web

#endif
