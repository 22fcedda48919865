// SPDX-License-Identifier: MIT
// The report of --info (tintwave-play) and of the page's scene player on a
// scene: its size, colours and every range.
#ifndef TINTWAVE_CLI_SCENE_INFO_H
#define TINTWAVE_CLI_SCENE_INFO_H

#include <string>
#include <vector>

#include "scene/scene.h"

namespace cli {

// The lines for a scene: its size, colours and every range (entries, steps
// a second, direction or motion, where it came from).
std::vector<std::string> describe_scene(const scene::Scene& scene);

}  // namespace cli

#endif
