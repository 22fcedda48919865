// SPDX-License-Identifier: MIT
// Canvas Cycle's scenes: one object with width, height, colors ([r, g, b]),
// cycles ({low, high, rate, reverse}) and pixels (row-major indices);
// unknown keys are skipped whatever their value. The files that follow the
// time of day are built of the same members: a worlds file's base is such
// a scene and its palettes are colors and cycles, and a Living Worlds Maker
// file's picture, overlays and palettes take them too. So this is where
// those members are read, their cycles made ranges and their palettes
// palettes of the day, for all three.
#ifndef TINTWAVE_FORMATS_CANVAS_CYCLE_READER_H
#define TINTWAVE_FORMATS_CANVAS_CYCLE_READER_H

#include <cstdint>
#include <string>
#include <vector>

#include "formats/json_reader.h"
#include "formats/source_image.h"
#include "scene/day.h"
#include "scene/scene.h"

namespace formats::canvas {

// A cycle as the file gives it.
struct Cycle {
    int64_t low = 0;
    int64_t high = 0;
    int64_t rate = 0;
    int64_t reverse = 0;
};

// What a scene's object gives.
struct Fields {
    bool have_width = false, have_height = false, have_colors = false, have_pixels = false;
    int64_t width = 0, height = 0;
    std::vector<Rgb> colours;
    std::vector<Cycle> cycles;
    std::vector<uint8_t> pixels;
};

// Which members read_member takes.
enum class Members {
    scene,    // width, height, colors, cycles and pixels
    palette,  // colors and cycles
    overlay,  // width, height and pixels, where -1 (no colour) is taken as 0
};

// Reads the value of the member `key` into fields when it is one of
// `members`; false (nothing read) for any other key.
bool read_member(JsonReader& reader, const std::string& key, Fields* fields, Members members = Members::scene);

// How a kind of file's cycles step. Every kind counts `rate` in the one
// unit of json_scene.h, rate / 280 steps a second.
enum class Cycles {
    // Canvas Cycle's scenes and worlds files: a step shows once it is whole.
    canvas_cycle,
    // Living Worlds Maker files: a cycle's step shows as soon as it starts
    // (Range::started_steps_show).
    maker,
};

// The whole scene of the fields; `where` names it in the messages ("the
// JSON scene").
scene::Scene build(Fields& fields, const std::string& where);

// The ranges of a list of cycles, in the file's order, leaving out those
// that never move (no rate, fewer than two entries).
std::vector<scene::Range> ranges_of(const std::vector<Cycle>& cycles, const std::string& where, Cycles kind);

// Refuses fields without a width, a height, pixels (or colors, with
// need_colours), of a size of no pixels or past the working limit, or
// whose pixels are not width x height. An overlay is held to the working
// limit of its bytes alone rather than to a picture's.
void check_size(Fields& fields, const std::string& where, bool need_colours, bool overlay = false);

// A palette of the day named `name` from its colors and cycles, whose
// colours must cover every index below `used`.
scene::DayPalette day_palette(const std::string& name, Fields& fields, const std::string& where, int used,
                              Cycles kind);

// The pixels' highest index plus one (0 for none).
int highest_used(const std::vector<uint8_t>& pixels);

// A name in double quotes, for the messages.
std::string quoted(const std::string& name);

}  // namespace formats::canvas

#endif
