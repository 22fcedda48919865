// SPDX-License-Identifier: MIT
// The option values the programs share: whole numbers, exact decimal
// numbers and the --range option of the scene programs (tintwave-play,
// tintwave-export and the page's scene player). Every number a program
// reads from its command line is read by parse_whole or parse_decimal; the
// scene options themselves, with their limits and words, are
// scene_options.h's.
#ifndef TINTWAVE_CLI_OPTIONS_H
#define TINTWAVE_CLI_OPTIONS_H

#include <cstdint>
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

// A whole number from low to high: decimal digits only, leading zeros
// allowed, no sign, space or point; with hex, 0x or 0X and hexadecimal
// digits too. False for anything else, a value out of range included
// (however many digits it has).
bool parse_whole(std::string_view text, uint64_t low, uint64_t high, uint64_t* out, bool hex = false);

// A non-negative decimal number, kept exactly: digits with at most one
// point (".5" and "5." are numbers), within the limits; false for anything
// else, a sign or a space included.
bool parse_decimal(std::string_view text, DecimalLimits limits, scene::Fraction* out);

// Parses LOW-HIGH[:STEPS_PER_SECOND][:reverse] (the --range option): a
// contiguous range of 10 steps a second unless a rate above 0 is given, LOW
// and HIGH whole numbers with 0 <= LOW < HIGH <= 255. On failure false,
// with the reason in error.
bool parse_range_option(const std::string& text, scene::Range* out, std::string* error);

}  // namespace cli

#endif
