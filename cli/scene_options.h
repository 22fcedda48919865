// SPDX-License-Identifier: MIT
// The scene options, read one way by the three front ends that show
// scenes (tintwave-play, tintwave-export and the page's scene player):
// --blend, --speed, --range, --time, --day-length, --seed and --mode, with
// one table of their limits and of the words that refuse a value, and the
// one line that refuses a scene the options cannot show. Each program puts
// its own name before a refusal ("tintwave-play: ..."); the page shows it
// as it is.
#ifndef TINTWAVE_CLI_SCENE_OPTIONS_H
#define TINTWAVE_CLI_SCENE_OPTIONS_H

#include <string>
#include <vector>

#include "cli/options.h"
#include "scene/scene.h"
#include "showing/showing.h"

namespace cli {

// The digits of --speed: below 10^12 read as one number, nine places.
inline constexpr DecimalLimits SPEED_LIMITS{12, 9};

// The options as read: what a showing starts from, and the ranges the
// reader of a file takes.
struct SceneOptions : showing::Options {
    // --range, repeatable: ranges for a picture that has none of its own.
    std::vector<scene::Range> ranges;
    // Whether --day-length was given (the export tool then covers a whole
    // day).
    bool day_length_given = false;
    // Whether any option of the time of day was given: --time,
    // --day-length, --seed or --mode.
    bool day_options_given() const;
};

enum class OptionRead {
    other,    // not a scene option: the program's own, or one it does not know
    read,     // read into the options
    refused,  // a scene option with a bad or missing value; error says why
};

// Reads the scene option at args[*at] (of count) into options. Its value
// is the next argument (*at then moves to it) or follows '=' in the same
// one (--speed=2). A refusal is one line, without a program's name:
// "--speed takes a number from 0.125 to 8, not 9", "--seed needs a value".
OptionRead read_scene_option(int count, const char* const* args, int* at, SceneOptions* options,
                             std::string* error);

// Why the scene cannot be shown with the options, in the words every front
// end uses: a scene whose day has no mode of the name --mode gives ("no
// mode NAME") is refused. Empty when it can be shown.
std::string scene_refusal(const scene::Scene& scene, const SceneOptions& options);

}  // namespace cli

#endif
