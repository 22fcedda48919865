// SPDX-License-Identifier: MIT
// Choosing the presenter, by one rule on every system: TINTWAVE_DISPLAY
// names it (fullscreen, window, terminal or none), full screen by default,
// and a tool may supply its own instead. Which presenters a system has is
// its own (host_system_window_presenter, host_system_terminal_presenter).
#include <cstdlib>
#include <cstring>

#include "platform/host/host.h"
#include "platform/host/host_system.h"
#include "platform/screen/null_presenter.h"

namespace {

std::unique_ptr<Presenter> chosen;
// A presenter a tool supplied, used instead of the one TINTWAVE_DISPLAY asks for.
Presenter* supplied = nullptr;

Presenter* keep_if_available(std::unique_ptr<Presenter> candidate) {
    if (candidate && candidate->available()) {
        chosen = std::move(candidate);
        return chosen.get();
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<Presenter> make_null_presenter() { return std::make_unique<NullPresenter>(); }

void host_use_presenter(Presenter* presenter) { supplied = presenter; }

Presenter* host_choose_presenter() {
    if (supplied) {
        return supplied->available() ? supplied : nullptr;
    }
    const char* wanted = std::getenv("TINTWAVE_DISPLAY");
    if (!wanted || !*wanted || std::strcmp(wanted, "fullscreen") == 0) {
        // Full screen wherever a display can be opened; otherwise the
        // terminal, when there is one to draw in (the terminal presenter is
        // available only on one).
        if (Presenter* window = keep_if_available(host_system_window_presenter(true))) {
            return window;
        }
        return keep_if_available(host_system_terminal_presenter());
    }
    if (std::strcmp(wanted, "window") == 0) {
        return keep_if_available(host_system_window_presenter(false));
    }
    if (std::strcmp(wanted, "terminal") == 0) {
        return keep_if_available(host_system_terminal_presenter());
    }
    if (std::strcmp(wanted, "none") == 0) {
        return keep_if_available(make_null_presenter());
    }
    return nullptr;
}
