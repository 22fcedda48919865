// SPDX-License-Identifier: MIT
// A presenter shows the emulated adapter's screen somewhere: a window, a
// terminal, or nowhere. The adapter decides when to present; the presenter
// only draws, and turns its own input into keys.
#ifndef TINTWAVE_HOST_PRESENTER_H
#define TINTWAVE_HOST_PRESENTER_H

#include <cstdint>
#include <memory>

#include "platform/host/host.h"

class Presenter {
public:
    virtual ~Presenter() = default;
    // Whether it can work on this machine; asked at adapter detection,
    // before anything is shown.
    virtual bool available() = 0;
    // The mode switch: show a screen of screen.width x screen.height.
    virtual bool begin(const HostScreen& screen) = 0;
    // Draw the screen as it is now. Must not block for a display refresh.
    virtual void present(const HostScreen& screen) = 0;
    // Handle pending input and window events without blocking: keys go to
    // host_push_key, a closed window to host_request_stop(0), an exposed or
    // resized one to host_screen_damaged.
    virtual void poll_events() = 0;
    // A descriptor that becomes readable when events arrive, or -1 to be
    // polled every few milliseconds instead.
    virtual int event_fd() { return -1; }
    // Whether it has events at all; one without (nothing to poll) lets the
    // waits sleep through.
    virtual bool has_events() { return true; }
    // Shortest time between two presents, one display refresh.
    virtual int64_t refresh_ns() { return 16666667; }
    // Whether the keys of the showing come from standard input.
    virtual bool keys_from_stdin() { return false; }
    // Ctrl-Z, for a presenter with a display of its own (one that draws in
    // the terminal is ended and begun again instead): give the display back
    // while the program is stopped, take it again when it goes on.
    virtual void suspend() {}
    virtual void resume() {}
    // Back to the text screen.
    virtual void end() = 0;
    // Async-signal-safe last resort: put the terminal back (only write(2)).
    virtual void emergency_end() {}
};

// The presenter TINTWAVE_DISPLAY asks for (fullscreen by default), or null
// when none can work here.
Presenter* host_choose_presenter();
// A tool's own presenter (the export tool's recorder), chosen instead of the
// one TINTWAVE_DISPLAY asks for; null gives the choice back.
void host_use_presenter(Presenter* presenter);

// Each presenter kind, from its own file. Null when it cannot be made.
std::unique_ptr<Presenter> make_window_presenter(bool fullscreen);
std::unique_ptr<Presenter> make_terminal_presenter();
std::unique_ptr<Presenter> make_null_presenter();

#endif
