// SPDX-License-Identifier: MIT
// The presenter that shows nothing (TINTWAVE_DISPLAY=none): a showing runs
// at its own pace with its keys read from standard input, and nothing is
// drawn. It is also the template of a new presenter: copy it, and fill in
// each call as its comment says (presenter.h tells the whole contract; the
// SDL2 presenter, platform/sdl/, is a full one).
#ifndef TINTWAVE_SCREEN_NULL_PRESENTER_H
#define TINTWAVE_SCREEN_NULL_PRESENTER_H

#include "platform/screen/presenter.h"

class NullPresenter : public Presenter {
public:
    // Whether this machine can show anything this way (a display to open, a
    // terminal to draw in); asked before the showing, so a presenter that
    // cannot work is never begun.
    bool available() override { return true; }
    // The mode switch: open the window or take the terminal, sized for
    // screen.width x screen.height shown in the shape screen.aspect. False
    // when it cannot, and the program reports it.
    bool begin(const IndexedScreen&) override { return true; }
    // Draw the screen as it stands (row(y) and rgb(i) read it); compare
    // screen.pixels_serial and screen.palette_serial with the last present's
    // to draw only what changed. Never wait for a display refresh here.
    void present(const IndexedScreen&) override {}
    // Whether present draws screen.line, the on-screen line, with the
    // picture (over it, or in a place of its own); this one draws nothing.
    bool shows_line() const override { return false; }
    // Turn pending input into presenter_key (or presenter_extended_key for
    // cursor keys), a closed window into presenter_closed, an exposed or
    // resized one into presenter_damaged; never block.
    void poll_events() override {}
    // Nothing to poll: the waits may sleep through until their deadline.
    // A presenter with events also gives event_fd() when it has one.
    bool has_events() override { return false; }
    // The keys come from standard input, as in the text phase.
    bool keys_from_stdin() override { return true; }
    // Back to the text screen: close the window, give the terminal back.
    // (A presenter that changes the terminal also fills in emergency_end,
    // with write(2) alone, for the signal handlers.)
    void end() override {}
};

#endif
