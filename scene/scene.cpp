// SPDX-License-Identifier: MIT
#include "scene/scene.h"

#include <cmath>
#include <limits>

#include "scene/exact.h"

namespace scene {

namespace {

// Euclid's algorithm on the magnitudes, so the sign of either argument is dropped. With one
// argument 0 it gives the other's magnitude; only two zeros give 0.
Wide gcd_wide(Wide a, Wide b) {
    if (a < 0) a = -a;
    if (b < 0) b = -b;
    while (b != 0) {
        const Wide r = a % b;
        a = b;
        b = r;
    }
    return a;
}

// A cycle range whose steps show as soon as they start (the other motions
// follow their own rules whatever the flag says).
bool counts_started(const Range& range) { return range.started_steps_show && range.motion == Motion::cycle; }

// Every narrowing back to int64_t that could lose bits is tested with this first, in reduce and
// fraction_lcm.
bool fits(Wide v) {
    return v <= std::numeric_limits<int64_t>::max() && v >= std::numeric_limits<int64_t>::min();
}

// A reduced fraction from a wide numerator and denominator. Where it does
// not fit 64 bits even reduced, both are halved until it does: only times
// far beyond any showing get there.
Fraction reduce(Wide num, Wide den) {
    // The sign is kept on the numerator alone. The comparisons, floor_div and floor_mod rely on
    // den > 0.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    // A zero denominator becomes plain 0, so dividing by a zero Fraction, or a delay of 0 in
    // rate_from_delay_us, gives 0 instead of a trap.
    if (den == 0) {
        return Fraction{0, 1};
    }
    const Wide g = gcd_wide(num, den);
    if (g > 1) {
        num /= g;
        den /= g;
    }
    // Halving both keeps the ratio roughly, not exactly, since each division drops a bit. A
    // denominator that reaches 0 is put back to 1 so the result stays a valid fraction.
    while (!fits(num) || !fits(den)) {
        num /= 2;
        den /= 2;
        if (den == 0) den = 1;
    }
    return Fraction{static_cast<int64_t>(num), static_cast<int64_t>(den)};
}

int64_t entry_count(const Range& range) { return static_cast<int64_t>(range.entries.size()); }

int64_t swing_half_of(const Range& range) {
    return range.swing_half > 0 ? range.swing_half : entry_count(range);
}

// The shift a swing range stands at after m steps of its turn (0 <= m < 2h).
int64_t swing_shift(int64_t m, int64_t h) { return m <= h ? m : 2 * h - m; }

// A fraction of 1 from a real in [0, 1), to 1/2^24 rounded down.
Fraction fraction_of_real(double v) {
    constexpr int64_t UNIT = int64_t{1} << 24;
    int64_t n = static_cast<int64_t>(std::floor(v * static_cast<double>(UNIT)));
    // The clamps keep `towards` within 0 <= towards < 1, which Position promises.
    if (n < 0) n = 0;
    if (n >= UNIT) n = UNIT - 1;
    return make_fraction(n, UNIT);
}

// Position of the motions that follow a real number s >= 0.
Position position_of_real(double s) {
    Position position;
    // `held` is left for the caller to set; position_at does so after its switch.
    const double whole = std::floor(s);
    position.shift = static_cast<int64_t>(whole);
    position.next = position.shift + 1;
    position.towards = fraction_of_real(s - whole);
    return position;
}

// The register whose colour at time 0 shows at entries[i] after shift
// places.
uint8_t source_of(const Range& range, int64_t i, int64_t shift) {
    const int64_t n = entry_count(range);
    // The shift may be as large as n (the top of a swing) and is wrapped here, so callers need not
    // reduce it. With n = 4 and shift 1, entry 0 takes the colour of entry 3 going forward and of
    // entry 1 in reverse.
    int64_t k = shift % n;
    if (k < 0) k += n;
    const int64_t from = range.reverse ? (i + k) % n : (i - k + n) % n;
    return range.entries[static_cast<size_t>(from)];
}

// Reads from `colours` and writes to `out`, which must be different palettes: shifting in place
// would overwrite colours still to be read.
void shift_colours(const Palette& colours, const Range& range, int64_t shift, Palette* out) {
    const int64_t n = entry_count(range);
    for (int64_t i = 0; i < n; ++i) {
        (*out)[range.entries[static_cast<size_t>(i)]] = colours[source_of(range, i, shift)];
    }
}

}  // namespace

Fraction make_fraction(int64_t num, int64_t den) { return reduce(num, den); }

// Cross-multiplying compares values exactly, even where the two are not in lowest terms; the
// products need 128 bits.
bool operator==(const Fraction& a, const Fraction& b) {
    return static_cast<Wide>(a.num) * b.den == static_cast<Wide>(b.num) * a.den;
}
// Correct only because both denominators are positive; a negative one would turn the comparison
// round.
bool operator<(const Fraction& a, const Fraction& b) {
    return static_cast<Wide>(a.num) * b.den < static_cast<Wide>(b.num) * a.den;
}
bool operator<=(const Fraction& a, const Fraction& b) { return !(b < a); }
Fraction operator+(const Fraction& a, const Fraction& b) {
    return reduce(static_cast<Wide>(a.num) * b.den + static_cast<Wide>(b.num) * a.den, static_cast<Wide>(a.den) * b.den);
}
Fraction operator-(const Fraction& a, const Fraction& b) {
    return reduce(static_cast<Wide>(a.num) * b.den - static_cast<Wide>(b.num) * a.den, static_cast<Wide>(a.den) * b.den);
}
Fraction operator*(const Fraction& a, const Fraction& b) {
    return reduce(static_cast<Wide>(a.num) * b.num, static_cast<Wide>(a.den) * b.den);
}
// A negative divisor puts the minus sign in the denominator, and reduce moves it back to the
// numerator.
Fraction operator/(const Fraction& a, const Fraction& b) {
    return reduce(static_cast<Wide>(a.num) * b.den, static_cast<Wide>(a.den) * b.num);
}
int64_t floor_of(const Fraction& a) { return static_cast<int64_t>(floor_div(a.num, a.den)); }
double to_double(const Fraction& a) { return static_cast<double>(a.num) / static_cast<double>(a.den); }

bool fraction_lcm(const Fraction& a, const Fraction& b, Fraction* out) {
    if (a.num <= 0 || b.num <= 0) {
        return false;
    }
    // For reduced p/q and r/s: lcm(p, r) / gcd(q, s).
    const Wide g = gcd_wide(a.num, b.num);
    // Dividing by g before multiplying keeps the product small. For 3/2 and 5/4: lcm(3, 5) = 15
    // over gcd(2, 4) = 2 gives 15/2, which is 5 times the first and 6 times the second. Both
    // inputs must be in lowest terms.
    const Wide num = static_cast<Wide>(a.num / static_cast<int64_t>(g)) * b.num;
    const Wide den = gcd_wide(a.den, b.den);
    // Tested before reduce, which would otherwise halve an oversized value into an approximate one
    // and hide the failure.
    if (!fits(num)) {
        return false;
    }
    *out = reduce(num, den);
    return true;
}

Fraction seconds_from_ns(int64_t ns) { return make_fraction(ns, NS_PER_S); }

// With low > high the list stays empty, and range_moves then counts the range as still.
Range contiguous_range(int low, int high) {
    Range range;
    for (int i = low; i <= high; ++i) {
        range.entries.push_back(static_cast<uint8_t>(i));
    }
    return range;
}

// For example 8192 gives 491520 / 16384 = 30 steps a second.
Fraction rate_from_crng(int64_t rate) { return make_fraction(rate * 60, 16384); }
// A delay of 20000 microseconds gives 50 steps a second.
Fraction rate_from_delay_us(int64_t microseconds) { return make_fraction(1000000, microseconds); }

// The guard for the arithmetic below: the entry count is used as a modulus and the rate as a
// divisor, so functions that do either check this first.
bool range_moves(const Range& range) { return range.entries.size() >= 2 && range.rate.num > 0 && range.rate.den > 0; }

int64_t steps_at(const Range& range, const Fraction& t) {
    if (!range_moves(range)) {
        return 0;
    }
    const Wide num = static_cast<Wide>(t.num) * range.rate.num;
    const Wide den = static_cast<Wide>(t.den) * range.rate.den;
    return static_cast<int64_t>(counts_started(range) ? ceil_div(num, den) : floor_div(num, den));
}

Position position_at(const Range& range, const Fraction& t) {
    Position position;
    if (!range_moves(range)) {
        return position;
    }
    const int64_t n = entry_count(range);
    // t x rate as a wide fraction: its whole steps and what is left.
    const Wide num = static_cast<Wide>(t.num) * range.rate.num;
    const Wide den = static_cast<Wide>(t.den) * range.rate.den;
    const Wide steps = floor_div(num, den);
    const Fraction part = reduce(floor_mod(num, den), den);
    switch (range.motion) {
    case Motion::cycle:
        // ceil(t r) for a range whose started steps show: one more than the
        // whole steps unless t r is whole itself.
        position.shift = static_cast<int64_t>(floor_mod(steps + (range.started_steps_show && part.num != 0), n));
        position.next = (position.shift + 1) % n;
        position.towards = part;
        break;
    case Motion::swing: {
        const int64_t h = swing_half_of(range);
        const int64_t m = static_cast<int64_t>(floor_mod(steps, 2 * h));
        position.shift = swing_shift(m, h);
        position.next = swing_shift((m + 1) % (2 * h), h);
        position.towards = part;
        break;
    }
    case Motion::back_and_forth: {
        // a = (t r) mod 2n, exactly.
        const Wide a_num = floor_mod(num, den * 2 * n);
        if (a_num < den * n) {
            position.shift = static_cast<int64_t>(a_num / den);
            position.towards = reduce(a_num % den, den);
            position.held = position.shift;
        } else {
            const Wide s_num = den * 2 * n - a_num;  // (2n - a) x den, > 0
            position.shift = static_cast<int64_t>(s_num / den);
            position.towards = reduce(s_num % den, den);
            // Coming down: a whole shift is reached only at this instant.
            position.held = s_num % den == 0 ? position.shift - 1 : position.shift;
        }
        position.next = position.shift + 1;
        return position;
    }
    case Motion::sine_quarter:
    case Motion::sine_half: {
        const int64_t scale = range.motion == Motion::sine_quarter ? 4 : 2;
        // a = (t r) mod n, exactly; where 12a / n is whole, the sine may be
        // rational (0, 1/2, 1 and their negatives), and the shift is taken
        // exactly there so that a whole value is not lost to rounding.
        const Wide a_num = floor_mod(num, den * n);
        if ((a_num * 12) % (den * n) == 0) {
            const int twelfth = static_cast<int>((a_num * 12) / (den * n));
            // The sine in halves at the twelfths where it is rational, and
            // whether it falls just after.
            static const int HALVES[12] = {0, 1, 9, 2, 9, 1, 0, -1, 9, -2, 9, -1};
            static const bool FALLS[12] = {false, false, false, true, false, true,
                                           true,  true,  false, false, false, false};
            if (HALVES[twelfth] != 9) {
                // s = (v + 1) n / scale with v = halves / 2.
                const Wide s_num = static_cast<Wide>(HALVES[twelfth] + 2) * n;
                const Wide s_den = 2 * scale;
                position.shift = static_cast<int64_t>(s_num / s_den);
                position.towards = reduce(s_num % s_den, s_den);
                position.next = position.shift + 1;
                position.held =
                    FALLS[twelfth] && s_num % s_den == 0 ? position.shift - 1 : position.shift;
                return position;
            }
        }
        constexpr double PI = 3.14159265358979323846;
        const double a = static_cast<double>(a_num) / static_cast<double>(den);
        double s = (std::sin(2.0 * PI * a / static_cast<double>(n)) + 1.0) * static_cast<double>(n) /
                   static_cast<double>(scale);
        // Off the top itself (taken above) the swing stays below it, even
        // where the sine rounds to 1 close by.
        const double top = 2.0 * static_cast<double>(n) / static_cast<double>(scale);
        if (s >= top) {
            s = std::nextafter(top, 0.0);
        }
        position = position_of_real(s);
        break;
    }
    }
    position.held = position.shift;
    return position;
}

void apply_shift(const Scene& scene, const Range& range, int64_t shift, Palette* out) {
    shift_colours(scene.palette, range, shift, out);
}

void palette_at(const Palette& colours, const std::vector<Range>& ranges, const Fraction& t, bool blend,
                Palette* out) {
    *out = colours;
    for (const Range& range : ranges) {
        if (!range_moves(range)) {
            continue;
        }
        const Position position = position_at(range, t);
        if (!blend) {
            shift_colours(colours, range, position.held, out);
            continue;
        }
        if (position.towards.num == 0) {
            shift_colours(colours, range, position.shift, out);
            continue;
        }
        const int64_t n = entry_count(range);
        for (int64_t i = 0; i < n; ++i) {
            const Rgb& a = colours[source_of(range, i, position.shift)];
            const Rgb& b = colours[source_of(range, i, position.next)];
            (*out)[range.entries[static_cast<size_t>(i)]] =
                Rgb{mix_channel(a.r, b.r, position.towards), mix_channel(a.g, b.g, position.towards),
                    mix_channel(a.b, b.b, position.towards)};
        }
    }
}

void palette_at(const Scene& scene, const Fraction& t, bool blend, Palette* out) {
    palette_at(scene.palette, scene.ranges, t, blend, out);
}

bool changes_between_steps(const Range& range) {
    return range.motion == Motion::back_and_forth || range.motion == Motion::sine_quarter ||
           range.motion == Motion::sine_half;
}

bool next_step_after(const Scene& scene, const Fraction& t, Fraction* out) {
    return next_step_after(scene.ranges, t, out);
}

bool next_step_after(const std::vector<Range>& ranges, const Fraction& t, Fraction* out) {
    bool found = false;
    for (const Range& range : ranges) {
        if (!range_moves(range) || changes_between_steps(range)) {
            continue;
        }
        Fraction at;
        if (counts_started(range)) {
            // The shift ceil(t r) moves on just after the step k / r at or
            // after t, k = ceil(t r): at the first whole nanosecond past it.
            const Wide k = steps_at(range, t);
            at = reduce(floor_div(k * range.rate.den * NS_PER_S, static_cast<Wide>(range.rate.num)) + 1, NS_PER_S);
        } else {
            // Step k comes at k / r; the next one after t is floor(t r) + 1.
            const Wide k = static_cast<Wide>(steps_at(range, t)) + 1;
            at = reduce(k * range.rate.den, static_cast<Wide>(range.rate.num));
        }
        if (!found || at < *out) {
            *out = at;
            found = true;
        }
    }
    return found;
}

Fraction range_period(const Range& range) {
    if (!range_moves(range)) {
        return Fraction{0, 1};
    }
    // The entry count fits cycle and the sine swings as it is; the two motions that go there and
    // back need both ways.
    int64_t steps = entry_count(range);
    if (range.motion == Motion::swing) {
        steps = 2 * swing_half_of(range);
    } else if (range.motion == Motion::back_and_forth) {
        steps = 2 * entry_count(range);
    }
    // A swing with h = 8 at 4 steps a second takes 16 / 4 = 4 seconds.
    return reduce(static_cast<Wide>(steps) * range.rate.den, range.rate.num);
}

bool scene_period(const Scene& scene, Fraction* out) {
    Fraction period{0, 1};
    for (const Range& range : scene.ranges) {
        if (!range_moves(range)) {
            continue;
        }
        const Fraction own = range_period(range);
        // 0 means no moving range has been met yet. The first period is taken over directly,
        // because fraction_lcm refuses 0.
        if (period.num == 0) {
            period = own;
        } else if (!fraction_lcm(period, own, &period)) {
            // *out is not written on failure.
            return false;
        }
    }
    *out = period;
    return true;
}

void pixel_shape(const Scene& scene, int* x, int* y) {
    // Both parts must be positive; a half-given aspect falls through to the size rules.
    if (scene.aspect_x > 0 && scene.aspect_y > 0) {
        *x = scene.aspect_x;
        *y = scene.aspect_y;
    } else if ((scene.width == 320 && (scene.height == 200 || scene.height == 400)) ||
               (scene.width == 640 && scene.height == 400)) {
        // The whole picture fills 4:3: each pixel is 4h : 3w.
        *x = 4 * scene.height;
        *y = 3 * scene.width;
    } else {
        *x = 1;
        *y = 1;
    }
    // Both values are positive here, so the divisor is at least 1. A 320 x 200 picture has 800 :
    // 960, giving 5 : 6; 320 x 400 has 1600 : 960, giving 5 : 3.
    const Wide g = gcd_wide(*x, *y);
    *x = static_cast<int>(*x / g);
    *y = static_cast<int>(*y / g);
}

}  // namespace scene
