// SPDX-License-Identifier: MIT
// The window's keyboard as DOS key codes.
#include "platform/sdl/sdl_keys.h"

#include "platform/screen/presenter.h"

namespace {

constexpr int NO_KEY = -1;
// Codes above 0xFF stand for 0 followed by the low byte as scan code.
constexpr int EXTENDED = 0x100;

// Set once a key press has given its code on the way down, so that text the
// same press may also bring does not give a second one.
bool pressed_key_done = false;

int keypad_without_num_lock(SDL_Keycode sym) {
    switch (sym) {
        case SDLK_KP_8: return EXTENDED | 0x48;
        case SDLK_KP_2: return EXTENDED | 0x50;
        case SDLK_KP_4: return EXTENDED | 0x4B;
        case SDLK_KP_6: return EXTENDED | 0x4D;
        case SDLK_KP_7: return EXTENDED | 0x47;
        case SDLK_KP_1: return EXTENDED | 0x4F;
        case SDLK_KP_9: return EXTENDED | 0x49;
        case SDLK_KP_3: return EXTENDED | 0x51;
        case SDLK_KP_0: return EXTENDED | 0x52;
        case SDLK_KP_PERIOD: return EXTENDED | 0x53;
        default: return NO_KEY;
    }
}

int code_of(const SDL_Keysym& key) {
    const bool shift = (key.mod & KMOD_SHIFT) != 0;
    switch (key.sym) {
        case SDLK_RETURN:
        case SDLK_RETURN2:
        case SDLK_KP_ENTER: return 13;
        case SDLK_ESCAPE: return 27;
        case SDLK_BACKSPACE: return 8;
        case SDLK_TAB: return shift ? EXTENDED | 0x0F : 9;
        case SDLK_UP: return EXTENDED | 0x48;
        case SDLK_DOWN: return EXTENDED | 0x50;
        case SDLK_LEFT: return EXTENDED | 0x4B;
        case SDLK_RIGHT: return EXTENDED | 0x4D;
        case SDLK_HOME: return EXTENDED | 0x47;
        case SDLK_END: return EXTENDED | 0x4F;
        case SDLK_PAGEUP: return EXTENDED | 0x49;
        case SDLK_PAGEDOWN: return EXTENDED | 0x51;
        case SDLK_INSERT: return EXTENDED | 0x52;
        case SDLK_DELETE: return EXTENDED | 0x53;
        case SDLK_F11: return EXTENDED | 0x85;
        case SDLK_F12: return EXTENDED | 0x86;
        default: break;
    }
    if (key.sym >= SDLK_F1 && key.sym <= SDLK_F10) {
        return EXTENDED | (0x3B + (key.sym - SDLK_F1));
    }
    if ((key.mod & KMOD_NUM) == 0) {
        if (const int code = keypad_without_num_lock(key.sym); code != NO_KEY) {
            return code;
        }
    }
    if ((key.mod & KMOD_CTRL) && !(key.mod & KMOD_ALT) && key.sym >= SDLK_a && key.sym <= SDLK_z) {
        return key.sym - SDLK_a + 1;
    }
    // Character keys come as text; modifiers alone give nothing.
    return NO_KEY;
}

}  // namespace

void window_key_down(const SDL_Keysym& key) {
    const int code = code_of(key);
    pressed_key_done = code != NO_KEY;
    if (code == NO_KEY) {
        return;
    }
    if (code & EXTENDED) {
        presenter_extended_key(static_cast<uint8_t>(code & 0xFF));
    } else {
        presenter_key(static_cast<uint8_t>(code));
    }
}

void window_key_up() { pressed_key_done = false; }

void window_text_input(const char* text) {
    if (pressed_key_done) {
        pressed_key_done = false;
        return;
    }
    // One code per character: ASCII and Latin-1 as themselves, anything
    // beyond as "?", so that every character typed still counts as a key.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p;) {
        uint32_t point = *p;
        int length = 1;
        if (point >= 0xF0) {
            point &= 0x07;
            length = 4;
        } else if (point >= 0xE0) {
            point &= 0x0F;
            length = 3;
        } else if (point >= 0xC0) {
            point &= 0x1F;
            length = 2;
        }
        ++p;
        for (int k = 1; k < length && (*p & 0xC0) == 0x80; ++k, ++p) {
            point = (point << 6) | (*p & 0x3F);
        }
        presenter_key(point < 0x100 ? static_cast<uint8_t>(point) : static_cast<uint8_t>('?'));
    }
}
