// SPDX-License-Identifier: MIT
// The keys of a showing, one table for every player: what each key does,
// by the codes a player's keyboard gives (a character's code, or 0 and the
// PC scan code of a cursor or function key). The showing's own keys
// (pause, blend, faster, slower) are taken by take_key; the rest (another
// file, full screen, the end) are the player's to do as it can.
#ifndef TINTWAVE_SHOWING_KEYS_H
#define TINTWAVE_SHOWING_KEYS_H

#include <cstdint>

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
};

// What the key of this code does.
KeyAction key_action(int code);
// What the cursor or function key of this PC scan code does.
KeyAction scan_key_action(int scan_code);
// The file a pick key chooses, 0 for the first.
int key_pick(int code);

// Does one of the showing's own actions at now_ns; false (nothing done) for
// any other.
bool take_key(KeyAction action, Showing* showing, int64_t now_ns);

}  // namespace showing

#endif
