// SPDX-License-Identifier: MIT
// The SDL2 window display's cost, the full way (every present converts, scales
// and sends the whole window) next to the incremental way (only the pixels
// of changed colours, only their rows sent), each on a private X server:
// a 960 x 720 window, and full screen at 1920 x 1080 and 3840 x 2160.
//   - processor time of one palette step, of this process and of the X
//     server, for pictures with 1 %, 10 %, 50 % and 100 % of their pixels in
//     the cycled colours, against a memcpy of the window's bytes;
//   - a whole 10-second showing of the lake sample at the default pace and
//     at -f, after 2 s of start-up: the processor share of the program and
//     of the X server (their own accounting in /proc), and the program's
//     whole share with its start-up (its resource usage).
// Run: build/bench_sdl [--steps-only]   (about 3 minutes)
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/sdl_presenter.h"
#include "platform/sdl/sdl_render.h"
#include "tests/support/process.h"
#include "tests/support/x_server.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Output {
    const char* name;
    int width, height;
    bool fullscreen;
    int window_width, window_height;
};

const Output OUTPUTS[] = {{"960 x 720 window", 1024, 768, false, 960, 720},
                            {"1920 x 1080 full screen", 1920, 1080, true, 1920, 1080},
                            {"3840 x 2160 full screen", 3840, 2160, true, 3840, 2160}};

struct Path {
    const char* name;
    const char* render;  // TINTWAVE_RENDER; null: the incremental drawing, whole window sent
};
const Path PATHS[] = {{"full", "full"}, {"incremental", "software"}};
const Path STEP_PATHS[] = {{"full", "full"}, {"incremental, whole window sent", nullptr},
                           {"incremental", "software"}};

// The incremental drawing, but every step sends the whole window as the
// full way does: what sending only the changed rows saves.
class WholeSending {
public:
    explicit WholeSending(bool fullscreen) {
        // As the presenter has it: the window's own pixels, no GL behind them.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        SDL_Rect bounds = {0, 0, 960, 720};
        if (fullscreen) SDL_GetDisplayBounds(0, &bounds);
        window_ = SDL_CreateWindow("Tintwave", bounds.x, bounds.y, bounds.w, bounds.h,
                                   fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS : 0);
    }
    ~WholeSending() {
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
    }
    bool begin(const IndexedScreen& screen) {
        SDL_Surface* surface = window_ ? SDL_GetWindowSurface(window_) : nullptr;
        if (!surface) return false;
        drawing_.draw_all(screen, surface);
        return SDL_UpdateWindowSurface(window_) == 0;
    }
    void present(const IndexedScreen& screen) {
        if (!drawing_.draw_changes(screen, SDL_GetWindowSurface(window_)).empty()) {
            SDL_UpdateWindowSurface(window_);
        }
    }

private:
    SDL_Window* window_ = nullptr;
    SurfaceDrawing drawing_;
};

constexpr int CYCLE_START = 200;

double own_cpu_s() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A 640 x 400 screen of doubled picture pixels whose given share is in the
// cycled entries, in short horizontal glints scattered over the picture.
std::vector<uint8_t> make_vram(double cycled_share) {
    std::vector<uint8_t> vram(640 * 400);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; x += 16) {
            const bool cycled = cycled_share >= 1 || unit(random) < cycled_share;
            for (int k = 0; k < 16; k += 2) {
                const uint8_t index = static_cast<uint8_t>(
                    cycled ? CYCLE_START + random() % (256 - CYCLE_START) : random() % CYCLE_START);
                vram[y * 640 + x + k] = vram[y * 640 + x + k + 1] = index;
            }
        }
    }
    return vram;
}

struct StepCost {
    double own_us, server_us;
};

// Presents palette steps on the given path and returns the mean processor
// time of one, of this process and of the server.
StepCost step_cost(const Output& display, const Path& path, double share, pid_t server) {
    std::unique_ptr<Presenter> presenter;
    std::unique_ptr<WholeSending> whole;
    if (path.render) {
        setenv("TINTWAVE_RENDER", path.render, 1);
        presenter = make_sdl_presenter(display.fullscreen);
        if (!presenter || !presenter->available()) return {-1, -1};
    } else {
        whole = std::make_unique<WholeSending>(display.fullscreen);
    }
    std::vector<uint8_t> vram = make_vram(share);
    // The colour table as the adapter's 6-bit DAC puts it out.
    std::vector<uint8_t> dac(768);
    const auto widen = [](int v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); };
    for (int i = 0; i < 256; ++i) {
        dac[3 * i] = widen(i % 64);
        dac[3 * i + 1] = widen((i * 3) % 64);
        dac[3 * i + 2] = widen((i * 7) % 64);
    }
    IndexedScreen screen = {.width = 640, .height = 400, .pixels = vram.data(), .stride = 640, .palette = dac.data(),
                            .pixels_serial = 1};
    if (presenter ? !presenter->begin(screen) : !whole->begin(screen)) return {-1, -1};
    const int warm_up = 20;
    const int steps = share >= 0.5 ? 100 : 300;
    double own = 0, served = 0;
    for (int k = 0; k < warm_up + steps; ++k) {
        // One step of the cycle: entries CYCLE_START..255 turn by one.
        uint8_t first[3];
        std::memcpy(first, &dac[3 * CYCLE_START], 3);
        std::memmove(&dac[3 * CYCLE_START], &dac[3 * CYCLE_START + 3], 3 * (255 - CYCLE_START));
        std::memcpy(&dac[3 * 255], first, 3);
        ++screen.palette_serial;
        const double own_start = own_cpu_s();
        const double server_start = process::cpu_seconds(server);
        if (presenter) {
            presenter->present(screen);
        } else {
            whole->present(screen);
        }
        if (k >= warm_up) {
            own += own_cpu_s() - own_start;
            served += process::cpu_seconds(server) - server_start;
        }
    }
    if (presenter) presenter->end();
    return {own / steps * 1e6, served / steps * 1e6};
}

double memcpy_us(size_t bytes) {
    std::vector<uint8_t> from(bytes, 1), to(bytes);
    const int copies = 200;
    const auto start = Clock::now();
    for (int k = 0; k < copies; ++k) {
        from[static_cast<size_t>(k) % bytes] = static_cast<uint8_t>(k);
        std::memcpy(to.data(), from.data(), bytes);
        asm volatile("" : : "r"(to.data()) : "memory");
    }
    return std::chrono::duration<double>(Clock::now() - start).count() / copies * 1e6;
}

struct Share {
    double program, server;          // after the start-up, over 10 s
    double program_whole;            // from the program's resource usage, start-up included
};

// A showing of the lake sample: 2 s for the start-up, then 10 s measured;
// shares of one processor.
Share showing_share(const Output& display, const Path& path, bool fast, const xtest::XServer& x) {
    const std::string binary = process::tintwave_path();
    const std::string lake = binary.substr(0, binary.rfind('/')) + "/samples/lake.bmp";
    const auto started = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) return {-1, -1, -1};
    if (pid == 0) {
        setenv("TINTWAVE_DISPLAY", display.fullscreen ? "fullscreen" : "window", 1);
        setenv("TINTWAVE_RENDER", path.render, 1);
        const int nothing = open("/dev/null", O_RDWR);
        dup2(nothing, 0);
        dup2(nothing, 1);
        if (fast) {
            execl(binary.c_str(), binary.c_str(), "-f", lake.c_str(), static_cast<char*>(nullptr));
        } else {
            execl(binary.c_str(), binary.c_str(), lake.c_str(), static_cast<char*>(nullptr));
        }
        _exit(127);
    }
    const double measured_s = 10;
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double program_start = process::cpu_seconds(pid);
    const double server_start = process::cpu_seconds(x.pid());
    std::this_thread::sleep_for(std::chrono::duration<double>(measured_s));
    const double program = process::cpu_seconds(pid) - program_start;
    const double server = process::cpu_seconds(x.pid()) - server_start;
    kill(pid, SIGTERM);
    int status = 0;
    rusage usage;
    wait4(pid, &status, 0, &usage);
    const double wall = std::chrono::duration<double>(Clock::now() - started).count();
    const double whole = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return {program / measured_s * 100, server / measured_s * 100, whole / wall * 100};
}

}  // namespace

int main(int argc, char** argv) {
    const bool steps_only = argc > 1 && std::strcmp(argv[1], "--steps-only") == 0;
    unsetenv("WAYLAND_DISPLAY");
    for (const Output& display : OUTPUTS) {
        xtest::XServer x(display.width, display.height);
        if (!x.ok()) {
            std::fprintf(stderr, "could not start Xvfb\n");
            return 1;
        }
        setenv("DISPLAY", x.name().c_str(), 1);
        const size_t bytes = static_cast<size_t>(display.window_width) * display.window_height * 4;
        std::printf("\n%s (Xvfb %d x %d x 24); memcpy of the window's %zu bytes: %.0f us\n", display.name,
                    display.width, display.height, bytes, memcpy_us(bytes));
        std::printf("  palette step, processor time of program / X server:");
        for (const Path& path : STEP_PATHS) std::printf(" | %s", path.name);
        std::printf("\n");
        for (const double share : {0.01, 0.10, 0.50, 1.0}) {
            std::printf("    %3.0f %% of the pixels cycled  ", share * 100);
            for (const Path& path : STEP_PATHS) {
                const StepCost cost = step_cost(display, path, share, x.pid());
                std::printf(" %8.0f us / %6.0f us     ", cost.own_us, cost.server_us);
                std::fflush(stdout);
            }
            std::printf("\n");
        }
        if (steps_only) continue;
        for (const bool fast : {false, true}) {
            std::printf("  10 s of lake.bmp%-10s", fast ? ", -f" : ", default");
            for (const Path& path : PATHS) {
                const Share share = showing_share(display, path, fast, x);
                std::printf("  %s: program %5.2f %% (%5.2f %% with start-up), X %5.2f %%", path.name,
                            share.program, share.program_whole, share.server);
                std::fflush(stdout);
            }
            std::printf("\n");
        }
    }
    return 0;
}
