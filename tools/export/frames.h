// SPDX-License-Identifier: MIT
// From a recorded cycle to the frames of a file: the output geometry, the
// colours as the screen shows them, and each frame's start on a file's
// time scale.
#ifndef TINTWAVE_TOOLS_EXPORT_FRAMES_H
#define TINTWAVE_TOOLS_EXPORT_FRAMES_H

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "tools/export/recording.h"

namespace exporter {

using Rgb = std::array<uint8_t, 3>;

struct Geometry {
    int scale = 1;        // 1..8
    bool aspect = false;  // rows repeated to 4:3, as on the monitor
};

// A screen at the output size: colour indices, width x height, from the top.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> indices;
};

// The size of every frame of the cycle.
void output_size(const Cycle& cycle, const Geometry& geometry, int* width, int* height);
// Screen number `screen` of the cycle at the output size: with aspect, row y
// of a 480-row frame shows the screen row under its centre,
// (y + 1/2) x height / 480 rounded down; then every pixel scale x scale.
Image scaled_screen(const Cycle& cycle, size_t screen, const Geometry& geometry);

// A state's 256 colours, 8 bits each, as the screen shows them.
std::array<Rgb, 256> colours_of(const State& state);

// Start of frame k and, as the last entry, the end of the cycle, each rounded
// to the nearest unit_ns, so that no start is more than half a unit off.
std::vector<int64_t> rounded_starts(const std::vector<State>& states, int64_t unit_ns);

// The frame rate of a video of the cycle as a fraction: tick-paced states
// last a whole number k of timer ticks, 1193182 / (65536 k) frames a second.
void frame_rate(const Cycle& cycle, int64_t* numerator, int64_t* denominator);

// Reports frames done of total, for a progress display.
using Progress = std::function<void(size_t done, size_t total)>;

}  // namespace exporter

#endif
