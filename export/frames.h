// SPDX-License-Identifier: MIT
// What the encoders write: an animation of frames, each a colour table over
// one of a few index pictures, with its exact start time; and how the
// viewer's recorded cycle becomes one.
#ifndef TINTWAVE_EXPORT_FRAMES_H
#define TINTWAVE_EXPORT_FRAMES_H

#include <cstdint>
#include <functional>
#include <vector>

#include "scene/scene.h"
#include "export/recording.h"

namespace exporter {

// A picture at the output size: colour indices, width x height, from the top.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> indices;
};

// One frame: what it shows and when it begins.
struct Frame {
    scene::Palette colours{};  // 8 bits a component
    size_t screen = 0;       // index into Animation::screens
    scene::Fraction start;   // seconds from the start of the file
};

// A whole file's worth of frames. Frames start in rising order, the first at
// 0; each lasts until the next one starts, the last until end. A looping
// file plays frame 0 again at end.
struct Animation {
    int width = 0;
    int height = 0;
    std::vector<Image> screens;   // each width x height
    std::vector<Frame> frames;
    scene::Fraction end;
    bool still = false;           // nothing moves: one frame
    // A video's frames a second: each frame is held for the whole frames of
    // 1/rate that start within it.
    scene::Fraction rate{60, 1};
};

// Start of every frame and, as the last entry, the end, each in whole units
// rounded to the nearest (a half up), so that no start is more than half a
// unit off.
std::vector<int64_t> rounded_starts(const Animation& animation, const scene::Fraction& unit);

// t in whole units, rounded to the nearest, a half up.
int64_t nearest_unit(const scene::Fraction& t, const scene::Fraction& unit);

// The viewer's output geometry.
struct Geometry {
    int scale = 1;        // 1..8
    bool aspect = false;  // rows repeated to 4:3, as on the monitor
};

// The recorded cycle as frames: every state a frame at its time, every
// screen it shows at the output size: with aspect, row y of a 480-row frame
// shows the screen row under its centre, (y + 1/2) x height / 480 rounded
// down; then every pixel scale x scale. The colours are those the screen
// shows, 8 bits each; a video's rate is the cycle's exact pace.
Animation animation_of_cycle(const Cycle& cycle, const Geometry& geometry);

// Reports frames done of total, for a progress display.
using Progress = std::function<void(size_t done, size_t total)>;

}  // namespace exporter

#endif
