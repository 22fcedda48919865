// SPDX-License-Identifier: MIT
// Choosing the presenter on Windows, by the rule of the Linux build: full
// screen by default, TINTWAVE_DISPLAY=window a window, none nowhere (keys
// from standard input). There is no terminal display here.
#include <cstdlib>
#include <cstring>

#include "platform/host/host.h"
#include "platform/screen/null_presenter.h"
#include "platform/windows/windows_presenters.h"

namespace {

// Another program's X window (the player's --root and --window-id): there
// is none on Windows, so nothing can be shown there.
class NoForeignWindow : public NullPresenter {
public:
    bool available() override { return false; }
};

std::unique_ptr<Presenter> chosen;
Presenter* supplied = nullptr;

Presenter* keep_if_available(std::unique_ptr<Presenter> candidate) {
    if (candidate && candidate->available()) {
        chosen = std::move(candidate);
        return chosen.get();
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<Presenter> host_foreign_window_presenter(unsigned long) { return std::make_unique<NoForeignWindow>(); }

std::unique_ptr<Presenter> make_null_presenter() { return std::make_unique<NullPresenter>(); }

void host_use_presenter(Presenter* presenter) { supplied = presenter; }

Presenter* host_choose_presenter() {
    if (supplied) {
        return supplied->available() ? supplied : nullptr;
    }
    const char* wanted = std::getenv("TINTWAVE_DISPLAY");
    if (!wanted || !*wanted || std::strcmp(wanted, "fullscreen") == 0) {
        return keep_if_available(make_gdi_presenter(true));
    }
    if (std::strcmp(wanted, "window") == 0) {
        return keep_if_available(make_gdi_presenter(false));
    }
    if (std::strcmp(wanted, "none") == 0) {
        return keep_if_available(make_null_presenter());
    }
    return nullptr;
}
