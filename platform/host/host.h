// SPDX-License-Identifier: MIT
// The host platform, Linux's and Windows': the clock, the waits, the
// keyboard, the end of the process, and the display that shows a screen
// through a presenter. The viewer's platform seam is built on it
// (host_platform.cpp; its emulated adapter is one source of screens), and
// so are the player (its scenes are another) and the tools. None of this is
// seen above the seam by the viewer's core.
// Each section says where it is done: in this folder, once for both
// systems ("shared"), or by each system, in the file of that job with the
// system's name (platform/linux/linux_JOB.cpp,
// platform/windows/windows_JOB.cpp). What the shared files need of each
// system beyond this is host_system.h. Each function says who calls it;
// "the seam" is host_platform.cpp, "the waits" host_waits.cpp, "the
// display" host_display.cpp, "the signals" each system's signals, and the
// programs are the player (player/), the export tool (export/), the
// converter (convert/) and the viewer (host_viewer.cpp).
#ifndef TINTWAVE_HOST_HOST_H
#define TINTWAVE_HOST_HOST_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/screen/presenter.h"

// ---- The program (each system: its main) ----
// The body of each program on the host platform (the viewer's in
// host_viewer.cpp, the player's, the export tool's, the converter's), given
// its arguments as UTF-8 text with argv[argc] null; what it returns is the
// process's status. Called by the system's entry point, which is all the
// entry point does beyond taking the command line: main on Linux
// (platform/linux/linux_main.cpp), wmain on Windows
// (platform/windows/windows_main.cpp).
int host_main(int argc, char** argv);

// ---- Clock (shared: host_clock.cpp, on each system's clock) ----
// Monotonic nanoseconds since the program started (the virtual clock's
// instead while it is on). Called by the seam, the display, the waits, the
// keys (for a lone Esc) and the player.
int64_t host_now_ns();
// The timer tick that runs at ns (host_now_ns terms), and the moment timer
// tick number tick begins. Called by the seam (the viewer's timer) and the
// pacing benchmarks.
int64_t host_ticks_at(int64_t ns);
int64_t host_tick_start_ns(int64_t tick);

// ---- Local time (each system: local time) ----
// The wall clock's local time: nanoseconds since the local midnight, and
// the local date as days since 1970-01-01. Called by the player and the
// export tool, for scenes that follow the time of day.
void host_local_time(int64_t* day_ns, int64_t* date);

// ---- Waiting (shared: host_waits.cpp, on each system's wait) ----
// Sleeps until deadline (host_now_ns terms) while the screen and the input
// are served. Returns early when a stop was requested or, with wake_on_key,
// when a key is waiting.
// Exact, a long sleep wakes a millisecond early and sleeps the rest apart,
// for deadlines that must be met to a fraction of a millisecond (the
// viewer's timer); otherwise it wakes once, at the deadline or soon after.
// Called by the seam (its waits) and the player (its one timer).
void host_sleep_until(int64_t deadline_ns, bool wake_on_key, bool exact = true);
// Serves the screen and the input once without sleeping (and a Ctrl-Z that
// came). Called by the seam, the waits and the player.
void host_service();

// ---- Ending the showing (each system: stop, signals) ----
// A window closed (signal 0) or a terminating signal arrived during the
// showing: every wait ends at once and every key read reports a key that is
// not "s", so the showing ends through the normal mode restore. Asked for
// by the display (a closed window) and the signals, and by the window keys'
// tests; looked at by the seam, the display, the waits and the player.
void host_request_stop(int signal_number);
bool host_stop_requested();
// The signal that stopped the showing, or 0. Called by the signals and the
// export tool (which then removes its output).
int host_stop_signal();
// Installs the signal handlers (on Windows, the console's) and what wakes
// the waits at once. Called first by every program's body (and the pacing
// benchmarks, the window keys' tests).
void host_install_signal_handlers();
// Dies by the pending stop signal, if there is one, after putting the
// terminal back. Called by the viewer, the player and the export tool once
// the showing has been taken down.
void host_finish_signal();
// Async-signal-safe: puts the terminal back as it was. Called by the
// signals and by the seam before any exit after the mode switch.
void host_emergency_restore();
// A write past the file-size limit (ulimit -f) then fails as a write
// instead of ending the process. Called first by the programs that write
// files: the viewer, the export tool, the converter.
void host_survive_file_size_limit();
// A write to a pipe whose reader has gone (a program the tool feeds that
// died) then fails as a write instead of ending the process. Called first
// by the export tool.
void host_survive_broken_pipe();

// ---- Files and streams (each system: files, streams) ----
// Writes what stream holds through to the disk (stdio's buffer, then the
// system's), so that a file the program reports written is there even
// after the machine goes down; false when it cannot, errno saying why.
// Called by the converter.
bool host_sync_file(FILE* stream);
// The size in bytes of the file open under stream as the system holds it,
// what another program wrote into it included; false when the system
// cannot tell. Called by the export tool (its result line).
bool host_file_size(FILE* stream, int64_t* size);
// Whether stream is a terminal (Windows: a console) a person watches.
// Called by the export tool (its progress bar on standard error).
bool host_is_terminal(FILE* stream);
// From host_output_to_errors_begin to host_output_to_errors_end, what the
// program writes to standard output goes to standard error instead; each
// flushes standard output first. Called by the export tool, while the
// viewer's run, which says what is wrong on standard output, records.
void host_output_to_errors_begin();
void host_output_to_errors_end();

// ---- Messages (each system: messages) ----
// A program started from a desktop has nowhere to show the line its run
// ended with: Linux shows it in a message box with TINTWAVE_MESSAGES=dialog,
// Windows where the program has a console of its own, hidden.
// The stream a program writes its messages to.
enum class MessageStream { output, errors };
// From here on the program's message stream (standard output, or standard
// error for a program that writes its messages there) is watched. Called
// by the viewer and the player.
void host_messages_begin(MessageStream stream = MessageStream::output);
// With a nonzero status, shows the run's last line in a message box and
// waits for it to be closed (Windows: the console's lines, all of them for
// a run that ended well). Called by the viewer, the player, and the seam
// before an early end of the run.
void host_messages_end(int status);
// When the last line is one of lines (a list ended by null), the box shows
// note beneath it (Linux; Windows shows the console's lines as they are).
// Both must outlive the run. Called by the viewer.
void host_messages_note(const char* const* lines, const char* note);

// ---- Keys (shared: host_keys.cpp, the queue; each system: keys, standard
// input) ----
// A key into the queue. Called by the display for the presenter's keys and
// by each system's keys for standard input's.
void host_push_key(uint8_t code);
// A cursor or function key: 0, then its PC scan code.
void host_push_extended_key(uint8_t scan_code);
// Whether a key waits. Called by the seam and the waits.
bool host_key_waiting();
// The next key code of the queue, or -1 when none waits; standard input is
// read first when keys come from there. Called by the seam and the player.
int host_take_key();
// Whether keys come from standard input right now (the text phase, or a
// presenter that takes its keys there). Called by the display.
void host_set_stdin_keys(bool enabled);
// Each system's: reads what standard input holds without blocking and
// turns it into keys, while keys come from there. Called by the seam, the
// waits and host_take_key.
void host_pump_stdin();
// Each system's: whether keys come from standard input and it has ended.
// Called by the seam.
bool host_stdin_ended();
// Each system's: raw, echo-free input on a terminal standard input; nested
// calls count (Windows reads its console key by key in any mode, and only
// starts taking the console's input). Called by the seam (the viewer's key
// waits) and the display (a showing).
void host_tty_raw_begin();
void host_tty_raw_end();
bool host_stdin_is_tty();

// ---- The display (shared: host_display.cpp): one source of screens shown
// by one presenter ----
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
// Called by the seam (the viewer's adapter detection) and the player.
bool host_display_probe();
// The presenter chosen, or null. Called by the player (titles, full screen).
Presenter* host_display_presenter();
// The start of a showing of source's screens; false when the presenter
// refuses it. Keys then come from where the presenter takes them. Called
// by the seam (the viewer's mode switch) and the player.
bool host_display_begin(ScreenSource* source);
// The end of the showing, back to the text screen. Called by the seam and
// the player.
void host_display_end();
// Whether a showing is on. Called by the seam and the signals.
bool host_display_showing();
// Presents the screen if it changed (or moves) and a refresh has passed;
// handles the presenter's events. Called by the waits (host_service).
void host_display_service();
// When the screen is next due to be presented; 0 when nothing waits.
// Called by the waits.
int64_t host_display_next_present_ns();
// The first moment a new screen can be presented (a refresh after the last
// present); 0 when nothing is shown. Called by the player.
int64_t host_display_ready_ns();
// Asks for the whole screen to be presented again at the next chance.
// Called by the display for its presenter (presenter_damaged).
void host_display_damaged();
// The presenter's event descriptor (-1 when it must be polled) and whether
// it must be polled. Called by Linux's wait (and the window keys' tests).
int host_display_event_fd();
// The descriptor the presenter waits to write more to (POLLOUT), or -1.
int host_display_write_fd();
bool host_display_polled();
// Async-signal-safe: the presenter's last-resort terminal restore. Called
// by host_emergency_restore.
void host_display_emergency_end();
// Ctrl-Z: a presenter that draws in the terminal leaves it while the
// program is stopped and draws the whole screen again when it goes on.
// Called by Linux's signals.
void host_display_suspend();
void host_display_resume();

// ---- Presenters (shared: host_presenters.cpp, on each system's) ----
// The presenter TINTWAVE_DISPLAY asks for (fullscreen by default: the
// system's window over the whole screen where a display can be opened,
// otherwise the terminal where there is one to draw in), or null when none
// can work here. Called by the display (host_display_probe).
Presenter* host_choose_presenter();
// A tool's own presenter (the export tool's recorder, the player's foreign
// window), chosen instead of the one TINTWAVE_DISPLAY asks for; null gives
// the choice back. Called by the export tool and the player.
void host_use_presenter(Presenter* presenter);
// The one that shows nothing (platform/screen/null_presenter.h, the
// template of a new presenter); its keys are the bytes of standard input.
// Called by host_choose_presenter (TINTWAVE_DISPLAY=none).
std::unique_ptr<Presenter> make_null_presenter();
// Each system's: a presenter that draws into a window another program made
// and owns (a screen saver's), window 0 being the root window; it follows
// the window's size, takes no keys, and ends the showing when the window
// goes away. On Linux an X window (platform/sdl/); Windows has none of
// them, and gives one that is never available. Called by the player.
std::unique_ptr<Presenter> host_foreign_window_presenter(unsigned long window);
// Each system's: whether it has such windows at all (Linux: X windows), so
// that a program's help lists the options that draw in them only where
// they can. Called by the player.
bool host_has_foreign_windows();
// Each system's: whether it has a terminal display (TINTWAVE_DISPLAY=
// terminal; Linux's terminal presenter), for the same help. Called by the
// player.
bool host_has_terminal_display();

// The window a screen saver daemon gave the program to draw in, as the
// daemon wrote it (a number, unchecked), or null when none was given: X's
// XSCREENSAVER_WINDOW on Linux; Windows gives none. Called by the player
// (--root).
const char* host_screen_saver_window();

// ---- Programs the tools start (each system: programs) ----
// The export tool writes video through the ffmpeg program: found on the
// search path, started with an argument vector (never through a shell),
// fed on its standard input through a pipe, and given the tool's output
// file, already created, to write into.
enum class ProgramSearch {
    found,
    missing,   // not on the search path
    not_here,  // this system starts no programs for the tools (Windows)
};
// Whether this system starts programs for the tools at all (Linux: yes;
// Windows: no), so that a tool's help lists what needs one only where it
// can.
bool host_starts_programs();
// Looks for the program name on the search path (PATH; an empty entry is
// the current directory); *path is where it was found.
ProgramSearch host_find_program(const char* name, std::string* path);
// The name under which a started program reaches the output file it was
// given (on Linux a descriptor it inherits, /dev/fd/3).
std::string host_program_output_name();
// A started program: the system's handles of it and of its input pipe.
struct StartedProgram {
    intptr_t process = -1;
    intptr_t input = -1;
};
// Starts the program at path with arguments (the first is its name as it
// sees it), its standard input a pipe host_feed_program writes to and
// output open in it under host_program_output_name: started, or no pipe
// could be made, or the program could not be started.
enum class ProgramStart { started, no_pipe, failed };
ProgramStart host_start_program(const std::string& path, const std::vector<std::string>& arguments, FILE* output,
                                StartedProgram* program);
// Writes all of data to the program's input; false when it cannot (the
// program ended).
bool host_feed_program(const StartedProgram& program, const uint8_t* data, size_t size);
// How a program ended: by itself with status, or by a signal.
struct ProgramEnd {
    bool exited = true;
    int status = 0;
};
// Closes the program's input and waits for its end.
ProgramEnd host_finish_program(const StartedProgram& program);

// ---- Virtual clock (shared: host_virtual_clock.cpp) ----
// For tools that run a showing to record it: from host_use_virtual_clock on,
// host_now_ns reads a clock that starts at 0 and moves only when a wait
// jumps it to its deadline, so a showing runs at once with the schedule of
// a real one. Turned on by the export tool's recorder; read by the clock
// and the waits.
void host_use_virtual_clock();
bool host_virtual_clock_active();
int64_t host_virtual_now_ns();
// Moves the virtual clock on to deadline_ns, never back. Called by
// host_virtual_sleep_until.
void host_virtual_clock_advance(int64_t deadline_ns);
// host_sleep_until under the virtual clock (in host_waits.cpp): the screen
// and input are served once, and the clock jumps to the deadline unless a
// stop was requested. Called by host_sleep_until.
void host_virtual_sleep_until(int64_t deadline_ns);

// ---- Program path (shared: host_program_path.cpp, on each system's) ----
// For a tool that runs the viewer's own run: the program path the run sees
// (and so the settings file it reads) instead of the tool's own. Called by
// the export tool (and the tests' recorder of the viewer's showing).
void host_use_program_path(const char* path);

// ---- Observation (shared: host_platform.cpp) ----
// Benchmarks and the export tool: when set, called with the host_now_ns
// time of every colour-table upload, right after the adapter has taken the
// table.
extern void (*host_upload_observer)(int64_t now_ns);

#endif
