// SPDX-License-Identifier: MIT
// Windows' presenters: the GDI window (windows_window.cpp), in a window of
// its own or over the whole monitor, and the console as a terminal
// (windows_terminal.cpp). There is no other program's X window to draw in.
#include "platform/host/host.h"
#include "platform/host/host_system.h"
#include "platform/screen/null_presenter.h"
#include "platform/windows/windows_presenters.h"

namespace {

// Another program's X window (the player's --root and --window-id): there
// is none on Windows, so nothing can be shown there.
class NoForeignWindow : public NullPresenter {
public:
    bool available() override { return false; }
};

}  // namespace

std::unique_ptr<Presenter> host_system_window_presenter(bool fullscreen) { return make_gdi_presenter(fullscreen); }

std::unique_ptr<Presenter> host_system_terminal_presenter() { return make_windows_terminal_presenter(); }

std::unique_ptr<Presenter> host_foreign_window_presenter(unsigned long) { return std::make_unique<NoForeignWindow>(); }

bool host_has_foreign_windows() { return false; }

bool host_has_terminal_display() { return true; }

// No screen saver daemon names a window to draw in on Windows.
const char* host_screen_saver_window() { return nullptr; }
