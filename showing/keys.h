// SPDX-License-Identifier: MIT
// The keys of a showing, one table for every player: what each key does,
// by the codes a player's keyboard gives (a character's code, or 0 and the
// PC scan code of a cursor or function key). The showing's own keys
// (pause, blend, faster, slower, and the time of day's) are taken by
// take_key, which also says on the on-screen line what they changed; the
// rest (another file, full screen, the end) are the player's to do as it
// can.
#ifndef TINTWAVE_SHOWING_KEYS_H
#define TINTWAVE_SHOWING_KEYS_H

#include <cstdint>
#include <string>

#include "showing/showing.h"

namespace showing {

enum class KeyAction {
    none,
    next,        // N, Page Down: the next file
    previous,    // P, Page Up: the one before
    pick,        // 1 to 9: that file (key_pick tells which)
    pause,       // Space: pause and go on
    blend,       // B: blend on or off
    faster,      // +: 1.25 times faster (up to 8)
    slower,      // -: 1.25 times slower (down to 1/8)
    fullscreen,  // F: full screen or window
    end,         // Q, Esc, Ctrl-C: the end of the showing
    // The time of day, for a scene that follows it:
    later,       // .: five minutes on
    earlier,     // ,: five minutes back
    hour_later,  // >: an hour on
    hour_earlier,  // <: an hour back
    day_pace,    // W: between the day's pace and a whole day in two minutes
    wall_clock,  // T: back to the wall clock
};

// What the key of this code does.
KeyAction key_action(int code);
// What the cursor or function key of this PC scan code does.
KeyAction scan_key_action(int scan_code);
// The file a pick key chooses, 0 for the first.
int key_pick(int code);

// Does one of the showing's own actions at now_ns and shows on the line
// what changed; false (nothing done) for any other. wall_day_ns is the wall
// clock's local time as the day clock counts it (nanoseconds since the
// first day's midnight), for T. The time of day's keys do nothing for a
// scene without a day.
bool take_key(KeyAction action, Showing* showing, int64_t now_ns, int64_t wall_day_ns = 0);

// The texts of the line: a time of day as HH:MM (nanoseconds since the
// first day's midnight, any day), a speed ("speed × 1.56", to two
// decimals), blend ("blend on", "blend off").
std::string day_time_line(int64_t day_ns);
std::string speed_line(const scene::Fraction& speed);

}  // namespace showing

#endif
