// SPDX-License-Identifier: MIT
// Living Worlds Maker files: {"format": {"version": 2, ...}, "data": {...}},
// where data holds the picture (name, width, height, pixels), its
// paletteInfos (id, name, colors, cycles: their rates rate / 280 steps a
// second, as every JSON scene's), overlays (id, name, width,
// height, pixels: -1 and any index no palette colours are transparent, as
// 0 is), events (name, durationSeconds, overlayId, startPosition
// and endPosition as {x, y}) and modes (name, modePaletteInfos of paletteId,
// startSeconds and endSeconds). Ids are whole numbers or strings, and 3 and
// "3" are different ids. Their day is a list of modes with overlays and
// events (scene/day.h).
#ifndef TINTWAVE_FORMATS_MAKER_READER_H
#define TINTWAVE_FORMATS_MAKER_READER_H

#include <cstdint>
#include <string>
#include <vector>

#include "formats/canvas_cycle_reader.h"
#include "formats/json_reader.h"
#include "scene/scene.h"

namespace formats::maker {

// An id as a file gives it, a number or a string: kept as text with its
// kind in front, so that 3 and "3" stay apart.
struct Id {
    bool given = false;
    std::string key;
    std::string shown() const { return key.empty() ? "" : key.substr(1); }
};

struct Point {
    int64_t x = 0;
    int64_t y = 0;
};

// One of paletteInfos.
struct PaletteInfo {
    Id id;
    std::string name;
    canvas::Fields fields;
};

// One of overlays.
struct OverlayInfo {
    Id id;
    std::string name;
    canvas::Fields fields;
};

// One of events.
struct EventInfo {
    std::string name;
    bool have_duration = false;
    int64_t duration = 0;
    Id overlay;
    Point start, end;
};

// One of a mode's modePaletteInfos.
struct ModeKeyInfo {
    Id palette;
    bool have_start = false, have_end = false;
    int64_t start = 0, end = 0;
};

// One of modes.
struct ModeInfo {
    std::string name;
    std::vector<ModeKeyInfo> keys;
};

// What a Maker file's members give.
struct File {
    bool have_format = false, have_data = false, have_version = false;
    std::string version;  // as the file spells it
    std::string name;
    canvas::Fields picture;
    std::vector<PaletteInfo> palettes;
    std::vector<OverlayInfo> overlays;
    std::vector<EventInfo> events;
    std::vector<ModeInfo> modes;

    // Whether the document is a Maker file: it has either member.
    bool given() const { return have_format || have_data; }
};

// Reads the value of a top member that belongs to a Maker file (an object
// `format` or `data`) into file; false (nothing read) for any other.
bool read_member(JsonReader& reader, const std::string& key, File* file);

// The scene: the picture with palette 0's colours and cycles, and the day.
scene::Scene build(File& file);

}  // namespace formats::maker

#endif
