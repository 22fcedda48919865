// SPDX-License-Identifier: MIT
// A presenter shows an indexed screen somewhere: a window, a terminal, or
// nowhere. The program decides when to present; the presenter only draws,
// and turns its own input into keys.
#ifndef TINTWAVE_SCREEN_PRESENTER_H
#define TINTWAVE_SCREEN_PRESENTER_H

#include <cstdint>
#include <string>

#include "platform/screen/screen.h"

class Presenter {
public:
    virtual ~Presenter() = default;
    // Whether it can work on this machine; asked before anything is shown.
    virtual bool available() = 0;
    // The start of a showing (the adapter's mode switch): show a screen of
    // screen.width x screen.height.
    virtual bool begin(const IndexedScreen& screen) = 0;
    // Draw the screen as it is now; its size and pixels may differ from the
    // last one's. Must not block for a display refresh.
    virtual void present(const IndexedScreen& screen) = 0;
    // The on-screen line (screen.line: one short line of what a key just
    // changed, or null; screen.line_serial changes with it): whether
    // present draws it with the picture. Every presenter says, and one that
    // says false leaves it out of what it draws; a change of the line alone
    // is presented all the same.
    virtual bool shows_line() const = 0;
    // Handle pending input and window events without blocking: keys go to
    // presenter_key, a closed window to presenter_closed, an exposed or
    // resized one to presenter_damaged.
    virtual void poll_events() = 0;
    // A descriptor that becomes readable when events arrive, or -1 to be
    // polled every few milliseconds instead.
    virtual int event_fd() { return -1; }
    // A descriptor the presenter is waiting to write more to, or -1: the
    // waits also wake when it can take more, and then poll_events sends it.
    virtual int write_fd() { return -1; }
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
    // A presenter with a window of its own: its title, and whether it
    // covers the whole screen (false where it cannot change).
    virtual void set_title(const std::string&) {}
    virtual bool set_fullscreen(bool) { return false; }
    virtual bool fullscreen() const { return false; }
    // Why it could not begin, or why the showing ended by itself as a
    // failure (the window it draws in went away); empty otherwise.
    virtual std::string failure() const { return {}; }
    // Back to the text screen.
    virtual void end() = 0;
    // Async-signal-safe last resort: put the terminal back (only write(2)).
    virtual void emergency_end() {}
};

// ---- What the presenters call ----
// Provided by the program that presents (platform/host): its clock, its key
// queue, and its showing.
// Monotonic nanoseconds, the program's own clock.
int64_t presenter_now_ns();
// A key typed into the presenter's window, as a DOS key code; a cursor or
// function key as 0 and then its PC scan code.
void presenter_key(uint8_t code);
void presenter_extended_key(uint8_t scan_code);
// The whole screen must be presented again at the next chance (an exposed
// or resized window, a frame that was dropped).
void presenter_damaged();
// The window was closed: the showing ends.
void presenter_closed();

#endif
