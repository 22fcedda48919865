// SPDX-License-Identifier: MIT
// Choosing the presenter.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/host/host.h"
#include "platform/screen/null_presenter.h"
#include "platform/terminal/terminal_presenter.h"
#include "platform/sdl/sdl_presenter.h"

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

std::unique_ptr<Presenter> host_foreign_window_presenter(unsigned long window) {
    return make_sdl_foreign_presenter(window);
}

void host_use_presenter(Presenter* presenter) { supplied = presenter; }

Presenter* host_choose_presenter() {
    if (supplied) {
        return supplied->available() ? supplied : nullptr;
    }
    const char* wanted = std::getenv("TINTWAVE_DISPLAY");
    if (!wanted || !*wanted || std::strcmp(wanted, "fullscreen") == 0) {
        // Full screen wherever a display can be opened; otherwise the
        // terminal, when there is one to draw in.
        if (Presenter* window = keep_if_available(make_sdl_presenter(true))) {
            return window;
        }
        return isatty(STDOUT_FILENO) ? keep_if_available(make_terminal_presenter()) : nullptr;
    }
    if (std::strcmp(wanted, "window") == 0) {
        return keep_if_available(make_sdl_presenter(false));
    }
    if (std::strcmp(wanted, "terminal") == 0) {
        return keep_if_available(make_terminal_presenter());
    }
    if (std::strcmp(wanted, "none") == 0) {
        return keep_if_available(make_null_presenter());
    }
    return nullptr;
}
