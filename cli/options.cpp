// SPDX-License-Identifier: MIT
#include "cli/options.h"

namespace cli {

// The whole text must be digits, so a sign, a space or an empty text fails. The result is written
// only on success, and a caller's default survives a refusal.
bool parse_whole(std::string_view text, uint64_t low, uint64_t high, uint64_t* out, bool hex) {
    unsigned base = 10;
    // A bare "0x" is too short to count as a prefix, so it is read as decimal and fails at the x.
    if (hex && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) {
        return false;
    }
    uint64_t value = 0;
    for (const char c : text) {
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return false;
        }
        // Past high, however many digits follow: refused before it could
        // overflow.
        if (value > high / base || digit > high - value * base) {
            return false;
        }
        // With high 255, "256" is refused at its last digit: 25 passes the division test, but 6 is
        // more than 255 - 250.
        value = value * base + digit;
    }
    // Tested only after the last digit, since the leading digits of a valid number may well be
    // below low.
    if (value < low) {
        return false;
    }
    *out = value;
    return true;
}

// Keeps the value exact as a fraction: "2.50" gathers 250 over 100. Both "5." and ".5" pass; a
// sign or a second point does not.
bool parse_decimal(std::string_view text, DecimalLimits limits, scene::Fraction* out) {
    // With digits 3 this is 100: 99 may take another digit, 100 may not. Leading zeros use up none
    // of the allowance.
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
    if (!digits) {
        return false;
    }
    *out = scene::make_fraction(num, den);
    return true;
}

bool parse_range_option(const std::string& text, scene::Range* out, std::string* error) {
    const size_t colon = text.find(':');
    const std::string_view ends = std::string_view(text).substr(0, colon);
    const size_t dash = ends.find('-');
    uint64_t low = 0;
    uint64_t high = 0;
    if (dash == std::string_view::npos || !parse_whole(ends.substr(0, dash), 0, 255, &low) ||
        !parse_whole(ends.substr(dash + 1), 0, 255, &high) || low >= high) {
        *error = "--range takes LOW-HIGH[:STEPS_PER_SECOND][:reverse] with 0 <= LOW < HIGH <= 255: " + text;
        return false;
    }
    scene::Range range = scene::contiguous_range(static_cast<int>(low), static_cast<int>(high));
    range.rate = scene::make_fraction(10, 1);
    range.origin = "--range";
    // The rest keeps its leading colon, so a trailing one, as in "1-5:", still yields an empty
    // part, which is refused as a rate.
    std::string rest = colon == std::string::npos ? "" : text.substr(colon);
    while (!rest.empty()) {
        rest.erase(0, 1);  // the ':'
        const size_t end = rest.find(':');
        const std::string part = rest.substr(0, end);
        rest = end == std::string::npos ? "" : rest.substr(end);
        if (part == "reverse") {
            range.reverse = true;
            continue;
        }
        // Parts come in any order, and a later rate replaces an earlier one.
        if (!parse_decimal(part, RATE_LIMITS, &range.rate) || range.rate.num == 0) {
            *error = "--range: a rate of steps a second above 0 is wanted, not " + part;
            return false;
        }
    }
    *out = range;
    return true;
}

}  // namespace cli
