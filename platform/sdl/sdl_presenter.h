// SPDX-License-Identifier: MIT
// The SDL2 presenter, Linux's window presenter: the screen in a window of
// its own, or on the whole desktop.
#ifndef TINTWAVE_SDL_SDL_PRESENTER_H
#define TINTWAVE_SDL_SDL_PRESENTER_H

#include <memory>

#include "platform/screen/presenter.h"

// Null when it cannot be made.
std::unique_ptr<Presenter> make_sdl_presenter(bool fullscreen);

// Draws into a window another program made and owns (a screen saver's, or
// the root window), on the X display of DISPLAY: window 0 is the root
// window. It follows the window's size, takes no keys, and ends the showing
// when the window goes away; failure() then says so, as it says why a
// window that does not exist could not be shown in.
std::unique_ptr<Presenter> make_sdl_foreign_presenter(unsigned long window);

#endif
