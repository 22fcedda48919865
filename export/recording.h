// SPDX-License-Identifier: MIT
// The frames of one cycle of a showing, recorded from the viewer itself: a
// `-1` showing runs on the emulated adapter under the virtual clock, and
// every colour-table upload is kept with its time and the screen it shows.
#ifndef TINTWAVE_EXPORT_RECORDING_H
#define TINTWAVE_EXPORT_RECORDING_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace exporter {

using Dac = std::array<uint8_t, 768>;  // 256 entries of red, green, blue, 0..63

struct State {
    Dac dac;
    size_t screen;         // index into Cycle::screens
    int64_t duration_ns;   // how long the state is shown
};

struct Cycle {
    int width = 0;                             // 640
    int height = 0;                            // 400 or 480
    std::vector<std::vector<uint8_t>> screens; // display memory, height rows of 640
    std::vector<State> states;                 // one seamless cycle, in showing order
    bool still = false;                        // nothing moves: one state
    bool refresh_paced = false;                // frame time 0: one display refresh a state
};

// One display refresh at 60 Hz: what a state of frame time 0 lasts.
constexpr int64_t REFRESH_NS = 16666667;

// Runs the viewer's own run_program with these arguments (argument 0 first,
// the picture last) and returns one cycle of what it showed. The viewer's
// errors end the process the viewer's way, through exit_run.
Cycle record_cycle(const std::vector<std::string>& viewer_arguments);

// Turns a recording of uploads into one seamless cycle; public for the tests.
struct Upload {
    int64_t time_ns;
    Dac dac;
    size_t screen;
};
Cycle cycle_from_uploads(int width, int height, std::vector<std::vector<uint8_t>> screens,
                         const std::vector<Upload>& uploads);

}  // namespace exporter

#endif
