// SPDX-License-Identifier: MIT
// The terminal presenter: the screen drawn in the terminal in 24-bit
// colour, or with the terminal's palette where it has no 24-bit colour
// (terminal_frame.h tells how that is found out), on the alternate screen
// with the cursor hidden, scaled to the terminal's size and redrawn when it
// changes.
//
// Frames go out through a descriptor of the terminal's own that never
// blocks; the waits wake as soon as the terminal takes more. Behind the
// frame in flight waits at most one more, so the terminal always has the
// next one when it is done with the last: a new screen while both are there
// is folded into the waiting frame (drawn again from the frame in flight to
// the newest screen) instead of queued, so a slow terminal gets fewer
// frames, never a backlog. The keys come from standard input, which the
// program reads.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include "platform/terminal/terminal_frame.h"
#include "platform/terminal/terminal_presenter.h"

namespace {

// The longest wait for the terminal to take the enter or leave sequence.
constexpr int CONTROL_WRITE_TIMEOUT_MS = 1000;

// What the signal handlers may look at.
volatile sig_atomic_t terminal_switched = 0;
int resize_pipe[2] = {-1, -1};

void on_resize(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] ssize_t ignored = write(resize_pipe[1], &byte, 1);
    errno = saved;
}

// Writes all of text to standard output, waiting for the terminal when it
// is full, for a bounded time.
void write_control(const char* text, size_t length) {
    while (length > 0) {
        const ssize_t written = write(STDOUT_FILENO, text, length);
        if (written > 0) {
            text += written;
            length -= static_cast<size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && errno == EAGAIN) {
            pollfd fd = {STDOUT_FILENO, POLLOUT, 0};
            if (poll(&fd, 1, CONTROL_WRITE_TIMEOUT_MS) <= 0) {
                return;
            }
        } else {
            return;
        }
    }
}

// A descriptor of standard output's terminal with an open file description
// of its own, so that making it non-blocking changes nothing for standard
// output or the shell; -1 when there is none.
int open_own_terminal() {
    const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
    int fd = open("/proc/self/fd/1", flags);
    if (fd < 0) {
        if (const char* name = ttyname(STDOUT_FILENO)) {
            fd = open(name, flags);
        }
    }
    if (fd >= 0 && !isatty(fd)) {
        close(fd);
        fd = -1;
    }
    return fd;
}

class TerminalPresenter : public Presenter {
public:
    ~TerminalPresenter() override { end(); }

    bool available() override { return isatty(STDOUT_FILENO) && isatty(STDIN_FILENO); }

    bool begin(const IndexedScreen&) override {
        end();
        // Text printed before the showing stays on the main screen.
        std::fflush(stdout);
        out_fd_ = open_own_terminal();
        if (pipe2(resize_pipe, O_CLOEXEC | O_NONBLOCK) == 0) {
            struct sigaction action = {};
            action.sa_handler = on_resize;
            action.sa_flags = SA_RESTART;
            sigemptyset(&action.sa_mask);
            sigaction(SIGWINCH, &action, &saved_resize_action_);
        } else {
            resize_pipe[0] = resize_pipe[1] = -1;
        }
        read_size();
        frame_.set_colours(choose_terminal_colours(this_terminal_colour_facts()));
        frame_.forget();
        pending_.clear();
        pending_at_ = 0;
        waiting_.clear();
        dropped_ = false;
        terminal_switched = 1;
        write_control(TERMINAL_ENTER, sizeof TERMINAL_ENTER - 1);
        return true;
    }

    void present(const IndexedScreen& screen) override {
        if (!flush()) {
            if (resized_) {
                // Drawn whole once the frame in flight is out.
                dropped_ = true;
                return;
            }
            // Behind the frame in flight one frame waits; a newer screen is
            // folded into it: drawn again from where the frame in flight
            // leaves the terminal to this screen.
            if (!waiting_.empty()) {
                frame_.retract();
                waiting_.clear();
            }
            frame_.draw(screen, *renderer_, cols_, rows_, waiting_);
            return;
        }
        dropped_ = false;
        if (resized_) {
            resized_ = false;
            read_size();
            frame_.forget();
        }
        pending_.clear();
        pending_at_ = 0;
        frame_.draw(screen, *renderer_, cols_, rows_, pending_);
        flush();
    }

    void poll_events() override {
        if (resize_pipe[0] >= 0) {
            char bytes[16];
            bool resized = false;
            while (read(resize_pipe[0], bytes, sizeof bytes) > 0) {
                resized = true;
            }
            if (resized) {
                resized_ = true;
                presenter_damaged();
            }
        }
        if (flush() && dropped_) {
            dropped_ = false;
            presenter_damaged();
        }
    }

    // The waits wake for a resize, and while a frame is in flight as soon
    // as the terminal can take more of it.
    int event_fd() override { return resize_pipe[0]; }
    int write_fd() override { return in_flight() ? (out_fd_ >= 0 ? out_fd_ : STDOUT_FILENO) : -1; }

    int64_t refresh_ns() override { return TERMINAL_FRAME_NS; }

    // On the last row, over the picture (terminal_frame.cpp).
    bool shows_line() const override { return true; }

    bool keys_from_stdin() override { return true; }

    void end() override {
        if (!terminal_switched) {
            return;
        }
        // A frame still in flight is dropped; the cancel in TERMINAL_LEAVE
        // ends any sequence of it the terminal got only in part.
        pending_.clear();
        pending_at_ = 0;
        waiting_.clear();
        write_control(TERMINAL_LEAVE, sizeof TERMINAL_LEAVE - 1);
        terminal_switched = 0;
        if (resize_pipe[0] >= 0) {
            sigaction(SIGWINCH, &saved_resize_action_, nullptr);
            close(resize_pipe[0]);
            close(resize_pipe[1]);
            resize_pipe[0] = resize_pipe[1] = -1;
        }
        if (out_fd_ >= 0) {
            close(out_fd_);
            out_fd_ = -1;
        }
    }

    void emergency_end() override {
        if (terminal_switched) {
            [[maybe_unused]] ssize_t ignored = write(STDOUT_FILENO, TERMINAL_LEAVE, sizeof TERMINAL_LEAVE - 1);
            terminal_switched = 0;
        }
    }

private:
    bool in_flight() const { return pending_at_ < pending_.size(); }

    // Sends what the terminal takes of the frame in flight, and then of the
    // one waiting behind it, without waiting; true once all of it is out.
    bool flush() {
        while (in_flight() || !waiting_.empty()) {
            if (!in_flight()) {
                pending_.swap(waiting_);
                waiting_.clear();
                pending_at_ = 0;
            }
            // Without a descriptor of its own (no /proc, no terminal name)
            // the frame goes to standard output as it is, blocking or not.
            const int fd = out_fd_ >= 0 ? out_fd_ : STDOUT_FILENO;
            const ssize_t written = write(fd, pending_.data() + pending_at_, pending_.size() - pending_at_);
            if (written > 0) {
                pending_at_ += static_cast<size_t>(written);
            } else if (written < 0 && errno == EINTR) {
                continue;
            } else if (written < 0 && errno == EAGAIN) {
                return false;
            } else {
                // The terminal is gone: nothing more can be shown.
                pending_at_ = pending_.size();
            }
        }
        return true;
    }

    void read_size() {
        winsize size = {};
        const bool known = ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0;
        cols_ = known ? size.ws_col : TERMINAL_FALLBACK_COLS;
        rows_ = known ? size.ws_row : TERMINAL_FALLBACK_ROWS;
    }

    std::unique_ptr<TerminalRenderer> renderer_ = make_half_block_renderer();
    TerminalFrame frame_;
    int out_fd_ = -1;
    std::string pending_;
    size_t pending_at_ = 0;
    // The whole frame that goes out after pending_, or empty.
    std::string waiting_;
    bool dropped_ = false;
    bool resized_ = false;
    int cols_ = TERMINAL_FALLBACK_COLS;
    int rows_ = TERMINAL_FALLBACK_ROWS;
    struct sigaction saved_resize_action_ = {};
};

}  // namespace

std::unique_ptr<Presenter> make_terminal_presenter() { return std::make_unique<TerminalPresenter>(); }
