// SPDX-License-Identifier: MIT
#include "showing/keys.h"

#include <cstdio>
#include <cstring>

#include "scene/exact.h"

namespace showing {

namespace {

// PC scan codes of the cursor keys that come as 0 and a code.
constexpr int PAGE_UP = 0x49;
constexpr int PAGE_DOWN = 0x51;

// KEYS is searched two ways, by codes in key_action and by scan_code in scan_key_action. Both take
// the first row that matches, so a code put in two rows would only do the action of the earlier
// one.
struct KeyBinding {
    // The key codes (each one character) that do the action, and the scan
    // code of a cursor key that does it too (0 for none).
    const char* codes;
    int scan_code;
    KeyAction action;
};

// "\x1b" is Esc and "\x03" Ctrl-C.
const KeyBinding KEYS[] = {
    {"nN", PAGE_DOWN, KeyAction::next},   {"pP", PAGE_UP, KeyAction::previous},
    {"123456789", 0, KeyAction::pick},    {" ", 0, KeyAction::pause},
    {"bB", 0, KeyAction::blend},          {"+", 0, KeyAction::faster},
    {"-", 0, KeyAction::slower},          {"fF", 0, KeyAction::fullscreen},
    {"qQ\x1b\x03", 0, KeyAction::end},
    {".", 0, KeyAction::later},           {",", 0, KeyAction::earlier},
    {">", 0, KeyAction::hour_later},      {"<", 0, KeyAction::hour_earlier},
    {"wW", 0, KeyAction::day_pace},       {"tT", 0, KeyAction::wall_clock},
};

// A day's length as "24 h", "2 min" or "90 s".
std::string length_text(int64_t seconds) {
    // The largest unit that divides evenly wins, so hours come first: 7200 gives 2 h rather than
    // 120 min, while 5400 gives 90 min and 90 stays 90 s.
    if (seconds % 3600 == 0) return std::to_string(seconds / 3600) + " h";
    if (seconds % 60 == 0) return std::to_string(seconds / 60) + " min";
    return std::to_string(seconds) + " s";
}

}  // namespace

KeyAction key_action(int code) {
    // strchr would also find the ending zero byte.
    if (code <= 0 || code > 127) {
        // The upper bound matters too, as strchr turns the code into a char: 366 is 256 + 110 and
        // could pass for n.
        return KeyAction::none;
    }
    for (const KeyBinding& binding : KEYS) {
        if (std::strchr(binding.codes, code)) {
            return binding.action;
        }
    }
    return KeyAction::none;
}

KeyAction scan_key_action(int scan_code) {
    for (const KeyBinding& binding : KEYS) {
        // Rows without a cursor key hold 0, so a scan code of 0 would otherwise match the first of
        // them, pick.
        if (scan_code != 0 && binding.scan_code == scan_code) {
            return binding.action;
        }
    }
    return KeyAction::none;
}

// Holds only for a code that key_action gives as pick: '1' gives 0 and '9' gives 8.
int key_pick(int code) { return code - '1'; }

std::string day_time_line(int64_t day_ns) {
    // Rounded down rather than towards zero: -1 ns lies in second -1, still the day before, where
    // truncation would give second 0, midnight.
    return scene::clock_text(static_cast<int64_t>(scene::floor_div(day_ns, scene::NS_PER_S)), false);
}

std::string speed_line(const scene::Fraction& speed) {
    // Hundredths, rounded half up, without the zeros at the end.
    const int64_t hundredths = (200 * speed.num + speed.den) / (2 * speed.den);
    // A speed of 25/16 gives (5000 + 16) / 32 = 156 hundredths, shown as 1.56; 1/8 gives 208 / 16
    // = 13, shown as 0.13.
    std::string text = std::to_string(hundredths / 100);
    if (hundredths % 100 != 0) {
        char decimals[4];
        // Two digits keep a leading zero: 105 hundredths is 1.05, not 1.5.
        std::snprintf(decimals, sizeof decimals, "%02d", static_cast<int>(hundredths % 100));
        // The remainder is not 0 here, so a digit other than 0 stops the loop before the string is
        // empty: 50 becomes 5.
        std::string digits = decimals;
        while (digits.back() == '0') digits.pop_back();
        text += "." + digits;
    }
    return "speed \u00d7 " + text;
}

bool take_key(KeyAction action, Showing* showing, int64_t now_ns, int64_t wall_day_ns) {
    scene::SceneClock& clock = showing->clock();
    scene::DayClock& day = showing->day_clock();
    const bool day_key = action == KeyAction::later || action == KeyAction::earlier ||
                         action == KeyAction::hour_later || action == KeyAction::hour_earlier ||
                         action == KeyAction::day_pace || action == KeyAction::wall_clock;
    // The key still counts as taken, so true is returned, but nothing moves and no line is shown.
    if (day_key && !showing->has_day()) {
        return true;
    }
    switch (action) {
    case KeyAction::pause:
        // Goes through the showing, not the scene clock alone, so that the day clock stops and
        // goes on with it.
        showing->set_paused(!clock.paused(), now_ns);
        return true;
    case KeyAction::blend:
        showing->set_blend(!showing->blend());
        showing->say(showing->blend() ? "blend on" : "blend off", now_ns);
        return true;
    case KeyAction::faster:
    case KeyAction::slower:
        // Only the scene clock's speed changes here, not the day clock's pace. The line reads the
        // speed back from the clock after the change.
        clock.set_speed(action == KeyAction::faster ? scene::faster(clock.speed()) : scene::slower(clock.speed()),
                        now_ns);
        showing->say(speed_line(clock.speed()), now_ns);
        return true;
    case KeyAction::later:
    case KeyAction::earlier:
        day.move(action == KeyAction::later ? scene::DayClock::SMALL_MOVE_SECONDS
                                            : -scene::DayClock::SMALL_MOVE_SECONDS,
                 now_ns);
        break;
    case KeyAction::hour_later:
    case KeyAction::hour_earlier:
        day.move(action == KeyAction::hour_later ? scene::DayClock::LARGE_MOVE_SECONDS
                                                 : -scene::DayClock::LARGE_MOVE_SECONDS,
                 now_ns);
        break;
    case KeyAction::day_pace:
        day.switch_pace(now_ns);
        // Returns here because its line adds the pace; the moves and the wall clock share the line
        // after the switch.
        showing->say(day_time_line(day.day_ns(now_ns)) + ", a day in " + length_text(day.running_day_length()),
                     now_ns);
        return true;
    case KeyAction::wall_clock:
        // The one use of wall_day_ns: a caller that leaves it out sets the day by 0, the first
        // day's midnight.
        day.follow_wall(wall_day_ns, now_ns);
        break;
    default:
        return false;
    }
    showing->say(day_time_line(day.day_ns(now_ns)), now_ns);
    return true;
}

}  // namespace showing
