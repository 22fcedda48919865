// SPDX-License-Identifier: MIT
// Worlds files: a Canvas Cycle scene as `base`, named `palettes` (each its
// colors and cycles) and a `timeline` of seconds since midnight, each naming
// a palette, as an object ({"25200": "dawn"}) or a list of pairs
// ([[25200, "dawn"]]). Their day is a timeline (scene/day.h); without a
// timeline the base scene is shown as it is.
#ifndef TINTWAVE_FORMATS_WORLDS_READER_H
#define TINTWAVE_FORMATS_WORLDS_READER_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "formats/canvas_cycle_reader.h"
#include "formats/json_reader.h"
#include "scene/scene.h"

namespace formats::worlds {

// One palette of `palettes`.
struct Palette {
    std::string name;
    canvas::Fields fields;
};

// What a worlds file's members give.
struct File {
    bool have_base = false;
    canvas::Fields base;
    std::vector<Palette> palettes;  // a name given again replaces the one before
    bool have_timeline = false;
    std::vector<std::pair<int64_t, std::string>> timeline;  // seconds, palette name, in the file's order
};

// Reads the value of a top member that belongs to a worlds file (an object
// `base` or `palettes`, a `timeline`) into file; false (nothing read) for
// any other.
bool read_member(JsonReader& reader, const std::string& key, File* file);

// The scene: the base scene with the timeline's day.
scene::Scene build(File& file);

}  // namespace formats::worlds

#endif
