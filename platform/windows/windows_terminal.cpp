// SPDX-License-Identifier: MIT
// The terminal display on Windows (TINTWAVE_DISPLAY=terminal): the Linux
// terminal's cells and escape sequences (platform/terminal/terminal_frame.h)
// written to the console, which takes them once virtual terminal processing
// is on (the console of Windows 10 and later, Windows Terminal). The
// console's size is looked at every frame, and a change draws every cell
// anew. The keys come from the console's input, as for the viewer's text
// mode. A console that cannot take the sequences has no terminal display.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/terminal/terminal_frame.h"
#include "platform/windows/windows_host.h"
#include "platform/windows/windows_presenters.h"

namespace {

HANDLE console_output() {
    return windows_std_is_console(STD_OUTPUT_HANDLE) ? GetStdHandle(STD_OUTPUT_HANDLE) : nullptr;
}

class WindowsTerminalPresenter : public Presenter {
public:
    ~WindowsTerminalPresenter() override { end(); }

    // A console on both sides that takes escape sequences.
    bool available() override {
        const HANDLE output = console_output();
        if (!output || !windows_std_is_console(STD_INPUT_HANDLE)) {
            return false;
        }
        DWORD mode = 0;
        GetConsoleMode(output, &mode);
        if (!SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
            return false;
        }
        SetConsoleMode(output, mode);
        return true;
    }

    bool begin(const IndexedScreen&) override {
        end();
        output_ = console_output();
        // With the sequences on and no automatic return, the console waits
        // to wrap after a line's last cell as a terminal does.
        if (!output_ || !GetConsoleMode(output_, &saved_mode_) ||
            !SetConsoleMode(output_, saved_mode_ | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                                         DISABLE_NEWLINE_AUTO_RETURN)) {
            output_ = nullptr;
            return false;
        }
        // Text printed before the showing stays on the main screen.
        std::fflush(stdout);
        read_size(&cols_, &rows_);
        const TerminalColourFacts facts = {std::getenv("TINTWAVE_COLORS"), std::getenv("COLORTERM"), -1, false};
        frame_.set_colours(choose_terminal_colours(facts));
        frame_.forget();
        write(TERMINAL_ENTER, sizeof TERMINAL_ENTER - 1);
        return true;
    }

    void present(const IndexedScreen& screen) override {
        if (!output_) {
            return;
        }
        int cols = 0, rows = 0;
        read_size(&cols, &rows);
        if (cols != cols_ || rows != rows_) {
            cols_ = cols;
            rows_ = rows;
            frame_.forget();
        }
        text_.clear();
        frame_.draw(screen, *renderer_, cols_, rows_, text_);
        write(text_.data(), text_.size());
    }

    // A resize draws the screen again.
    void poll_events() override {
        if (!output_) {
            return;
        }
        int cols = 0, rows = 0;
        read_size(&cols, &rows);
        if (cols != cols_ || rows != rows_) {
            presenter_damaged();
        }
    }

    int64_t refresh_ns() override { return TERMINAL_FRAME_NS; }

    // On the last row, over the picture (terminal_frame.cpp).
    bool shows_line() const override { return true; }

    bool keys_from_stdin() override { return true; }

    void end() override {
        if (!output_) {
            return;
        }
        write(TERMINAL_LEAVE, sizeof TERMINAL_LEAVE - 1);
        SetConsoleMode(output_, saved_mode_);
        output_ = nullptr;
    }

    void emergency_end() override { end(); }

private:
    void write(const char* text, size_t length) {
        while (length > 0) {
            DWORD written = 0;
            if (!WriteFile(output_, text, static_cast<DWORD>(length), &written, nullptr) || written == 0) {
                return;  // the console is gone
            }
            text += written;
            length -= written;
        }
    }

    void read_size(int* cols, int* rows) const {
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (output_ && GetConsoleScreenBufferInfo(output_, &info) && info.srWindow.Right >= info.srWindow.Left &&
            info.srWindow.Bottom >= info.srWindow.Top) {
            *cols = info.srWindow.Right - info.srWindow.Left + 1;
            *rows = info.srWindow.Bottom - info.srWindow.Top + 1;
        } else {
            *cols = TERMINAL_FALLBACK_COLS;
            *rows = TERMINAL_FALLBACK_ROWS;
        }
    }

    std::unique_ptr<TerminalRenderer> renderer_ = make_half_block_renderer();
    TerminalFrame frame_;
    std::string text_;
    HANDLE output_ = nullptr;
    DWORD saved_mode_ = 0;
    int cols_ = TERMINAL_FALLBACK_COLS;
    int rows_ = TERMINAL_FALLBACK_ROWS;
};

}  // namespace

std::unique_ptr<Presenter> make_windows_terminal_presenter() { return std::make_unique<WindowsTerminalPresenter>(); }
