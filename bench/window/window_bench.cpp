// The cost of one window present (colour lookup, texture upload, scaled
// render, present) against a plain copy of the texture's bytes, for both
// screen modes. Needs a display: run it under any X server, for instance
//   xvfb-run -s "-screen 0 1024x768x24" build/bench_window
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/host/presenter.h"

namespace {

using Clock = std::chrono::steady_clock;

double cpu_seconds() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The default pace: two timer ticks a frame.
constexpr double DEFAULT_FRAMES_PER_SECOND = 1193182.0 / 65536 / 2;

}  // namespace

int main(int argc, char** argv) {
    const bool fullscreen = argc > 1 && std::strcmp(argv[1], "--fullscreen") == 0;
    auto presenter = make_window_presenter(fullscreen);
    if (!presenter || !presenter->available()) {
        std::fprintf(stderr, "no display to present on (run it under an X server)\n");
        return 1;
    }
    std::vector<uint8_t> vram(640 * 480);
    std::vector<uint8_t> dac(256 * 3);
    for (size_t k = 0; k < vram.size(); ++k) vram[k] = static_cast<uint8_t>(k * 7 + k / 640);
    std::printf("window presenter, %s, refresh %.2f ms\n", fullscreen ? "full screen" : "960 x 720 window",
                presenter->refresh_ns() / 1e6);
    std::printf("%-10s %12s %12s %14s %10s %16s\n", "mode", "present us", "present cpu", "memcpy us",
                "ratio", "cpu at 9.1 fps");
    for (const int height : {400, 480}) {
        HostScreen screen = {640, height, vram.data(), dac.data(), 0, 0};
        if (!presenter->begin(screen)) {
            std::fprintf(stderr, "could not open the window\n");
            return 1;
        }
        const int warm_up = 20;
        const int rounds = 300;
        double wall = 0, cpu = 0;
        for (int k = 0; k < warm_up + rounds; ++k) {
            // Every frame of an animation changes the colour table.
            for (size_t c = 0; c < dac.size(); ++c) dac[c] = static_cast<uint8_t>((c + k) & 0x3F);
            ++screen.palette_serial;
            const auto start = Clock::now();
            const double cpu_start = cpu_seconds();
            presenter->present(screen);
            if (k >= warm_up) {
                wall += seconds_since(start);
                cpu += cpu_seconds() - cpu_start;
            }
        }
        // A copy of as many bytes as the texture holds.
        const size_t bytes = static_cast<size_t>(640) * height * 4;
        std::vector<uint8_t> from(bytes, 1), to(bytes);
        const int copies = 2000;
        const auto start = Clock::now();
        for (int k = 0; k < copies; ++k) {
            from[static_cast<size_t>(k) % bytes] = static_cast<uint8_t>(k);
            std::memcpy(to.data(), from.data(), bytes);
            asm volatile("" : : "r"(to.data()) : "memory");
        }
        const double copy = seconds_since(start) / copies;
        const double present = wall / rounds;
        std::printf("640x%-6d %12.0f %12.0f %14.0f %9.1fx %15.1f%%\n", height, present * 1e6,
                    cpu / rounds * 1e6, copy * 1e6, present / copy,
                    cpu / rounds * DEFAULT_FRAMES_PER_SECOND * 100);
        presenter->end();
    }
    return 0;
}
