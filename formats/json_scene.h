// SPDX-License-Identifier: MIT
// The words of the JSON scenes (Canvas Cycle's scenes, worlds files and
// Living Worlds Maker files) that their readers and writers share. Every
// kind counts a cycle's `rate` in one unit, rate / 280 steps a second, so a
// range made at 10 steps a second has rate 2800. IFF's CRNG and DRNG count
// theirs otherwise (iff.h).
#ifndef TINTWAVE_FORMATS_JSON_SCENE_H
#define TINTWAVE_FORMATS_JSON_SCENE_H

#include <cstdint>

namespace json_scene {

// The rate of one step a second: steps a second = rate / ONE_STEP_A_SECOND.
constexpr int64_t ONE_STEP_A_SECOND = 280;

}  // namespace json_scene

#endif
