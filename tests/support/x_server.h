// SPDX-License-Identifier: MIT
// A private X server (Xvfb) for one test, and what the tests need of it:
// finding the program's window, reading the screen's pixels, closing and
// resizing windows as a window manager would, and typing keys.
#ifndef TINTWAVE_TESTS_X_SERVER_H
#define TINTWAVE_TESTS_X_SERVER_H

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace xtest {

struct Rect {
    int x, y, width, height;
};

// Pixels as 0xRRGGBB, row by row.
struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;
    uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

class XServer {
public:
    // Starts Xvfb on a free display with one screen of width x height at
    // 24 bits; check ok() before use.
    XServer(int width, int height);
    // Attaches to a running server (":N") that someone else started and ends.
    explicit XServer(const std::string& display_name);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool ok() const { return display_ != nullptr; }
    // ":N"
    const std::string& name() const { return name_; }

    // The top-level window with this title, waiting up to timeout_s for it
    // to be shown; it gets the keyboard, as a window manager would give it.
    std::optional<unsigned long> wait_for_window(const std::string& title, double timeout_s);
    bool window_exists(const std::string& title);
    // Whether it exists and is on the screen (mapped).
    bool window_viewable(const std::string& title);
    // The window's inside, in screen coordinates.
    Rect window_rect(unsigned long window);
    // What is on the screen in rect.
    Image screenshot(const Rect& rect);
    Image screenshot();
    // Asks the window to close, as a window manager's close button does.
    void close_window(unsigned long window);
    void resize_window(unsigned long window, int width, int height);
    // Types keys with xdotool (names as xdotool takes them).
    bool type_keys(const std::vector<std::string>& keys);

    int width() const { return width_; }
    // The server's process.
    pid_t pid() const { return pid_; }
    int height() const { return height_; }

private:
    int width_, height_;
    pid_t pid_ = -1;
    std::string name_;
    Display* display_ = nullptr;
};

// Whether the X server program is installed.
bool xvfb_installed();

}  // namespace xtest

#endif
