// SPDX-License-Identifier: MIT
// The option values the programs share: exact decimal numbers and the
// --range option of the scene programs (tintwave-play, tintwave-export and
// the page's scene player). Each program keeps its own option names, words
// and limits; the rules of reading a value are here, once.
#ifndef TINTWAVE_CLI_OPTIONS_H
#define TINTWAVE_CLI_OPTIONS_H

#include <string>
#include <string_view>

#include "scene/scene.h"

namespace cli {

// How long a decimal number may be: its digits, read as one whole number
// without the point, stay below 10^digits, and at most places of them
// follow the point.
struct DecimalLimits {
    int digits;
    int places;
};

// The limits of the rate of --range (and of the page's --speed): below 10^9
// as digits, six places.
inline constexpr DecimalLimits RATE_LIMITS{9, 6};

// A non-negative decimal number, kept exactly: digits with at most one
// point (".5" and "5." are numbers), within the limits; false for anything
// else, a sign or a space included.
bool parse_decimal(std::string_view text, DecimalLimits limits, scene::Fraction* out);

// Parses LOW-HIGH[:STEPS_PER_SECOND][:reverse] (the --range option): a
// contiguous range of 10 steps a second unless a rate above 0 is given. On
// failure false, with the reason in error.
bool parse_range_option(const std::string& text, scene::Range* out, std::string* error);

}  // namespace cli

#endif
