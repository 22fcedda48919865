// SPDX-License-Identifier: MIT
// The host's side of the emulated adapter: its screen is shown by a
// presenter, at most once per display refresh and never in the way of the
// animation's schedule, and the keys of a showing come from wherever the
// presenter takes them.
#include <algorithm>

#include "platform/adapter/adapter.h"
#include "platform/host/host.h"
#include "platform/host/presenter.h"

namespace {

Presenter* presenter = nullptr;
// The serials last presented, the time of that present, and whether the
// presenter asked for a redraw.
uint64_t shown_palette = 0;
uint64_t shown_pixels = 0;
bool damaged = false;
int64_t last_present_ns = 0;

bool showing() { return adapter_showing() && presenter != nullptr; }

bool screen_changed() {
    const HostScreen& screen = adapter_screen();
    return damaged || screen.palette_serial != shown_palette || screen.pixels_serial != shown_pixels;
}

// Marked as shown before presenting, so a damage reported during the
// present (an expose read off the display, or a presenter that put part of
// the work off) asks for the next one.
void present_now(int64_t now) {
    const HostScreen& screen = adapter_screen();
    shown_palette = screen.palette_serial;
    shown_pixels = screen.pixels_serial;
    damaged = false;
    last_present_ns = now;
    presenter->present(screen);
}

class PresenterDisplay : public AdapterDisplay {
public:
    bool probe() override {
        presenter = host_choose_presenter();
        return presenter != nullptr;
    }
    bool begin(const AdapterScreen& screen) override {
        if (!presenter->begin(screen)) {
            return false;
        }
        host_set_stdin_keys(presenter->keys_from_stdin());
        if (presenter->keys_from_stdin()) {
            host_tty_raw_begin();
        }
        damaged = true;
        return true;
    }
    void changed(bool palette) override {
        if (palette && host_upload_observer) {
            host_upload_observer(host_now_ns());
        }
        host_service();
    }
    void end() override {
        presenter->end();
        host_set_stdin_keys(true);
        if (presenter->keys_from_stdin()) {
            host_tty_raw_end();
        }
    }
};

PresenterDisplay presenter_display;

// Attached before main runs, so the adapter always has the host's display.
const bool attached = (adapter_attach(&presenter_display), true);

}  // namespace

void (*host_upload_observer)(int64_t now_ns) = nullptr;

// ---- What the waits and the presenters see ----

bool host_adapter_showing() { return showing(); }

const HostScreen& host_screen() { return adapter_screen(); }

void host_screen_damaged() { damaged = true; }

void host_adapter_service() {
    if (!showing()) {
        return;
    }
    presenter->poll_events();
    if (!screen_changed() || host_stop_requested()) {
        return;
    }
    const int64_t now = host_now_ns();
    if (now - last_present_ns >= presenter->refresh_ns()) {
        present_now(now);
    }
}

int64_t host_adapter_next_present_ns() {
    if (!showing() || !screen_changed() || host_stop_requested()) {
        return 0;
    }
    return std::max<int64_t>(1, last_present_ns + presenter->refresh_ns());
}

int host_adapter_event_fd() { return showing() ? presenter->event_fd() : -1; }

bool host_adapter_polled() {
    return showing() && presenter->has_events() && presenter->event_fd() < 0;
}

void host_adapter_emergency_end() {
    if (presenter && adapter_showing()) {
        presenter->emergency_end();
    }
}

void host_adapter_suspend() {
    if (showing() && presenter->keys_from_stdin()) {
        presenter->end();
    } else if (showing()) {
        presenter->suspend();
    }
}

void host_adapter_resume() {
    if (showing() && presenter->keys_from_stdin()) {
        presenter->begin(adapter_screen());
        damaged = true;
    } else if (showing()) {
        presenter->resume();
    }
}
