// SPDX-License-Identifier: MIT
#include "cli/scene_options.h"

#include <cstdint>
#include <cstring>

#include "scene/clock.h"
#include "scene/day.h"

namespace cli {

namespace {

// Matches one command-line argument at a time against a table of scene options and stores its
// value in a SceneOptions. read_scene_option finds the row and the value's text, take converts
// that text into the right field, and a refusal is worded from the same row. Values gather over
// repeated calls, and the index is left on the last argument used, so the caller still has to step
// past it. scene_refusal needs a loaded scene, because a mode's name can only be checked against
// that scene's day.
enum class Value { none, speed, range, time, day_length, seed, mode };

// Each scene option: its name, its value, and what a refusal says it takes
// (--range says so itself).
struct Rule {
    const char* name;
    Value value;
    const char* takes;
};

// An empty takes is never shown: --blend cannot fail, and a bad --range brings its own reason.
const Rule RULES[] = {
    {"--blend", Value::none, ""},
    {"--speed", Value::speed, "a number from 0.125 to 8"},
    {"--range", Value::range, ""},
    {"--time", Value::time, "a time of day HH:MM or HH:MM:SS"},
    {"--day-length", Value::day_length, "a whole number of seconds from 1 to 86400"},
    {"--seed", Value::seed, "a whole number from 0 to 18446744073709551615"},
    {"--mode", Value::mode, "the name of a mode"},
};

// The value read into the options, within the option's limits; false when
// it is not one.
bool take(Value value, const std::string& text, SceneOptions* options, std::string* error) {
    switch (value) {
    case Value::none:
        options->blend = true;
        return true;
    case Value::speed: {
        scene::Fraction speed;
        // Both limits are allowed themselves. The local keeps an earlier speed intact when this
        // one is refused.
        if (!parse_decimal(text, SPEED_LIMITS, &speed) || speed < scene::SLOWEST || scene::FASTEST < speed) {
            return false;
        }
        options->speed = speed;
        return true;
    }
    case Value::range: {
        scene::Range range;
        if (!parse_range_option(text, &range, error)) return false;
        // Each --range adds to the list, while a repeated --speed or --seed replaces the value
        // before it.
        options->ranges.push_back(range);
        return true;
    }
    case Value::time:
        return scene::parse_clock_time(text, &options->time_of_day);
    case Value::day_length: {
        uint64_t seconds = 0;
        if (!parse_whole(text, 1, scene::DAY_SECONDS, &seconds)) return false;
        options->day_length = static_cast<int64_t>(seconds);
        options->day_length_given = true;
        return true;
    }
    case Value::seed:
        // 0 is a valid seed, so only seed_given can tell a given one.
        if (!parse_whole(text, 0, UINT64_MAX, &options->seed)) return false;
        options->seed_given = true;
        return true;
    case Value::mode:
        if (text.empty()) return false;
        options->mode = text;
        return true;
    }
    return false;
}

}  // namespace

bool SceneOptions::day_options_given() const {
    // A negative time_of_day means no --time, and an empty mode no --mode, which is why take
    // refuses an empty name.
    return time_of_day >= 0 || day_length_given || seed_given || !mode.empty();
}

OptionRead read_scene_option(int count, const char* const* args, int* at, SceneOptions* options,
                             std::string* error) {
    const char* arg = args[*at];
    for (const Rule& rule : RULES) {
        const size_t length = std::strlen(rule.name);
        // The name must end the argument or meet '=', so --speedy is not read as --speed.
        if (std::strncmp(arg, rule.name, length) != 0 || (arg[length] != '\0' && arg[length] != '=')) {
            continue;
        }
        if (rule.value == Value::none) {
            // --blend=... is no scene option.
            if (arg[length] != '\0') return OptionRead::other;
            take(rule.value, "", options, error);
            return OptionRead::read;
        }
        std::string text;
        if (arg[length] == '=') {
            text = arg + length + 1;
        } else if (*at + 1 < count) {
            // The next argument is taken whatever it looks like: in "--seed --blend", --blend
            // becomes the seed's text and is refused.
            text = args[++*at];
        } else {
            *error = std::string(rule.name) + " needs a value";
            return OptionRead::refused;
        }
        std::string reason;
        if (take(rule.value, text, options, &reason)) {
            return OptionRead::read;
        }
        // An empty value is named as missing from the words, not quoted.
        *error = !reason.empty() ? reason
                 : text.empty()  ? std::string(rule.name) + " takes " + rule.takes
                                 : std::string(rule.name) + " takes " + rule.takes + ", not " + text;
        return OptionRead::refused;
    }
    return OptionRead::other;
}

std::string scene_refusal(const scene::Scene& scene, const SceneOptions& options) {
    if (scene.day && !options.mode.empty() && scene::find_mode(*scene.day, options.mode) < 0) {
        return "no mode " + options.mode;
    }
    return "";
}

}  // namespace cli
