// The window presenter (SDL2): the adapter's screen in a window of its own,
// or on the whole desktop. Both screen modes are shown in the 4:3 shape a
// monitor gave them, so the 640 x 400 mode has pixels taller than wide;
// what the window has beyond that shape stays black.
#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11) && __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#define TINTWAVE_WINDOW_X11 1
#endif

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/host/presenter.h"
#include "platform/host/window_keys.h"

namespace {

constexpr int INITIAL_WIDTH = 960;
constexpr int INITIAL_HEIGHT = 720;
constexpr int64_t DEFAULT_REFRESH_NS = 16666667;

class WindowPresenter : public Presenter {
public:
    explicit WindowPresenter(bool fullscreen) : fullscreen_(fullscreen) {}
    ~WindowPresenter() override { take_down(); }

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
        // The picture goes straight to the window's own pixels: one small
        // scaled copy per frame, cheaper than driving a graphics library
        // (which without a graphics card draws in software anyway, on a
        // crowd of threads).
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

    bool begin(const HostScreen& screen) override {
        if (!available()) {
            return false;
        }
        if (!window_ && !open_window()) {
            take_down();
            return false;
        }
        if (!texture_ || texture_width_ != screen.width || texture_height_ != screen.height) {
            if (texture_) {
                SDL_DestroyTexture(texture_);
            }
            // The window's own pixel layout, so the scaled copy is a plain
            // one; any 32-bit layout will do for the lookup.
            Uint32 format = SDL_GetWindowPixelFormat(window_);
            if (SDL_BYTESPERPIXEL(format) != 4 || SDL_ISPIXELFORMAT_INDEXED(format)) {
                format = SDL_PIXELFORMAT_RGB888;
            }
            texture_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, screen.width,
                                         screen.height);
            if (texture_) {
                if (pixel_format_) {
                    SDL_FreeFormat(pixel_format_);
                }
                pixel_format_ = SDL_AllocFormat(format);
            }
            if (!texture_ || !pixel_format_) {
                take_down();
                return false;
            }
            SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
            texture_width_ = screen.width;
            texture_height_ = screen.height;
        }
        // A fresh mode starts from a black window.
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderPresent(renderer_);
        return true;
    }

    void present(const HostScreen& screen) override {
        if (!texture_ || screen.width != texture_width_ || screen.height != texture_height_) {
            return;
        }
        // The colour table as the texture's pixels, then one pass over the
        // screen's indices.
        uint32_t colours[256];
        for (int i = 0; i < 256; ++i) {
            const uint8_t* entry = screen.dac + 3 * i;
            colours[i] = SDL_MapRGB(pixel_format_, dac_to_8bit(entry[0]), dac_to_8bit(entry[1]),
                                    dac_to_8bit(entry[2]));
        }
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) == 0) {
            const uint8_t* source = screen.vram;
            for (int y = 0; y < screen.height; ++y) {
                uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) +
                                                            static_cast<ptrdiff_t>(y) * pitch);
                for (int x = 0; x < screen.width; ++x) {
                    row[x] = colours[source[x]];
                }
                source += screen.width;
            }
            SDL_UnlockTexture(texture_);
        }
        int output_width = 0;
        int output_height = 0;
        SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
        const SDL_Rect place = picture_place(output_width, output_height);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, &place);
        SDL_RenderPresent(renderer_);
        // Drawing may have read events off the display connection into the
        // library's own queue, where the event descriptor no longer shows
        // them; take them now so no wait sleeps past them.
        poll_events();
    }

    void poll_events() override {
        if (!window_) {
            return;
        }
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            switch (event.type) {
                case SDL_QUIT:
                    host_request_stop(0);
                    break;
                case SDL_WINDOWEVENT:
                    switch (event.window.event) {
                        case SDL_WINDOWEVENT_CLOSE:
                            host_request_stop(0);
                            break;
                        case SDL_WINDOWEVENT_EXPOSED:
                        case SDL_WINDOWEVENT_RESIZED:
                        case SDL_WINDOWEVENT_SIZE_CHANGED:
                        case SDL_WINDOWEVENT_SHOWN:
                        case SDL_WINDOWEVENT_RESTORED:
                            host_screen_damaged();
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
    }

    int event_fd() override { return event_fd_; }

    int64_t refresh_ns() override { return refresh_ns_; }

    void end() override { take_down(); }

private:
    bool open_window() {
        // Hidden until its renderer is made: making one may replace the
        // window with another of the kind it needs (SDL_RENDER_DRIVER can
        // ask for any).
        Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
        int width = INITIAL_WIDTH;
        int height = INITIAL_HEIGHT;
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
        window_ = SDL_CreateWindow("Tintwave", x, y, width, height, flags);
        if (!window_) {
            return false;
        }
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) {
            return false;
        }
        SDL_DisplayMode mode;
        const int display = SDL_GetWindowDisplayIndex(window_);
        if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 &&
            mode.refresh_rate > 0) {
            refresh_ns_ = 1000000000LL / mode.refresh_rate;
        } else {
            refresh_ns_ = DEFAULT_REFRESH_NS;
        }
        event_fd_ = connection_fd();
        if (fullscreen_) {
            // A full-screen showing has no pointer on it.
            SDL_ShowCursor(SDL_DISABLE);
        }
        SDL_ShowWindow(window_);
        SDL_RaiseWindow(window_);
        SDL_StartTextInput();
        return true;
    }

    int connection_fd() {
#ifdef TINTWAVE_WINDOW_X11
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11 &&
            info.info.x11.display) {
            return ConnectionNumber(info.info.x11.display);
        }
#endif
        return -1;
    }

    // Where the 4:3 picture goes in an output of width x height: as large
    // as fits, centred.
    static SDL_Rect picture_place(int width, int height) {
        SDL_Rect place;
        if (static_cast<int64_t>(width) * 3 > static_cast<int64_t>(height) * 4) {
            place.h = height;
            place.w = static_cast<int>((static_cast<int64_t>(height) * 4 + 1) / 3);
        } else {
            place.w = width;
            place.h = static_cast<int>((static_cast<int64_t>(width) * 3 + 2) / 4);
        }
        place.x = (width - place.w) / 2;
        place.y = (height - place.h) / 2;
        return place;
    }

    void take_down() {
        if (texture_) {
            SDL_DestroyTexture(texture_);
            texture_ = nullptr;
        }
        if (pixel_format_) {
            SDL_FreeFormat(pixel_format_);
            pixel_format_ = nullptr;
        }
        if (renderer_) {
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
        }
        if (window_) {
            SDL_StopTextInput();
            SDL_DestroyWindow(window_);
            window_ = nullptr;
        }
        texture_width_ = 0;
        texture_height_ = 0;
        event_fd_ = -1;
        if (video_up_) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            SDL_Quit();
            video_up_ = false;
        }
    }

    bool fullscreen_;
    bool video_up_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    SDL_PixelFormat* pixel_format_ = nullptr;
    int texture_width_ = 0;
    int texture_height_ = 0;
    int event_fd_ = -1;
    int64_t refresh_ns_ = DEFAULT_REFRESH_NS;
};

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// The D-Bus library SDL talks to the desktop through keeps some memory until
// the process ends; that is no leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

std::unique_ptr<Presenter> make_window_presenter(bool fullscreen) {
    return std::make_unique<WindowPresenter>(fullscreen);
}
