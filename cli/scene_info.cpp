// SPDX-License-Identifier: MIT
#include "cli/scene_info.h"

#include <cstdio>

#include "formats/source_image.h"
#include "opening/opening.h"

namespace cli {

namespace {

// Turns a scene into lines of text: a heading with its size, colours and range count, then one
// indented line for each range, in the scene's order. A range's line joins its entries, their
// number, its rate, its motion in words and its origin. The origin changes the wording only of a
// plain cycle: one from the viewer's own picture reads "continuous" whatever its reverse flag
// says.
const char* motion_text(const scene::Range& range) {
    // The viewer's own pictures are named as the viewer names its motions:
    // its continuous rotation moves each colour a place down, which a scene
    // calls reverse.
    const bool viewer_picture = range.origin == opening::VIEWER_PICTURE_ORIGIN;
    switch (range.motion) {
    case scene::Motion::cycle:
        if (viewer_picture) return "continuous";
        return range.reverse ? "reverse" : "forward";
    case scene::Motion::swing:
        return "back and forth";
    case scene::Motion::back_and_forth:
        return "back and forth";
    case scene::Motion::sine_quarter:
        return "sine swing (quarter)";
    case scene::Motion::sine_half:
        return "sine swing (half)";
    }
    // Reached only by a value outside the cases above; %s still gets a valid string.
    return "";
}

}  // namespace

std::vector<std::string> describe_scene(const scene::Scene& scene) {
    std::vector<std::string> lines;
    char line[200];
    std::snprintf(line, sizeof line, "%d x %d, %d colours, %zu range%s", scene.width, scene.height, scene.colours,
                  scene.ranges.size(), scene.ranges.size() == 1 ? "" : "s");
    lines.push_back(line);
    for (const scene::Range& range : scene.ranges) {
        int low = 0;
        int high = 0;
        std::string entries;
        // Contiguous entries shorten to their bounds, as 32-47 (16); others are listed in cycling
        // order, as 3,7,5 (3).
        if (formats::contiguous_bounds(range, &low, &high)) {
            entries = std::to_string(low) + "-" + std::to_string(high);
        } else {
            for (size_t i = 0; i < range.entries.size(); ++i) {
                if (i > 0) entries.push_back(',');
                entries.append(std::to_string(range.entries[i]));
            }
        }
        std::snprintf(line, sizeof line, "  entries %s (%zu), %.3f steps/s, %s, from %s", entries.c_str(),
                      range.entries.size(), scene::to_double(range.rate), motion_text(range), range.origin.c_str());
        lines.push_back(line);
    }
    return lines;
}

}  // namespace cli
