// SPDX-License-Identifier: MIT
// The window's keyboard as DOS key codes: a character key gives its
// character, a cursor or function key gives 0 and its PC scan code, and a
// modifier pressed alone gives nothing.
#ifndef TINTWAVE_SDL_SDL_KEYS_H
#define TINTWAVE_SDL_SDL_KEYS_H

#include <SDL.h>

// A key went down. Keys that stand for text come as text input instead;
// this gives the codes of the others (Enter, Esc, Ctrl+letter, cursor and
// function keys).
void window_key_down(const SDL_Keysym& key);
// A key went up: whatever text follows belongs to another key press.
void window_key_up();
// Text typed in the window (UTF-8): one code per character.
void window_text_input(const char* text);

#endif
