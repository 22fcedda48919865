// SPDX-License-Identifier: MIT
// The display: one source's screens shown by the chosen presenter, at most
// once per display refresh and never in the way of the program's schedule.
// A screen is presented when its serials changed, when the presenter asked
// for it again, or, for a source that moves by itself, whenever it looks
// different at a refresh.
#include <algorithm>

#include "platform/host/host.h"

namespace {

Presenter* presenter = nullptr;
bool probed = false;
ScreenSource* source = nullptr;
// The serials last presented, the time of that present, and whether the
// presenter asked for a redraw.
uint64_t shown_palette = 0;
uint64_t shown_pixels = 0;
uint64_t shown_line = 0;
bool damaged = false;
int64_t last_present_ns = 0;

bool showing() { return source != nullptr && presenter != nullptr; }

bool screen_changed() {
    const IndexedScreen& screen = source->screen();
    return damaged || screen.palette_serial != shown_palette || screen.pixels_serial != shown_pixels ||
           screen.line_serial != shown_line;
}

// Marked as shown before presenting, so a damage reported during the
// present (an expose read off the display, or a presenter that put part of
// the work off) asks for the next one.
void present_now(int64_t now) {
    const IndexedScreen& screen = source->screen();
    shown_palette = screen.palette_serial;
    shown_pixels = screen.pixels_serial;
    shown_line = screen.line_serial;
    damaged = false;
    last_present_ns = now;
    presenter->present(screen);
}

}  // namespace

bool host_display_probe() {
    if (!probed) {
        probed = true;
        presenter = host_choose_presenter();
    }
    return presenter != nullptr;
}

Presenter* host_display_presenter() { return presenter; }

bool host_display_begin(ScreenSource* shown) {
    if (!host_display_probe()) {
        return false;
    }
    if (showing()) {
        host_display_end();
    }
    shown->bring_to(host_now_ns());
    if (!presenter->begin(shown->screen())) {
        return false;
    }
    source = shown;
    host_set_stdin_keys(presenter->keys_from_stdin());
    if (presenter->keys_from_stdin()) {
        host_tty_raw_begin();
    }
    damaged = true;
    return true;
}

void host_display_end() {
    if (!showing()) {
        return;
    }
    source = nullptr;
    presenter->end();
    host_set_stdin_keys(true);
    if (presenter->keys_from_stdin()) {
        host_tty_raw_end();
    }
}

bool host_display_showing() { return showing(); }

void host_display_damaged() { damaged = true; }

void host_display_service() {
    if (!showing()) {
        return;
    }
    presenter->poll_events();
    if (host_stop_requested() || !showing()) {
        return;
    }
    const bool moving = source->moving();
    if (!moving && !screen_changed()) {
        return;
    }
    const int64_t now = host_now_ns();
    if (now - last_present_ns >= presenter->refresh_ns()) {
        if (moving) {
            source->bring_to(now);
        }
        if (screen_changed()) {
            present_now(now);
        }
    }
}

int64_t host_display_next_present_ns() {
    if (!showing() || host_stop_requested() || (!source->moving() && !screen_changed())) {
        return 0;
    }
    return std::max<int64_t>(1, last_present_ns + presenter->refresh_ns());
}

int64_t host_display_ready_ns() { return showing() ? last_present_ns + presenter->refresh_ns() : 0; }

int host_display_event_fd() { return showing() ? presenter->event_fd() : -1; }

int host_display_write_fd() { return showing() ? presenter->write_fd() : -1; }

bool host_display_polled() { return showing() && presenter->has_events() && presenter->event_fd() < 0; }

void host_display_emergency_end() {
    if (showing()) {
        presenter->emergency_end();
    }
}

void host_display_suspend() {
    if (showing() && presenter->keys_from_stdin()) {
        presenter->end();
    } else if (showing()) {
        presenter->suspend();
    }
}

void host_display_resume() {
    if (showing() && presenter->keys_from_stdin()) {
        presenter->begin(source->screen());
        damaged = true;
    } else if (showing()) {
        presenter->resume();
    }
}

// ---- What the presenters call ----

int64_t presenter_now_ns() { return host_now_ns(); }

void presenter_key(uint8_t code) { host_push_key(code); }

void presenter_extended_key(uint8_t scan_code) { host_push_extended_key(scan_code); }

void presenter_damaged() { host_display_damaged(); }

void presenter_closed() { host_request_stop(0); }
