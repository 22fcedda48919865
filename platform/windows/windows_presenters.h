// SPDX-License-Identifier: MIT
// The presenters of the Windows programs: the GDI window, in a window of its
// own or over the whole monitor (windows_window.cpp), and the console as a
// terminal (windows_terminal.cpp).
#ifndef TINTWAVE_WINDOWS_WINDOWS_PRESENTERS_H
#define TINTWAVE_WINDOWS_WINDOWS_PRESENTERS_H

#include <memory>

#include "platform/screen/presenter.h"

std::unique_ptr<Presenter> make_gdi_presenter(bool fullscreen);
std::unique_ptr<Presenter> make_windows_terminal_presenter();

#endif
