// SPDX-License-Identifier: MIT
// Everything the player, the export tool and the page open, read by content
// into one scene: IFF ILBM/PBM with their ranges, Canvas Cycle's JSON
// scenes, the viewer's own BMP (its one range at the viewer's pace), and any
// other BMP, GIF or PNG as a still picture unless ranges are given for it.
#ifndef TINTWAVE_FORMATS_SCENE_READER_H
#define TINTWAVE_FORMATS_SCENE_READER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/source_image.h"
#include "scene/scene.h"

namespace formats {

struct SceneOptions {
    // Ranges given on the command line (--range), for a picture that has
    // none of its own.
    std::vector<scene::Range> extra_ranges;
    // The path the viewer's settings file (tintwave.ini) is named after,
    // for the pace of a viewer BMP; null for the viewer's default pace.
    const char* viewer_program_path = nullptr;
};

// Reads the file's bytes into a scene; throws FormatError with one line.
scene::Scene read_scene(const uint8_t* data, size_t size, const SceneOptions& options);

// Canvas Cycle's scenes: strict JSON, a JavaScript object literal (bare
// keys, single quotes) or either inside a call NAME(...);. Told by content:
// the first character that is not a space or in a comment is '{', or a name
// (dots allowed) followed by '('.
bool looks_like_json_scene(const uint8_t* data, size_t size);
// Throws FormatError with one line.
scene::Scene read_json_scene(const uint8_t* data, size_t size);

// The viewer's own picture, as the viewer shows it: whatever the viewer's
// loader accepts (read_picture_header) is read, as 320 x 400 pixels, its
// colour table through the 6-bit DAC, and one range, cycle_start..255,
// moving as the viewer moves it (down a place a step, or back and forth
// 255 - cycle_start steps each way) at the pace of the viewer's settings
// file named after program_path (null: the viewer's default frame time).
// False, with out untouched, for a file the loader refuses.
bool read_viewer_picture(const uint8_t* data, size_t size, const char* program_path, scene::Scene* out);

// Steps a second of the viewer's showing at a frame time in milliseconds,
// as the viewer waits a frame out (frame_wait): from 50 ms on whole timer
// ticks, below that a delay, and at 0 one display refresh (60 Hz).
scene::Fraction viewer_rate(int16_t frame_ms);

// A picture from one of the picture readers as a scene (a full-colour one is
// reduced to 256 colours first).
scene::Scene scene_from_image(SourceImage image);

// Parses LOW-HIGH[:STEPS_PER_SECOND][:reverse] (the --range option); on
// failure false, with the reason in error.
bool parse_range_option(const std::string& text, scene::Range* out, std::string* error);

// The lines --info prints for a scene: its size, colours and every range
// (entries, steps a second, direction or motion, where it came from).
std::vector<std::string> describe_scene(const scene::Scene& scene);

// The shape of the scene's pixels as shown, width : height: the file's own
// aspect where it gives one; 320 x 200, 320 x 400 and 640 x 400 pictures
// fill 4:3 as on the screens they were made for; anything else is square.
void pixel_shape(const scene::Scene& scene, int* x, int* y);

}  // namespace formats

#endif
