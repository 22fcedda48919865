// SPDX-License-Identifier: MIT
// The SDL2 presenter, Linux's window presenter: the screen in a window of
// its own, or on the whole desktop, or in a window another program owns (a
// screen saver's), in the shape the screen asks for (the adapter's two
// modes in the 4:3 shape a monitor gave them, so the 640 x 400 mode has
// pixels taller than wide); what the window has beyond that shape stays
// black. How the pixels get there is the renderer's business
// (sdl_render.h); TINTWAVE_RENDER chooses one, by default the graphics
// processor where there is a real one and the incremental way otherwise.
#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11) && __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#define TINTWAVE_SDL_X11 1
#endif
// Drawing in another program's window needs Xlib itself (linked where the
// build found it).
#ifndef TINTWAVE_SDL_X11
#undef TINTWAVE_SDL_FOREIGN
#endif

#include <dirent.h>
#include <poll.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_presenter.h"
#include "platform/sdl/sdl_render.h"

namespace {

constexpr int INITIAL_WIDTH = 960;
constexpr int INITIAL_HEIGHT = 720;
constexpr int64_t DEFAULT_REFRESH_NS = 16666667;
// Time between two layouts for new pixels, in multiples of what one costs.
constexpr int64_t LAYOUT_SPACING = 12;

// Whether the machine has a graphics device a GL could drive (a kernel DRM
// node, or NVIDIA's own). Without one any GL draws in software, and asking
// one would only start its drawing threads for nothing: they stay for as
// long as the display connection does.
bool has_graphics_device() {
    if (access("/dev/nvidiactl", F_OK) == 0) {
        return true;
    }
    DIR* dri = opendir("/dev/dri");
    if (!dri) {
        return false;
    }
    bool found = false;
    while (const dirent* entry = readdir(dri)) {
        if (std::strncmp(entry->d_name, "card", 4) == 0 || std::strncmp(entry->d_name, "renderD", 7) == 0) {
            found = true;
            break;
        }
    }
    closedir(dri);
    return found;
}

// The way TINTWAVE_RENDER asks for: "software" (incremental), "gpu" or
// "full" (the earlier whole-window present, kept for comparison); anything
// else leaves the choice to the presenter. Sets forced for an explicit one.
RenderPath wanted_render_path(bool& forced) {
    const char* wanted = std::getenv("TINTWAVE_RENDER");
    forced = true;
    if (wanted && std::strcmp(wanted, "software") == 0) return RenderPath::incremental;
    if (wanted && std::strcmp(wanted, "gpu") == 0) return RenderPath::gpu;
    if (wanted && std::strcmp(wanted, "full") == 0) return RenderPath::full;
    forced = false;
    return has_graphics_device() ? RenderPath::gpu : RenderPath::incremental;
}

#ifdef TINTWAVE_SDL_FOREIGN
// The window another program owns, as "0x..." for messages.
std::string window_name(unsigned long window) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", window);
    return text;
}

// Whether the window exists on the display of DISPLAY, asked on a
// connection of its own, so that a wrong number gets a clear line instead
// of the library's ending of the process; window 0 becomes the root window.
bool foreign_window_exists(unsigned long* window, std::string* failure) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        *failure = "cannot open the X display";
        return false;
    }
    if (*window == 0) {
        *window = DefaultRootWindow(display);
    }
    static bool refused;
    refused = false;
    XErrorHandler before = XSetErrorHandler([](Display*, XErrorEvent*) {
        refused = true;
        return 0;
    });
    XWindowAttributes attributes;
    const bool got = XGetWindowAttributes(display, *window, &attributes) != 0;
    XSync(display, False);
    XSetErrorHandler(before);
    XCloseDisplay(display);
    if (!got || refused) {
        *failure = "there is no window " + window_name(*window) + " on the display";
        return false;
    }
    return true;
}

// The foreign window a showing draws in, for the X error handler: errors
// about it mean it went away; others go to the handler that was there.
unsigned long watched_window = 0;
bool watched_window_lost = false;
XErrorHandler handler_before = nullptr;

int on_x_error(Display* display, XErrorEvent* error) {
    if (watched_window != 0 && error->resourceid == watched_window &&
        (error->error_code == BadWindow || error->error_code == BadDrawable || error->error_code == BadMatch)) {
        watched_window_lost = true;
        return 0;
    }
    return handler_before ? handler_before(display, error) : 0;
}
#endif

class SdlPresenter : public Presenter {
public:
    explicit SdlPresenter(bool fullscreen) : fullscreen_(fullscreen) {}
    // In a window another program made (0: the root window).
    explicit SdlPresenter(unsigned long foreign) : fullscreen_(false), foreign_(true), foreign_window_(foreign) {}
    ~SdlPresenter() override { take_down(); }

    std::string failure() const override { return failure_; }

    bool available() override {
        if (video_up_) {
            return true;
        }
        // Without a display to connect to there is nothing to ask SDL, whose
        // probes would print their complaints on the way.
        const char* x_display = std::getenv("DISPLAY");
        const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
        const bool has_x = x_display && *x_display;
        const bool has_wayland = wayland_display && *wayland_display;
        if (!has_x && !has_wayland) {
            return false;
        }
        if (!has_wayland && !std::getenv("SDL_VIDEODRIVER")) {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        }
        // The showing's own handlers deal with Ctrl-C and friends.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // Presenting must never wait for the display.
        SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        // A window's own pixels are the display server's (shared memory on
        // X11), not a texture of a graphics library behind SDL's back: the
        // incremental way sends only what changed of them.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            SDL_Quit();
            return false;
        }
        // Only a display someone looks at counts; SDL's stand-ins that draw
        // into memory do not.
        const char* driver = SDL_GetCurrentVideoDriver();
        const bool real_display =
            driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
        if (!real_display || SDL_GetNumVideoDisplays() < 1) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            SDL_Quit();
            return false;
        }
        video_up_ = true;
        return true;
    }

    bool begin(const IndexedScreen& screen) override {
        if (!available()) {
            return false;
        }
        if (!window_ && !open_window(screen.aspect)) {
            take_down();
            return false;
        }
        connection_used_ = true;
        if (!renderer_->begin(screen)) {
            take_down();
            return false;
        }
        whole_needed_ = true;
        return true;
    }

    void present(const IndexedScreen& screen) override {
        if (!renderer_) {
            return;
        }
        // New pixels on the screen (the picture being drawn) may mean
        // laying the window out anew (the incremental drawing puts a few in
        // place), which on a large display costs more than a refresh; while
        // they keep coming, presenting them takes at most a thirteenth of
        // the time, and the adapter is asked back for the rest.
        const bool new_pixels = screen.pixels_serial != laid_out_pixels_;
        const int64_t start = presenter_now_ns();
        if (new_pixels && !whole_needed_ && start - laid_out_ns_ < LAYOUT_SPACING * layout_cost_ns_) {
            presenter_damaged();
            return;
        }
        const bool whole = whole_needed_;
        whole_needed_ = false;
        connection_used_ = true;
        renderer_->present(screen, whole);
        if (new_pixels || whole) {
            laid_out_pixels_ = screen.pixels_serial;
            laid_out_ns_ = presenter_now_ns();
            layout_cost_ns_ = laid_out_ns_ - start;
        }
        // Drawing may have read events off the display connection into the
        // library's own queue, where the event descriptor no longer shows
        // them; take them now so no wait sleeps past them.
        poll_events();
    }

    void poll_events() override {
        if (!window_) {
            return;
        }
        // Asking the library for events reads and flushes the display
        // connection several times over; where nothing arrived on it and
        // nothing of ours read from it since the last time, there is
        // nothing to ask for.
        if (!connection_used_ && event_fd_ >= 0) {
            pollfd connection = {event_fd_, POLLIN, 0};
            if (poll(&connection, 1, 0) <= 0) {
                return;
            }
        }
        connection_used_ = false;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (foreign_ && (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP || event.type == SDL_TEXTINPUT ||
                             event.type == SDL_QUIT)) {
                // The owner of the window takes the keys.
                continue;
            }
            switch (event.type) {
#ifdef TINTWAVE_SDL_FOREIGN
                case SDL_SYSWMEVENT:
                    if (event.syswm.msg->subsystem == SDL_SYSWM_X11 &&
                        event.syswm.msg->msg.x11.event.type == DestroyNotify &&
                        event.syswm.msg->msg.x11.event.xdestroywindow.window == foreign_window_) {
                        watched_window_lost = true;
                    }
                    break;
#endif
                case SDL_QUIT:
                    presenter_closed();
                    break;
                case SDL_WINDOWEVENT:
                    switch (event.window.event) {
                        case SDL_WINDOWEVENT_CLOSE:
                            presenter_closed();
                            break;
                        case SDL_WINDOWEVENT_EXPOSED:
                        case SDL_WINDOWEVENT_RESIZED:
                        case SDL_WINDOWEVENT_SIZE_CHANGED:
                        case SDL_WINDOWEVENT_SHOWN:
                        case SDL_WINDOWEVENT_RESTORED:
                            whole_needed_ = true;
                            presenter_damaged();
                            break;
                        default:
                            break;
                    }
                    break;
                case SDL_KEYDOWN:
                    window_key_down(event.key.keysym);
                    break;
                case SDL_KEYUP:
                    window_key_up();
                    break;
                case SDL_TEXTINPUT:
                    window_text_input(event.text.text);
                    break;
                default:
                    break;
            }
        }
#ifdef TINTWAVE_SDL_FOREIGN
        if (foreign_ && watched_window_lost && failure_.empty()) {
            failure_ = "the window " + window_name(foreign_window_) + " went away";
            presenter_closed();
        }
#endif
    }

    int event_fd() override { return event_fd_; }

    int64_t refresh_ns() override { return refresh_ns_; }

    // Over the bottom of the picture, where a font is found (sdl_line.h).
    bool shows_line() const override { return true; }

    void end() override { take_down(); }

    // Ctrl-Z: a stopped program can draw nothing nor answer its window, so
    // the window goes (for a full-screen one, the desktop's own mode comes
    // back with it) until the program goes on and takes the screen again.
    void suspend() override {
        if (window_ && !foreign_) {
            // SDL waits until the server has taken the window down.
            connection_used_ = true;
            SDL_HideWindow(window_);
        }
    }

    void resume() override {
        if (!window_ || foreign_) {
            return;
        }
        connection_used_ = true;
        SDL_ShowWindow(window_);
        SDL_RaiseWindow(window_);
        whole_needed_ = true;
        presenter_damaged();
    }

    void set_title(const std::string& title) override {
        title_ = title;
        // A window of another program keeps the name its owner gave it.
        if (window_ && !foreign_) {
            connection_used_ = true;
            SDL_SetWindowTitle(window_, title_.c_str());
        }
    }

    // Between the whole desktop and a window of the initial size, centred.
    bool set_fullscreen(bool fullscreen) override {
        if (foreign_) {
            return false;
        }
        if (!window_ || fullscreen == fullscreen_) {
            return window_ != nullptr;
        }
        connection_used_ = true;
        if (fullscreen) {
            // The whole display the window is on, also where no window
            // manager takes the request for full screen.
            SDL_Rect bounds;
            const int display = SDL_GetWindowDisplayIndex(window_);
            if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) == 0) {
                SDL_SetWindowBordered(window_, SDL_FALSE);
                SDL_SetWindowPosition(window_, bounds.x, bounds.y);
                SDL_SetWindowSize(window_, bounds.w, bounds.h);
            }
            if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
                return false;
            }
            SDL_ShowCursor(SDL_DISABLE);
        } else {
            if (SDL_SetWindowFullscreen(window_, 0) != 0) {
                return false;
            }
            SDL_SetWindowBordered(window_, SDL_TRUE);
            SDL_SetWindowResizable(window_, SDL_TRUE);
            SDL_SetWindowSize(window_, window_width_, window_height_);
            SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
            SDL_ShowCursor(SDL_ENABLE);
        }
        fullscreen_ = fullscreen;
        whole_needed_ = true;
        presenter_damaged();
        return true;
    }

    bool fullscreen() const override { return fullscreen_; }

private:
    bool open_window(ScreenAspect aspect) {
        if (foreign_) {
            return open_foreign_window();
        }
        // A window as large as the picture's shape allows in the initial
        // size (all of it for the 4:3 of the adapter's screens).
        const ScreenPlace initial = fit_picture(INITIAL_WIDTH, INITIAL_HEIGHT, aspect);
        window_width_ = initial.width;
        window_height_ = initial.height;
        bool forced = false;
        const RenderPath path = wanted_render_path(forced);
        if (path == RenderPath::gpu && make_window(path)) {
            renderer_ = make_gpu_renderer(window_, forced);
            if (!renderer_) {
                // No GL, or one that draws in software: the incremental way
                // does less work then, in a window of its own kind.
                SDL_DestroyWindow(window_);
                window_ = nullptr;
            }
        }
        if (!renderer_ && path != RenderPath::full && make_window(RenderPath::incremental)) {
            renderer_ = make_incremental_renderer(window_);
        }
        if (!renderer_ && (window_ || make_window(RenderPath::full))) {
            renderer_ = make_full_renderer(window_);
        }
        if (!renderer_) {
            return false;
        }
        set_refresh_and_events();
        if (fullscreen_) {
            // A full-screen showing has no pointer on it.
            SDL_ShowCursor(SDL_DISABLE);
        }
        SDL_ShowWindow(window_);
        SDL_RaiseWindow(window_);
        SDL_StartTextInput();
        return true;
    }

    void set_refresh_and_events() {
        SDL_DisplayMode mode;
        const int display = SDL_GetWindowDisplayIndex(window_);
        if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0) {
            refresh_ns_ = 1000000000LL / mode.refresh_rate;
        } else {
            refresh_ns_ = DEFAULT_REFRESH_NS;
        }
        event_fd_ = connection_fd();
    }

    // The other program's window, taken as it is: nothing of it is changed
    // (no title, no mapping, no pointer), only its pixels are drawn. Its
    // changes of size and its going away are listened for.
    bool open_foreign_window() {
#ifdef TINTWAVE_SDL_FOREIGN
        if (!foreign_window_exists(&foreign_window_, &failure_)) {
            return false;
        }
        void* const window = reinterpret_cast<void*>(static_cast<uintptr_t>(foreign_window_));
        bool forced = false;
        const RenderPath path = wanted_render_path(forced);
        if (path == RenderPath::gpu) {
            SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
            window_ = SDL_CreateWindowFrom(window);
            SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "0");
            renderer_ = window_ ? make_gpu_renderer(window_, forced) : nullptr;
            if (!renderer_ && window_) {
                SDL_DestroyWindow(window_);  // only SDL's record of it
                window_ = nullptr;
            }
        }
        if (!renderer_) {
            window_ = SDL_CreateWindowFrom(window);
            if (window_) {
                renderer_ = path == RenderPath::full ? make_full_renderer(window_) : make_incremental_renderer(window_);
            }
        }
        if (!renderer_) {
            failure_ = "cannot draw in the window " + window_name(foreign_window_);
            return false;
        }
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display) {
            Display* display = info.info.x11.display;
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, foreign_window_, &attributes)) {
                XSelectInput(display, foreign_window_,
                             (attributes.your_event_mask | StructureNotifyMask | ExposureMask) &
                                 ~(KeyPressMask | KeyReleaseMask));
            }
            watched_window = foreign_window_;
            watched_window_lost = false;
            handler_before = XSetErrorHandler(on_x_error);
            XSync(display, False);
        }
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        set_refresh_and_events();
        return true;
#else
        failure_ = "this build cannot draw in another program's window";
        return false;
#endif
    }

    // A window of the kind the path needs, hidden until its renderer is
    // made: making one may replace the window with another of the kind it
    // needs (SDL_RENDER_DRIVER can ask for any).
    bool make_window(RenderPath path) {
        if (window_) {
            return true;
        }
        if (path == RenderPath::gpu) {
            SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
            SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        }
        Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN | render_window_flags(path);
        int width = window_width_;
        int height = window_height_;
        int x = SDL_WINDOWPOS_CENTERED;
        int y = SDL_WINDOWPOS_CENTERED;
        SDL_Rect bounds;
        if (fullscreen_) {
            // The whole desktop of the first display, at its own resolution.
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
            if (SDL_GetDisplayBounds(0, &bounds) == 0) {
                x = bounds.x;
                y = bounds.y;
                width = bounds.w;
                height = bounds.h;
            }
        } else {
            flags |= SDL_WINDOW_RESIZABLE;
        }
        window_ = SDL_CreateWindow(title_.c_str(), x, y, width, height, flags);
        return window_ != nullptr;
    }

    int connection_fd() {
#ifdef TINTWAVE_SDL_X11
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11 &&
            info.info.x11.display) {
            return ConnectionNumber(info.info.x11.display);
        }
#endif
        return -1;
    }

    void take_down() {
        renderer_.reset();
        if (window_) {
            if (!foreign_) {
                SDL_StopTextInput();
            }
#ifdef TINTWAVE_SDL_FOREIGN
            if (foreign_ && watched_window != 0) {
                // Errors about the window are no longer ours to take once
                // its record is gone; the handler stays for the rest.
                watched_window = 0;
            }
#endif
            // For a foreign window, only SDL's record of it goes.
            SDL_DestroyWindow(window_);
            window_ = nullptr;
        }
        event_fd_ = -1;
        if (video_up_) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            SDL_Quit();
            video_up_ = false;
        }
    }

    bool fullscreen_;
    // Drawing in another program's window (0 until begin: the root window).
    bool foreign_ = false;
    unsigned long foreign_window_ = 0;
    std::string failure_;
    std::string title_ = "Tintwave";
    // The size of the window when not full screen.
    int window_width_ = INITIAL_WIDTH;
    int window_height_ = INITIAL_HEIGHT;
    bool video_up_ = false;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<WindowRenderer> renderer_;
    // The next present draws everything: the window was exposed, resized,
    // shown again, or has a new mode.
    bool whole_needed_ = true;
    // The screen's pixels last laid out, when that ended and what it cost.
    uint64_t laid_out_pixels_ = 0;
    int64_t laid_out_ns_ = 0;
    int64_t layout_cost_ns_ = 0;
    int event_fd_ = -1;
    // Whether a call of ours may have read events off the display
    // connection into the library's queues since the last look at them.
    bool connection_used_ = true;
    int64_t refresh_ns_ = DEFAULT_REFRESH_NS;
};

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// The D-Bus library SDL talks to the desktop through keeps some memory until
// the process ends; that is no leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

std::unique_ptr<Presenter> make_sdl_presenter(bool fullscreen) {
    return std::make_unique<SdlPresenter>(fullscreen);
}

std::unique_ptr<Presenter> make_sdl_foreign_presenter(unsigned long window) {
    return std::make_unique<SdlPresenter>(window);
}
