// SPDX-License-Identifier: MIT
#include "cli/options.h"

#include <cstdio>

namespace cli {

// Builds the digits as one whole number and the denominator as a power of ten, so no
// floating-point rounding enters: "12.50" reaches make_fraction as 1250 over 100. *out is written
// only on success.
bool parse_decimal(std::string_view text, DecimalLimits limits, scene::Fraction* out) {
    int64_t below = 1;  // 10^(digits - 1): a digit more must not reach 10^digits
    for (int k = 1; k < limits.digits; ++k) below *= 10;
    int64_t num = 0;
    int64_t den = 1;
    int places = 0;
    bool point = false;
    bool digits = false;
    for (const char c : text) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9' && num < below && (!point || places < limits.places)) {
            // Leading zeros leave num at 0 and so use up none of the digit limit, but zeros after
            // the point do count as places.
            num = num * 10 + (c - '0');
            digits = true;
            if (point) {
                den *= 10;
                ++places;
            }
        } else {
            return false;
        }
    }
    // Catches the empty text and a lone ".", which pass the loop without a digit.
    if (!digits) {
        return false;
    }
    *out = scene::make_fraction(num, den);
    return true;
}

bool parse_range_option(const std::string& text, scene::Range* out, std::string* error) {
    int low = 0;
    int high = 0;
    int used = 0;
    // %n stores how many characters were read and is not counted in the result, hence 2; for
    // "200-255:12.5" used is 7, where the suffix starts.
    if (std::sscanf(text.c_str(), "%d-%d%n", &low, &high, &used) != 2 || low < 0 || high > 255 || low >= high) {
        *error = "--range takes LOW-HIGH[:STEPS_PER_SECOND][:reverse] with 0 <= LOW < HIGH <= 255: " + text;
        return false;
    }
    scene::Range range = scene::contiguous_range(low, high);
    range.rate = scene::make_fraction(10, 1);
    range.origin = "--range";
    std::string rest = text.substr(static_cast<size_t>(used));
    while (!rest.empty()) {
        if (rest[0] != ':') {
            *error = "--range takes LOW-HIGH[:STEPS_PER_SECOND][:reverse]: " + text;
            return false;
        }
        rest.erase(0, 1);
        const size_t end = rest.find(':');
        const std::string part = rest.substr(0, end);
        // The next colon stays in rest for the check at the top of the loop; a trailing one gives
        // an empty part, which parse_decimal refuses.
        rest = end == std::string::npos ? "" : rest.substr(end);
        if (part == "reverse") {
            range.reverse = true;
            continue;
        }
        if (!parse_decimal(part, RATE_LIMITS, &range.rate) || range.rate.num == 0) {
            *error = "--range: a rate of steps a second above 0 is wanted, not " + part;
            return false;
        }
    }
    *out = range;
    return true;
}

}  // namespace cli
