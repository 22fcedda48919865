// SPDX-License-Identifier: MIT
// Everything the player, the export tool and the page open, read by content
// into one scene: IFF ILBM/PBM with their ranges, Canvas Cycle's JSON
// scenes, the viewer's own BMP (its one range at the viewer's pace, read by
// the viewer's own loader), and any other BMP, GIF or PNG as a still
// picture unless ranges are given for it. The readers are formats/; the
// viewer's picture, its pace and the choice among them are here, above
// both the viewer's core and the readers.
#ifndef TINTWAVE_OPENING_OPENING_H
#define TINTWAVE_OPENING_OPENING_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/scene_writer.h"
#include "scene/scene.h"

namespace opening {

// The origin of the one range of the viewer's own pictures, as --info
// names it.
inline constexpr char VIEWER_PICTURE_ORIGIN[] = "Tintwave BMP";

struct SceneOptions {
    // Ranges given on the command line (--range), for a picture that has
    // none of its own.
    std::vector<scene::Range> extra_ranges;
    // The path the viewer's settings file (tintwave.ini) is named after,
    // for the pace of a viewer BMP; null for the viewer's default pace.
    const char* viewer_program_path = nullptr;
};

// Reads the file's bytes into a scene; throws formats::FormatError with one
// line.
scene::Scene read_scene(const uint8_t* data, size_t size, const SceneOptions& options);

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

// The frame time (milliseconds, as the viewer's settings file holds it) at
// which the viewer's pace comes nearest to steps_per_second (above 0).
int frame_ms_for_pace(double steps_per_second);

// The 8-bit component stored for an 8-bit value: the viewer shows the top
// six bits, so this carries the 6-bit level nearest the value.
uint8_t viewer_component(uint8_t value);

// The viewer's file of a picture in its layout: 320 x 400 pixels (top row
// first), 256 colours as stored, and the animation parameters.
std::vector<uint8_t> viewer_picture_file(const std::vector<uint8_t>& pixels, const scene::Palette& palette,
                                         int cycle_start, int loop_mode);

// The viewer's own picture of a scene that fits it: 320 x 400 pixels, and
// no range that moves or one that moves as the viewer's does (entries
// cycle_start..255, cycle_start 1 to 254, a place down each step or back
// and forth 255 - cycle_start steps each way). The colours are stored as
// the nearest 6-bit levels, with a note when any moves; the pace is the
// viewer's own (its settings file), so a note names the frame time nearest
// the range's rate. The file is read back by the viewer's loader as this
// scene before it is given. Refuses, with one line, a scene that does not
// fit (formats::FormatError).
formats::Written write_viewer_picture(const scene::Scene& scene);

}  // namespace opening

#endif
