// SPDX-License-Identifier: MIT
// The player's processor time and the X server's, under Xvfb, for a
// 640 x 480 scene with 16 ranges whose entries cover about a quarter of the
// pixels: a 960 x 720 window and 3840 x 2160 full screen, without and with
// blend. Each showing runs 2 s for its start-up, then 10 s are measured from
// both processes' own accounting (/proc/PID/stat, user and system time).
// Run: build/bench_play [SCENE]   (about a minute; without SCENE, the
// harbour sample beside the program, samples/harbour.lbm, or where the build
// has none, a scene of 16 pools generated here, written by netpbm's
// ppmtoilbm with CRNG ranges put in)
//      build/bench_play --generated   (the generated scene in any case)
//      build/bench_play --write-scene PATH   (writes that scene, for a profiler)
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fixture.h"
#include "tests/support/iff.h"
#include "tests/support/process.h"
#include "tests/window/x_server.h"

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr int RANGES = 16;
constexpr int RANGE_ENTRIES = 12;
constexpr int FIRST_CYCLED = 32;

// A painted scene: still colours (a sky, hills) with 16 pools of moving
// colour, water or fire, one range each, in a 4 x 4 grid: each pool an
// ellipse of wavy horizontal stripes of its range's entries, a quarter of
// the pixels in all. The ranges step from 2 to 15 times a second.
std::vector<uint8_t> generated_scene(const std::string& dir, double* cycled_share) {
    std::vector<iff::Colour> palette(256);
    for (int i = 0; i < 256; ++i) {
        palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>((i * 7) & 0xFF), static_cast<uint8_t>(255 - i)};
    }
    for (int k = 0; k < RANGES; ++k) {
        for (int j = 0; j < RANGE_ENTRIES; ++j) {
            const int i = FIRST_CYCLED + k * RANGE_ENTRIES + j;
            palette[i] = {static_cast<uint8_t>(20 * j), static_cast<uint8_t>(15 * k), static_cast<uint8_t>(128 + j)};
        }
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(WIDTH) * HEIGHT);
    size_t cycled = 0;
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            // The still picture: a sky of 16 bands, hills of 16 shades.
            uint8_t index = static_cast<uint8_t>(y < HEIGHT / 3 ? y * 16 / (HEIGHT / 3) : 240 + (x / 40 + y / 30) % 16);
            const int column = x * 4 / WIDTH, row = y * 4 / HEIGHT;
            const double dx = (x - (column + 0.5) * WIDTH / 4) / 55.0;
            const double dy = (y - (row + 0.5) * HEIGHT / 4) / 28.0;
            if (dx * dx + dy * dy < 1) {
                const int range = row * 4 + column;
                const int wave = static_cast<int>(3 * std::sin(x / 9.0 + range));
                index = static_cast<uint8_t>(FIRST_CYCLED + range * RANGE_ENTRIES +
                                             ((y + wave) / 3 % RANGE_ENTRIES + RANGE_ENTRIES) % RANGE_ENTRIES);
                ++cycled;
            }
            pixels[static_cast<size_t>(y) * WIDTH + x] = index;
        }
    }
    *cycled_share = static_cast<double>(cycled) / pixels.size();
    std::vector<uint8_t> file = iff::ilbm_from_netpbm(WIDTH, HEIGHT, palette, pixels, true, dir);
    std::vector<uint8_t> chunks;
    for (int k = 0; k < RANGES; ++k) {
        const double steps_per_second = 2 + 13.0 * k / (RANGES - 1);
        const int low = FIRST_CYCLED + k * RANGE_ENTRIES;
        iff::append(chunks, iff::crng(low, low + RANGE_ENTRIES - 1, static_cast<int>(steps_per_second * 16384 / 60),
                                      k % 3 == 1));
    }
    return file.empty() ? file : iff::insert_before_body(file, chunks);
}

struct Output {
    const char* name;
    int width, height;
    const char* display;
};

struct Share {
    double player, server;  // per cent of one processor
};

Share showing_share(const Output& output, const std::string& scene, bool blend, const xtest::XServer& x) {
    const pid_t pid = fork();
    if (pid < 0) return {-1, -1};
    if (pid == 0) {
        setenv("TINTWAVE_DISPLAY", output.display, 1);
        setenv("DISPLAY", x.name().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        const int nothing = open("/dev/null", O_RDWR);
        dup2(nothing, 0);
        dup2(nothing, 1);
        if (blend) {
            execl(PLAYER_BINARY, PLAYER_BINARY, "--blend", scene.c_str(), static_cast<char*>(nullptr));
        } else {
            execl(PLAYER_BINARY, PLAYER_BINARY, scene.c_str(), static_cast<char*>(nullptr));
        }
        _exit(127);
    }
    const double measured_s = 10;
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double player_start = process::cpu_seconds(pid);
    const double server_start = process::cpu_seconds(x.pid());
    std::this_thread::sleep_for(std::chrono::duration<double>(measured_s));
    const double player = process::cpu_seconds(pid) - player_start;
    const double server = process::cpu_seconds(x.pid()) - server_start;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return {player / measured_s * 100, server / measured_s * 100};
}

}  // namespace

int main(int argc, char** argv) {
    std::string scene;
    if (argc > 2 && std::string(argv[1]) == "--write-scene") {
        double share = 0;
        const std::vector<uint8_t> file = generated_scene(process::temp_dir(), &share);
        fixture::write_file(argv[2], file);
        return file.empty() ? 1 : 0;
    }
    const std::string harbour = std::string(PLAYER_BINARY).substr(0, std::string(PLAYER_BINARY).rfind('/')) +
                                "/samples/harbour.lbm";
    const bool generated = argc > 1 && std::string(argv[1]) == "--generated";
    if (argc > 1 && !generated) {
        scene = argv[1];
    } else if (!generated && access(harbour.c_str(), R_OK) == 0) {
        scene = harbour;
    }
    if (!scene.empty()) {
        std::printf("scene %s\n", scene.c_str());
    } else {
        const std::string dir = process::temp_dir();
        double share = 0;
        const std::vector<uint8_t> file = generated_scene(dir, &share);
        if (file.empty()) {
            std::fprintf(stderr, "ppmtoilbm could not write the scene\n");
            return 1;
        }
        scene = dir + "/scene.lbm";
        fixture::write_file(scene, file);
        std::printf("generated scene: %d x %d, %d ranges of %d entries stepping 2 to 15 times a second, "
                    "%.1f %% of the pixels cycled\n",
                    WIDTH, HEIGHT, RANGES, RANGE_ENTRIES, share * 100);
    }
    const Output outputs[] = {{"960 x 720 window", 1024, 768, "window"},
                              {"3840 x 2160 full screen", 3840, 2160, "fullscreen"}};
    std::printf("\n| display | blend | player | X server |\n|---|---|---|---|\n");
    for (const Output& output : outputs) {
        xtest::XServer x(output.width, output.height);
        if (!x.ok()) {
            std::fprintf(stderr, "could not start Xvfb\n");
            return 1;
        }
        for (const bool blend : {false, true}) {
            const Share share = showing_share(output, scene, blend, x);
            std::printf("| %s | %s | %.2f %% | %.2f %% |\n", output.name, blend ? "on" : "off", share.player,
                        share.server);
            std::fflush(stdout);
        }
    }
    return 0;
}
