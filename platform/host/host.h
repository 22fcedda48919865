// SPDX-License-Identifier: MIT
// The host platform: the clock, the waits, the keyboard, the end of the
// process, and the display that shows a screen through a presenter. The
// viewer's platform seam is built on it (its emulated adapter is one source
// of screens), and so is the player (its scenes are another). None of this
// is seen above the seam by the viewer's core.
#ifndef TINTWAVE_HOST_HOST_H
#define TINTWAVE_HOST_HOST_H

#include <cstdint>
#include <memory>
#include <string>

#include "platform/screen/presenter.h"

// ---- Clock ----
// Monotonic nanoseconds since the program started.
int64_t host_now_ns();
// The timer tick that runs at ns (host_now_ns terms), and the moment timer
// tick number tick begins.
int64_t host_ticks_at(int64_t ns);
int64_t host_tick_start_ns(int64_t tick);

// ---- Waiting ----
// Sleeps until deadline (host_now_ns terms) while the screen and the input
// are served. Returns early when a stop was requested or, with wake_on_key,
// when a key is waiting.
// Exact, a long sleep wakes a millisecond early and sleeps the rest apart,
// for deadlines that must be met to a fraction of a millisecond (the
// viewer's timer); otherwise it wakes once, at the deadline or soon after.
void host_sleep_until(int64_t deadline_ns, bool wake_on_key, bool exact = true);
// Serves the screen and the input once without sleeping.
void host_service();

// ---- Ending the showing ----
// A window closed (signal 0) or a terminating signal arrived during the
// showing: every wait ends at once and every key read reports a key that is
// not "s", so the showing ends through the normal mode restore.
void host_request_stop(int signal_number);
bool host_stop_requested();
// The signal that stopped the showing, or 0.
int host_stop_signal();
// Installs the signal handlers and the self-pipe the waits listen on.
void host_install_signal_handlers();
// Dies by the pending stop signal, if there is one, after putting the
// terminal back. Called once the showing has been taken down.
void host_finish_signal();
// Async-signal-safe: puts the terminal back as it was (called from the
// signal handlers and before any exit after the mode switch).
void host_emergency_restore();

// ---- Messages (TINTWAVE_MESSAGES=dialog) ----
// With the variable set, the stream (standard output, or standard error for
// a program that writes its messages there) keeps its last line from here on.
void host_messages_begin(int fd = 1);
// With the variable set and a nonzero status, shows that line in a message
// box and waits for it to be closed.
void host_messages_end(int status);
// When the last line is one of lines (a list ended by null), the box shows
// note beneath it. Both must outlive the run.
void host_messages_note(const char* const* lines, const char* note);
// The text of the box for a last line: the line, and the note it takes.
std::string host_message_box_text(const std::string& line);

// ---- Keys ----
void host_push_key(uint8_t code);
// A cursor or function key: 0, then its PC scan code.
void host_push_extended_key(uint8_t scan_code);
bool host_key_waiting();
// The next key code of the queue, or -1 when none waits; standard input is
// read first when keys come from there.
int host_take_key();
// Whether keys come from standard input and it has ended.
bool host_stdin_ended();
// Whether keys come from standard input right now (the text phase, or a
// presenter that takes its keys there).
void host_set_stdin_keys(bool enabled);
// Reads what standard input holds without blocking and decodes it to keys.
void host_pump_stdin();
// When standard input waits for more of an escape sequence, the moment at
// which a lone Esc is taken as such; 0 otherwise.
int64_t host_stdin_escape_deadline();
// The standard input descriptor to wait on, or -1 when it is not read now.
int host_stdin_wait_fd();
// Raw, echo-free input on a terminal standard input; nested calls count.
void host_tty_raw_begin();
void host_tty_raw_end();
bool host_stdin_is_tty();

// Async-signal-safe terminal restore of the keyboard side.
void host_tty_emergency_restore();
// Whether the terminal is raw right now (async-signal-safe).
bool host_tty_raw_active();
// Ctrl-Z: the terminal as it was while the program is stopped, raw again
// when it goes on.
void host_tty_suspend();
void host_tty_resume();

// ---- The display: one source of screens shown by one presenter ----
// What the display shows: the emulated adapter's screen, or a scene.
class ScreenSource {
public:
    virtual ~ScreenSource() = default;
    // The screen as it stands; its serials tell whether it changed.
    virtual const IndexedScreen& screen() = 0;
    // Brings the screen to the moment now_ns (host_now_ns terms), right
    // before it is presented.
    virtual void bring_to(int64_t) {}
    // Whether the screen may change at any moment without being told (a
    // blend, a smooth motion): it is then brought up and looked at every
    // display refresh.
    virtual bool moving() { return false; }
};

// Chooses the presenter (host_choose_presenter), once; whether there is one.
bool host_display_probe();
// The presenter chosen, or null.
Presenter* host_display_presenter();
// The start of a showing of source's screens; false when the presenter
// refuses it. Keys then come from where the presenter takes them.
bool host_display_begin(ScreenSource* source);
// The end of the showing, back to the text screen.
void host_display_end();
// Whether a showing is on.
bool host_display_showing();
// Presents the screen if it changed (or moves) and a refresh has passed;
// handles the presenter's events.
void host_display_service();
// When the screen is next due to be presented; 0 when nothing waits.
int64_t host_display_next_present_ns();
// The first moment a new screen can be presented (a refresh after the last
// present); 0 when nothing is shown.
int64_t host_display_ready_ns();
// Asks for the whole screen to be presented again at the next chance.
void host_display_damaged();
// The presenter's event descriptor (-1 when it must be polled) and whether
// it must be polled.
int host_display_event_fd();
bool host_display_polled();
// Async-signal-safe: the presenter's last-resort terminal restore.
void host_display_emergency_end();
// Ctrl-Z: a presenter that draws in the terminal leaves it while the
// program is stopped and draws the whole screen again when it goes on.
void host_display_suspend();
void host_display_resume();

// ---- Presenters ----
// The presenter TINTWAVE_DISPLAY asks for (fullscreen by default), or null
// when none can work here.
Presenter* host_choose_presenter();
// A tool's own presenter (the export tool's recorder), chosen instead of the
// one TINTWAVE_DISPLAY asks for; null gives the choice back.
void host_use_presenter(Presenter* presenter);
// The one that shows nothing; its keys are the bytes of standard input.
std::unique_ptr<Presenter> make_null_presenter();

// ---- Virtual clock (platform/host/host_virtual_clock.cpp) ----
// For tools that run a showing to record it: from host_use_virtual_clock on,
// host_now_ns reads a clock that starts at 0 and moves only when a wait
// jumps it to its deadline, so a showing runs at once with the schedule of
// a real one.
void host_use_virtual_clock();
bool host_virtual_clock_active();
int64_t host_virtual_now_ns();
// host_sleep_until under the virtual clock: the screen and input are served
// once, and the clock jumps to the deadline unless a stop was requested.
void host_virtual_sleep_until(int64_t deadline_ns);

// ---- Program path (host_program_path.cpp; platform/windows on Windows) ----
// For a tool that runs the viewer's own run: the program path the run sees
// (and so the settings file it reads) instead of the tool's own.
void host_use_program_path(const char* path);

// ---- Observation ----
// Benchmarks and the export tool: when set, called with the host_now_ns
// time of every colour-table upload, right after the adapter has taken the
// table.
extern void (*host_upload_observer)(int64_t now_ns);

#endif
