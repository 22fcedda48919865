// SPDX-License-Identifier: MIT
// The window presenter (SDL2): the screen in a window of its own, or on the
// whole desktop.
#ifndef TINTWAVE_WINDOW_WINDOW_PRESENTER_H
#define TINTWAVE_WINDOW_WINDOW_PRESENTER_H

#include <memory>

#include "platform/screen/presenter.h"

// Null when it cannot be made.
std::unique_ptr<Presenter> make_window_presenter(bool fullscreen);

#endif
