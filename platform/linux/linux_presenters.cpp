// SPDX-License-Identifier: MIT
// Linux's presenters: the SDL2 window (platform/sdl/), also into another
// program's X window (a screen saver daemon names its own in
// XSCREENSAVER_WINDOW), and the terminal (platform/terminal/).
#include <cstdlib>

#include "platform/host/host.h"
#include "platform/host/host_system.h"
#include "platform/sdl/sdl_presenter.h"
#include "platform/terminal/terminal_presenter.h"

std::unique_ptr<Presenter> host_system_window_presenter(bool fullscreen) { return make_sdl_presenter(fullscreen); }

std::unique_ptr<Presenter> host_system_terminal_presenter() { return make_terminal_presenter(); }

std::unique_ptr<Presenter> host_foreign_window_presenter(unsigned long window) {
    return make_sdl_foreign_presenter(window);
}

bool host_has_foreign_windows() { return true; }

bool host_has_terminal_display() { return true; }

const char* host_screen_saver_window() { return std::getenv("XSCREENSAVER_WINDOW"); }
