// SPDX-License-Identifier: MIT
// The writers of scenes, beside the readers: a scene as an IFF ILBM file, a
// Canvas Cycle JSON scene, a worlds file or a Living Worlds Maker file, each
// of which its reader reads back as the same scene (the same pixels,
// colours, ranges and day). What a format cannot hold is refused with one
// line that says why; a rate that falls between two of the format's steps
// is stored at the nearer one, with a note. The viewer's own BMP is
// written by opening/, on the viewer's own writer.
#ifndef TINTWAVE_FORMATS_SCENE_WRITER_H
#define TINTWAVE_FORMATS_SCENE_WRITER_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "scene/scene.h"

namespace formats {

// What a writer gives: the whole file, and what the user should know about
// it, one line each (a rate stored at the nearest the format holds).
struct Written {
    std::vector<uint8_t> bytes;
    std::vector<std::string> notes;
};

// The limits every writer keeps, so that what it writes is read again: the
// picture's sides, and the file's size (the readers' working limit).
constexpr int MAX_SIDE = 32767;
constexpr uint64_t MAX_FILE_BYTES = 64ull << 20;

// FORM ILBM: BMHD, CMAP, BODY (ByteRun1, as few planes as the colours
// need) and a chunk for each range that moves: CRNG for a contiguous one
// (CCRT where only that chunk's microseconds hold its rate exactly), DRNG
// for one that picks its entries in any order. Refuses a scene that follows
// the time of day, and ranges that do not cycle in one direction. Throws
// FormatError.
Written write_ilbm(const scene::Scene& scene);

// Canvas Cycle's JSON scene: width, height, colors, cycles, pixels.
// Contiguous ranges only; refuses one that picks its entries, and a scene
// that follows the time of day.
Written write_canvas_cycle(const scene::Scene& scene);

// A worlds file: the base scene, the day's palettes by name and the
// timeline. A scene without a day gets the base alone (no timeline), which
// reads back as that scene; a Living Worlds Maker day is refused.
Written write_worlds(const scene::Scene& scene);

// A Living Worlds Maker file of format version 2: the picture, the day's
// overlays, palettes (with ids 1, 2, ... and their rates in the Maker's
// unit, 280 a step a second), events and modes. A scene without a day gets
// its palette as the one palette and no modes, which reads back as that
// palette all day. The Maker's own rules hold in the file: a cycle shows a
// step as soon as it starts and a fade rounds to the nearest; a scene of
// other rules is saved under them with a note. A worlds file's timeline is
// refused.
Written write_maker(const scene::Scene& scene);

// ---- Shared by the writers ----

// A range in messages: "32-47" for a contiguous one, else its entries
// ("3,9,4"; the first few and "..." for a long list).
std::string range_text(const scene::Range& range);

// Steps a second as the messages give them: "4.9988".
std::string steps_text(const scene::Fraction& rate);

// A rate in a format's whole-number unit, `unit` being one of them in steps
// a second: the nearest whole number (halves up), and whether it is exact.
struct StoredRate {
    int64_t value = 0;
    bool exact = false;
};
StoredRate rate_in_units(const scene::Fraction& rate, const scene::Fraction& unit);

// The notes of rates stored at the nearest the format holds, gathered so
// that a range met in many palettes of a day is named once.
class RateNotes {
public:
    // Range `range` steps `rate` times a second, stored as `stored` units of
    // `unit` steps a second.
    void add(const scene::Range& range, const scene::Fraction& rate, int64_t stored, const scene::Fraction& unit);
    // One line for each: "range 194-201: 4.9988 steps a second is stored as
    // rate 1400, 5.0000 steps a second", with "(in N palettes)" for more.
    void put(std::vector<std::string>& notes) const;

private:
    std::vector<std::pair<std::string, int>> lines_;
};

// A range as a contiguous run: its low and high entries and its direction.
// A list that runs down by one a place (high..low) is the contiguous range
// turned round. False for any other list.
bool contiguous_run(const scene::Range& range, int* low, int* high, bool* reverse);

// Refuses a picture the readers would not take back: a side outside
// 1..MAX_SIDE, more than the readers' working limit of pixels, pixels that
// do not fill it, a pixel or a range past the colours given (`colours`),
// and a colour count outside 1..256.
void check_scene_picture(const scene::Scene& scene, int colours, const char* format);

// Refuses a file over MAX_FILE_BYTES, which the programs would not read.
void check_file_size(const std::vector<uint8_t>& bytes, const char* format);

}  // namespace formats

#endif
