// SPDX-License-Identifier: MIT
// What the encoders write: an animation of frames, each a colour table over
// an index picture, with its exact start time, the colours and pictures
// made as the encoders ask for them; and how the viewer's recorded cycle
// becomes one.
#ifndef TINTWAVE_EXPORT_FRAMES_H
#define TINTWAVE_EXPORT_FRAMES_H

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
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

// One screen of the file: its picture, drawn on the first call of image()
// (from any thread, once) and kept while someone holds the screen.
class Screen {
public:
    explicit Screen(std::function<Image()> draw) : draw_(std::move(draw)) {}
    explicit Screen(Image image) : image_(std::move(image)) { std::call_once(drawn_, [] {}); }
    const Image& image() {
        std::call_once(drawn_, [this] {
            image_ = draw_();
            draw_ = nullptr;
        });
        return image_;
    }

private:
    std::once_flag drawn_;
    std::function<Image()> draw_;
    Image image_;
};

// One frame: which screen it shows and when it begins. Frames in a row with
// the same screen number show the same pixels; a frame whose number differs
// from the one before begins another screen (even where its pixels are the
// same).
struct Frame {
    size_t screen = 0;
    scene::Fraction start;   // seconds from the start of the file
};

// What the frames show, made when it is asked for rather than held for the
// whole file: a long day passes thousands of placings of its overlays, each
// a screen of its own. Asked from one thread at a time, mostly in the
// frames' order (each kind keeps the last screen it made).
class FrameSource {
public:
    virtual ~FrameSource() = default;
    // Frame `number`'s colours, 8 bits a component.
    virtual scene::Palette colours(size_t number, const Frame& frame) = 0;
    // The frame's screen.
    virtual std::shared_ptr<Screen> screen(size_t number, const Frame& frame) = 0;
    // The entries the frame's screen has a pixel of.
    virtual std::array<bool, 256> shown(size_t number, const Frame& frame) = 0;
};

// A whole file's worth of frames. Frames start in rising order, the first at
// 0; each lasts until the next one starts, the last until end. A looping
// file plays frame 0 again at end.
struct Animation {
    int width = 0;
    int height = 0;
    std::vector<Frame> frames;
    std::shared_ptr<FrameSource> source;  // what each frame shows
    scene::Fraction end;
    bool still = false;           // nothing moves: one frame
    // A video's frames a second: each frame is held for the whole frames of
    // 1/rate that start within it.
    scene::Fraction rate{60, 1};
};

// Every entry a pixel of the picture shows.
std::array<bool, 256> shown_entries(const std::vector<uint8_t>& indices);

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
