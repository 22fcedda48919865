// SPDX-License-Identifier: MIT
// A scene (anything the player opens other than the viewer's own picture)
// as frames: the state of every range at exact times on the file's grid,
// through the scene module's stepping, over one seamless period of the
// scene where that is short enough.
#ifndef TINTWAVE_EXPORT_SCENE_FRAMES_H
#define TINTWAVE_EXPORT_SCENE_FRAMES_H

#include <string>

#include "scene/scene.h"
#include "export/frames.h"

namespace exporter {

struct SceneSettings {
    bool blend = false;
    scene::Fraction speed{1, 1};      // scene seconds a file second
    scene::Fraction max_loop{60, 1};  // the longest period held whole
    scene::Fraction seconds{10, 1};   // the length otherwise
    bool seconds_given = false;       // the length in any case
    int scale = 1;
};

// What the file covers.
struct Span {
    scene::Fraction length;  // seconds of the file
    bool still = false;      // nothing moves
    bool seamless = true;    // the state at length is the state at 0
    std::string note;        // why the loop is not seamless, or empty
};

// One period of the scene (on the file's clock) when it is at most
// max_loop, otherwise `seconds`; `seconds` whenever it is given, seamless
// when it is a whole number of periods.
Span file_span(const scene::Scene& scene, const SceneSettings& settings);

// A time in seconds as a note prints it: exact up to three decimals,
// otherwise rounded to three.
std::string seconds_text(const scene::Fraction& seconds);

// The output size of the scene's picture: the picture in its pixel shape
// (scene::pixel_shape): wide pixels widen it, each column repeated as
// often as its share of the new width, tall pixels make it taller the same
// way, so that nothing is dropped; then every pixel scale x scale.
void scene_size(const scene::Scene& scene, int scale, int64_t* width, int64_t* height);
// The picture at that size: each output pixel shows the source pixel under
// its centre.
Image scene_screen(const scene::Scene& scene, int scale);

// The frames of the file. Frames start on a grid of `step` seconds from 0:
// a frame at every grid time whose state differs (on the pixels the picture
// shows) from the frame before, all of them with blend; the last ends at
// span.length. When the file counts time in `unit`s, a last frame that
// would last fewer than min_units of them is left out and the one before
// lasts to the end.
Animation scene_animation(const scene::Scene& scene, const SceneSettings& settings, const Span& span,
                          const scene::Fraction& step, const scene::Fraction& unit, int64_t min_units);

// One frame: the state at t seconds of the file.
Animation scene_frame_at(const scene::Scene& scene, const SceneSettings& settings, const scene::Fraction& t);

}  // namespace exporter

#endif
