// SPDX-License-Identifier: MIT
#include "tests/support/x_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/support/process.h"

namespace xtest {

namespace {

// Tries the PATH folders from left to right and returns the first executable match, or an empty
// string when there is none.
std::string find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    // Put last, so folders from PATH win, yet a PATH without /usr/bin still finds programs
    // installed there.
    dirs += ":/usr/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string candidate = dir + "/" + name;
        // An empty entry, as in "/a::/b", is skipped; it would otherwise look for the program in
        // the root folder.
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return "";
}

// Looks at the direct children of the root window only and compares the whole title. With two
// equal titles the lower in the stacking order wins, since XQueryTree lists from bottom to top.
std::optional<unsigned long> find_top_level(Display* display, const std::string& title) {
    Window root_return, parent;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count)) {
        return std::nullopt;
    }
    std::optional<unsigned long> found;
    for (unsigned k = 0; k < count && !found; ++k) {
        char* name = nullptr;
        if (XFetchName(display, children[k], &name) && name) {
            if (title == name) found = children[k];
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

// The number of zero bits below the mask's lowest set bit: 0xFF00 gives 8. Testing the mask itself
// ends the loop for an empty mask, which gives 0.
int component_shift(unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// The program's windows come and go while the tests look at them; a request
// about a window that has just gone is no failure of the test.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

}  // namespace

bool xvfb_installed() { return !find_program("Xvfb").empty(); }

// Each early return leaves display_ null, which is how ok() reports a failed start.
XServer::XServer(int width, int height) : width_(width), height_(height) {
    const std::string xvfb = find_program("Xvfb");
    if (xvfb.empty()) return;
    int number_pipe[2];
    if (pipe(number_pipe) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        // The server goes with the test, however the test ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The write end stays open through execl, because Xvfb gets its number as the -displayfd
        // argument.
        close(number_pipe[0]);
        const std::string fd = std::to_string(number_pipe[1]);
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        const int quiet = ::open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            dup2(quiet, 1);
            dup2(quiet, 2);
        }
        execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
              screen.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers and stdio buffers copied
        // from the test, and ending closes the pipe, so the parent reads end of file.
        _exit(127);
    }
    // Without this the parent would itself hold the pipe open, and a server that died early would
    // show only after the full poll timeout.
    close(number_pipe[1]);
    // Xvfb writes its display number once it takes connections.
    std::string number;
    pollfd fd = {number_pipe[0], POLLIN, 0};
    // The 10 seconds apply to each byte, not to the whole number. "99" and a newline give the name
    // ":99".
    while (poll(&fd, 1, 10000) > 0) {
        char c;
        if (read(number_pipe[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(number_pipe[0]);
    if (number.empty()) return;
    name_ = ":" + number;
    display_ = XOpenDisplay(name_.c_str());
    // The handler holds for the whole process, not just this connection. Xlib's default one would
    // end the test on the first error.
    XSetErrorHandler(ignore_x_error);
}

// pid_ stays -1 here, so the destructor closes the connection but leaves the server running. The
// pauses add up to at most about 5 seconds.
XServer::XServer(const std::string& display_name) : width_(0), height_(0), name_(display_name) {
    // A busy server may turn a connection away for a moment.
    for (int k = 0; k < 50 && !display_; ++k) {
        display_ = XOpenDisplay(name_.c_str());
        if (!display_) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!display_) return;
    width_ = DisplayWidth(display_, DefaultScreen(display_));
    height_ = DisplayHeight(display_, DefaultScreen(display_));
    XSetErrorHandler(ignore_x_error);
}

XServer::~XServer() {
    // Closed before the server is stopped, since Xlib ends the process when it finds its
    // connection broken.
    if (display_) XCloseDisplay(display_);
    // The test also keeps a failed fork's -1 away from kill, where it would mean every process the
    // user may signal.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

// Looks every 20 ms, and checks the deadline only after a look, so even a timeout of 0 looks once.
std::optional<unsigned long> XServer::wait_for_window(const std::string& title, double timeout_s) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    for (;;) {
        if (auto window = find_top_level(display_, title)) {
            XWindowAttributes attributes;
            // A window can have its title before it is shown, and the server refuses the focus to
            // one that is not viewable.
            if (XGetWindowAttributes(display_, *window, &attributes) && attributes.map_state == IsViewable) {
                XSetInputFocus(display_, *window, RevertToParent, CurrentTime);
                // Waits until the server has handled the focus change, so keys that xdotool then
                // sends over its own connection find it done.
                XSync(display_, False);
                return window;
            }
        }
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool XServer::window_exists(const std::string& title) { return find_top_level(display_, title).has_value(); }

bool XServer::window_viewable(const std::string& title) {
    const auto window = find_top_level(display_, title);
    XWindowAttributes attributes;
    return window && XGetWindowAttributes(display_, *window, &attributes) && attributes.map_state == IsViewable;
}

Rect XServer::window_rect(unsigned long window) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, window, &attributes);
    int x = 0, y = 0;
    Window child;
    // The position in the attributes is relative to the parent, so the window's own corner (0, 0)
    // is translated to the root instead.
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

Image XServer::screenshot(const Rect& rect) {
    Image image;
    XImage* shot = XGetImage(display_, DefaultRootWindow(display_), rect.x, rect.y,
                             static_cast<unsigned>(rect.width), static_cast<unsigned>(rect.height),
                             AllPlanes, ZPixmap);
    if (!shot) return image;
    image.width = rect.width;
    image.height = rect.height;
    image.rgb.resize(static_cast<size_t>(rect.width) * rect.height);
    const int red = component_shift(shot->red_mask);
    const int green = component_shift(shot->green_mask);
    const int blue = component_shift(shot->blue_mask);
    for (int y = 0; y < rect.height; ++y) {
        for (int x = 0; x < rect.width; ++x) {
            const unsigned long p = XGetPixel(shot, x, y);
            // Moves each channel to its fixed place, whatever the server's order. With a red mask
            // of 0xFF and a blue mask of 0xFF0000, pixel 0x996633 becomes 0x336699.
            image.rgb[static_cast<size_t>(y) * rect.width + x] =
                static_cast<uint32_t>((((p & shot->red_mask) >> red) << 16) |
                                      (((p & shot->green_mask) >> green) << 8) |
                                      ((p & shot->blue_mask) >> blue));
        }
    }
    XDestroyImage(shot);
    return image;
}

Image XServer::screenshot() { return screenshot({0, 0, width_, height_}); }

// Only sends a message: the program decides what to do with it, and the window may still exist on
// return.
void XServer::close_window(unsigned long window) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window.
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
}

void XServer::resize_window(unsigned long window, int width, int height) {
    XResizeWindow(display_, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // Sends the request without waiting for it to take effect.
    XFlush(display_);
}

// The keys go to the window that has the focus, which wait_for_window sets. Running out of the 10
// seconds ends xdotool by a signal, so the status is -1 and the result false.
bool XServer::type_keys(const std::vector<std::string>& keys) {
    std::vector<std::string> argv = {find_program("xdotool"), "key", "--delay", "30"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    const auto result = process::run({.argv = argv, .env = {{"DISPLAY", name_}}, .timeout_s = 10});
    return result.status == 0;
}

}  // namespace xtest
