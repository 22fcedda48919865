// SPDX-License-Identifier: MIT
// The terminal presenter: the screen drawn in the terminal's character
// cells, on its alternate screen.
#ifndef TINTWAVE_TERMINAL_TERMINAL_PRESENTER_H
#define TINTWAVE_TERMINAL_TERMINAL_PRESENTER_H

#include <memory>

#include "platform/screen/presenter.h"

std::unique_ptr<Presenter> make_terminal_presenter();

#endif
