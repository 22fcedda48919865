// SPDX-License-Identifier: MIT
#include "showing/keys.h"

#include <cstring>

namespace showing {

namespace {

// PC scan codes of the cursor keys that come as 0 and a code.
constexpr int PAGE_UP = 0x49;
constexpr int PAGE_DOWN = 0x51;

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
};

}  // namespace

KeyAction key_action(int code) {
    // strchr would also find the ending zero byte.
    if (code <= 0 || code > 127) {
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
        if (scan_code != 0 && binding.scan_code == scan_code) {
            return binding.action;
        }
    }
    return KeyAction::none;
}

int key_pick(int code) { return code - '1'; }

bool take_key(KeyAction action, Showing* showing, int64_t now_ns) {
    scene::SceneClock& clock = showing->clock();
    switch (action) {
    case KeyAction::pause:
        clock.set_paused(!clock.paused(), now_ns);
        return true;
    case KeyAction::blend:
        showing->set_blend(!showing->blend());
        return true;
    case KeyAction::faster:
        clock.set_speed(scene::faster(clock.speed()), now_ns);
        return true;
    case KeyAction::slower:
        clock.set_speed(scene::slower(clock.speed()), now_ns);
        return true;
    default:
        return false;
    }
}

}  // namespace showing
