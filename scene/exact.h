// SPDX-License-Identifier: MIT
// The exact arithmetic that the scenes' stepping, their clocks and the
// programs that show them share, written once so that they all round
// alike: nanoseconds a second and the length of a day, division rounded
// down or up on 128 bits, a wide value held to 64 bits, a time in seconds
// rounded up to a whole nanosecond, one colour channel mixed towards
// another, and a time of day as HH:MM text.
#ifndef TINTWAVE_SCENE_EXACT_H
#define TINTWAVE_SCENE_EXACT_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "scene/scene.h"

namespace scene {

// Products of two 64-bit values are taken on 128 bits, so nothing is lost
// before the division.
using Wide = __int128;

constexpr int64_t NS_PER_S = 1000000000;
constexpr int64_t DAY_SECONDS = 86400;
constexpr int64_t DAY_NS = DAY_SECONDS * NS_PER_S;

// floor(num / den), den != 0, for either sign of each.
constexpr Wide floor_div(Wide num, Wide den) {
    Wide q = num / den;
    if (num % den != 0 && (num < 0) != (den < 0)) --q;
    return q;
}

// ceil(num / den), den != 0.
constexpr Wide ceil_div(Wide num, Wide den) { return -floor_div(-num, den); }

// num - floor(num / den) den: in [0, den) for den > 0.
constexpr Wide floor_mod(Wide num, Wide den) { return num - floor_div(num, den) * den; }

// The value, or the nearest end of 64 bits where it lies beyond them (a
// clock moved far past any showing stops there rather than wrapping).
constexpr int64_t saturate(Wide value) {
    return value > INT64_MAX ? INT64_MAX : value < INT64_MIN ? INT64_MIN : static_cast<int64_t>(value);
}

// The first whole nanosecond at or after a time of `seconds`: the moment
// a clock counting whole nanoseconds has reached it.
inline int64_t ns_at_or_after(const Fraction& seconds) {
    return saturate(ceil_div(static_cast<Wide>(seconds.num) * NS_PER_S, seconds.den));
}

// One channel mixed from a towards b by f, 0 <= f <= 1: floor(a + (b - a) f),
// exactly. Blend and the day's fades both mix by it.
inline uint8_t mix_channel(uint8_t a, uint8_t b, const Fraction& f) {
    return static_cast<uint8_t>((static_cast<Wide>(a) * (f.den - f.num) + static_cast<Wide>(b) * f.num) / f.den);
}

// Seconds since midnight, taken modulo a day, as HH:MM; with seconds, as
// HH:MM:SS where the seconds are not 0.
inline std::string clock_text(int64_t seconds, bool with_seconds = true) {
    seconds = ((seconds % DAY_SECONDS) + DAY_SECONDS) % DAY_SECONDS;
    char text[16];
    if (with_seconds && seconds % 60 != 0) {
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                      static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    } else {
        std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(seconds / 3600),
                      static_cast<int>(seconds / 60 % 60));
    }
    return text;
}

}  // namespace scene

#endif
