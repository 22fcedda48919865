// SPDX-License-Identifier: MIT
// A colour-cycling scene and its clock-driven stepping: a picture of palette
// indices, its 256 colours, and the ranges of the palette that cycle, each
// at its own exact rate. Given a time, it gives the palette as it stands
// then, with or without blend. No platform calls: the player, the export
// tool and the page all step scenes through this module alone.
#ifndef TINTWAVE_SCENE_SCENE_H
#define TINTWAVE_SCENE_SCENE_H

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace scene {

struct Day;

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

using Palette = std::array<Rgb, 256>;

// An exact non-negative rational: num / den, den > 0, kept reduced.
struct Fraction {
    int64_t num = 0;
    int64_t den = 1;
};
Fraction make_fraction(int64_t num, int64_t den);
bool operator==(const Fraction& a, const Fraction& b);
bool operator<(const Fraction& a, const Fraction& b);
bool operator<=(const Fraction& a, const Fraction& b);
Fraction operator+(const Fraction& a, const Fraction& b);
Fraction operator-(const Fraction& a, const Fraction& b);
Fraction operator*(const Fraction& a, const Fraction& b);
Fraction operator/(const Fraction& a, const Fraction& b);
// floor(a)
int64_t floor_of(const Fraction& a);
double to_double(const Fraction& a);
// The least common multiple of two positive fractions: the smallest positive
// number that is a whole multiple of both. False when it does not fit.
bool fraction_lcm(const Fraction& a, const Fraction& b, Fraction* out);

// Time in seconds from a nanosecond count.
Fraction seconds_from_ns(int64_t ns);

// How a range's colours move.
enum class Motion : uint8_t {
    // One place a step, for ever; reverse moves them the other way.
    cycle,
    // Back and forth a step at a time: with h = swing_half steps each way and
    // k = floor(t r) mod 2h, the shift is k while k <= h, then 2h - k.
    swing,
    // Back and forth as Canvas Cycle's scenes move: with n entries and
    // a = (t r) mod 2n as a real number, the shift is floor(a) while a < n,
    // then floor(2n - a).
    back_and_forth,
    // Sine swings: with n entries and a = (t r) mod n, the shift is
    // floor((sin(2 pi a / n) + 1) n / 4), or n / 2 for sine_half.
    sine_quarter,
    sine_half,
};

// A range of the palette that cycles.
struct Range {
    // The registers in cycling order. A forward step moves the colour at
    // entries[j] to entries[j + 1], the last one's to entries[0]. A
    // contiguous range low..high lists low, low + 1, ..., high.
    std::vector<uint8_t> entries;
    Motion motion = Motion::cycle;
    // The colours move the other way: for cycle, every step moves them one
    // place down the list; for swing, the first half goes down; for the
    // sine swings and back_and_forth, the shift is applied downwards.
    bool reverse = false;
    // Steps a second, exact; positive for a range that moves.
    Fraction rate;
    // For swing: steps each way; 0 means one per entry.
    int swing_half = 0;
    // For cycle: a step shows as soon as it has started. Such a range has
    // taken ceil(t x rate) steps at time t rather than floor(t x rate), as a
    // Living Worlds Maker file's ranges step: past a whole step the next one
    // already shows, and on a whole step t x rate itself does.
    bool started_steps_show = false;
    // Where the range came from, for reports ("CRNG", "CCRT", "DRNG",
    // "JSON", "BMP", "--range").
    std::string origin;
};

// A contiguous range low..high.
Range contiguous_range(int low, int high);
// The CRNG unit: 16384 is 60 steps a second.
Fraction rate_from_crng(int64_t rate);
// A CCRT delay between steps.
Fraction rate_from_delay_us(int64_t microseconds);

struct Scene {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width x height, top row first
    Palette palette{};            // the colours at time 0
    int colours = 256;            // how many of them the file gave
    std::vector<Range> ranges;
    // The shape of one pixel as shown, width : height; 0 : 0 when the file
    // does not say.
    int aspect_x = 0;
    int aspect_y = 0;
    // For a scene that follows the time of day (day.h): its palettes, modes
    // or timeline, overlays and events; null for any other. Then palette,
    // colours and ranges above are those of the base scene (a worlds file)
    // or of the first palette (a Living Worlds Maker file), and the time of
    // day decides what is shown (day_state_at).
    std::shared_ptr<const Day> day;
};

// The stepping is exact for rates up to 2^24 steps a second (the readers
// take none faster) and times up to 2^34 seconds (every nanosecond count of
// 63 bits).

// Steps range has taken at time t: floor(t x rate), or ceil(t x rate) for
// a range whose started steps show.
int64_t steps_at(const Range& range, const Fraction& t);
// Where the range stands at time t: its colours are shifted `shift` places
// along its entries, in its direction (taken modulo the entry count); `next`
// is the shift it moves to next and `towards` how far it has gone there,
// 0 <= towards < 1 (what blend mixes by). For the motions that follow a real
// number (back_and_forth, the sine swings) the shift is that number rounded
// down, next is one more, and towards its fraction. The sine swings' towards
// is exact to 1/2^24, and exact where the sine is 0, 1/2 or 1 either way.
// `held` is the shift that holds just after t, what a frame starting at t
// shows without blend: the shift itself, but one less where the real
// number comes down onto a whole shift at t (the backward half of a
// back_and_forth range, the falling side of a sine swing), which stands
// there only at that instant. A range whose started steps show stands at
// ceil(t x rate), moving on to the next by the way past floor(t x rate);
// its frame shows the shift at t itself, as that file's own viewer shows a
// frame it computes at t, even on a whole step, where the next one starts
// just after.
struct Position {
    int64_t shift = 0;
    int64_t next = 0;
    Fraction towards;
    int64_t held = 0;
};
Position position_at(const Range& range, const Fraction& t);

// The palette at time t, every range at its own place: without blend the
// shift each range holds just after t (Position::held). With blend, each
// entry of a range shows the mix of the colour that stands there and the
// colour that comes there next, by the fraction of the way (per channel,
// rounded down).
void palette_at(const Scene& scene, const Fraction& t, bool blend, Palette* out);

// The colours of one range shifted by shift places (no blend), into out,
// which holds the other entries already.
void apply_shift(const Scene& scene, const Range& range, int64_t shift, Palette* out);

// Whether the range's state can change between its steps (back_and_forth
// and the sine swings follow a real number): such a range is looked at
// every display refresh.
bool changes_between_steps(const Range& range);

// The first moment after t at which a cycle or swing range takes a step
// (where its shift changes); the other motions are left out, see
// changes_between_steps. False when no such range moves. A range whose
// started steps show changes just after a whole step: there, the first whole
// nanosecond after it, the first moment a clock of nanoseconds sees the
// change.
bool next_step_after(const Scene& scene, const Fraction& t, Fraction* out);
// The same for a list of ranges (a day's palette in charge).
bool next_step_after(const std::vector<Range>& ranges, const Fraction& t, Fraction* out);
// palette_at for colours and ranges apart from a scene (a day's state).
void palette_at(const Palette& colours, const std::vector<Range>& ranges, const Fraction& t, bool blend,
                Palette* out);

// The time after which a range is back at its first state: n steps for
// cycle, 2h for swing, 2n for back_and_forth, n for the sine swings, all
// over its rate.
Fraction range_period(const Range& range);
// The scene's period: the least common multiple of its ranges' periods;
// 0 for a scene where nothing moves. False when it does not fit.
bool scene_period(const Scene& scene, Fraction* out);

// Whether the range moves at all: two or more entries and a positive rate.
bool range_moves(const Range& range);

// The shape of the scene's pixels as shown, width : height, in lowest
// terms: the file's own aspect where it gives one; 320 x 200, 320 x 400 and
// 640 x 400 pictures fill 4:3 as on the screens they were made for;
// anything else is square.
void pixel_shape(const Scene& scene, int* x, int* y);

}  // namespace scene

#endif
