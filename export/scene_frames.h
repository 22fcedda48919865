// SPDX-License-Identifier: MIT
// A scene (anything the player opens other than the viewer's own picture)
// as frames: the state of every range at exact times on the file's grid,
// through the scene module's stepping, over one seamless period of the
// scene where that is short enough.
#ifndef TINTWAVE_EXPORT_SCENE_FRAMES_H
#define TINTWAVE_EXPORT_SCENE_FRAMES_H

#include <string>

#include "cli/scene_options.h"
#include "scene/day.h"
#include "scene/scene.h"
#include "showing/showing.h"
#include "export/frames.h"

namespace exporter {

struct SceneSettings {
    bool blend = false;
    scene::Fraction speed{1, 1};      // scene seconds a file second
    scene::Fraction max_loop{60, 1};  // the longest period held whole
    scene::Fraction seconds{10, 1};   // the length otherwise
    bool seconds_given = false;       // the length in any case
    int scale = 1;
    // For a scene that follows the time of day: the time of day of frame 0
    // (seconds since the first day's midnight, exact), a whole day in
    // day_length seconds of the file, and its plan's seed and mode ("" for
    // the day's plan).
    scene::Fraction day_start{0, 1};
    int64_t day_length = scene::DAY_SECONDS;
    bool day_length_given = false;
    uint64_t seed = 0;
    std::string mode;
};

// The settings with the scene options (cli::SceneOptions) in them: blend
// and speed, and the day: it starts at the options' time of day or the
// local time (in whole seconds), lasts their day length, and takes their
// mode and seed (or the local date's).
SceneSettings with_scene_options(SceneSettings settings, const cli::SceneOptions& options,
                                 const showing::LocalTime& local);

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

// The time of day of the file's time t (seconds since the first day's
// midnight): day_start, moving a whole day in day_length seconds.
scene::Fraction day_time_at(const SceneSettings& settings, const scene::Fraction& t);

// The span of a scene with a day. Where the day's state does not change
// over what file_span would cover, the scene as it stands at day_start (its
// colours, cycles and overlays), by file_span. Where it moves: `seconds`
// when given, else a whole day (day_length) when that is given, else
// `seconds` (10 by default); seamless only for a whole day that comes back
// to the state it started from, with the cycles repeating within it.
Span day_span(const scene::Scene& scene, scene::DayPlanner& planner, const SceneSettings& settings);
// Whether the day's state changes within the span (every grid step is a
// frame then).
bool day_moves(const scene::Scene& scene, scene::DayPlanner& planner, const SceneSettings& settings,
               const scene::Fraction& length);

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

// The same for a scene with a day: frame k at k x step shows the day at
// day_time_at(k x step), its cycles at k x step x speed, its overlays
// drawn into the picture (a new screen wherever their placing changes,
// drawn only when an encoder asks for it). While the day moves every grid
// step is a frame; where it stands still, as scene_animation.
Animation day_animation(const scene::Scene& scene, scene::DayPlanner& planner, const SceneSettings& settings,
                        const Span& span, const scene::Fraction& step, const scene::Fraction& unit,
                        int64_t min_units);
Animation day_frame_at(const scene::Scene& scene, scene::DayPlanner& planner, const SceneSettings& settings,
                       const scene::Fraction& t);

}  // namespace exporter

#endif
