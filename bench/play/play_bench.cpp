// SPDX-License-Identifier: MIT
// The player's processor time and the X server's, under Xvfb, for a
// 640 x 480 scene with 16 ranges whose entries cover about a quarter of the
// pixels: a 960 x 720 window and 3840 x 2160 full screen, without and with
// blend. Each showing runs 2 s for its start-up, then 10 s are measured from
// both processes' own accounting (/proc/PID/stat, user and system time).
// Then the screen saver's case: at 1920 x 1080 on the software path, the
// player drawing into a window made as xscreensaver makes its own (the
// whole screen, override-redirect, named by XSCREENSAVER_WINDOW to
// --root), beside the same scene full screen in a window of its own.
// Run: build/bench_play [SCENE]   (about two minutes; without SCENE, the
// harbour sample beside the program, samples/harbour.lbm, or where the build
// has none, a scene of 16 pools generated here, written by netpbm's
// ppmtoilbm with CRNG ranges put in)
//      build/bench_play --generated   (the generated scene in any case)
//      build/bench_play --saver [SCENE]   (only the screen saver's case)
//      build/bench_play --soak SECONDS [FILE...]   (the long run: the player
//        in a screen saver's window at 1920 x 1080 for SECONDS, 8 times as
//        fast, a day of the worlds in 10 minutes, a new file every 5 s, the
//        samples by default; its memory,
//        descriptors and threads every 10 s, and how they grew after the
//        first minute)
//      build/bench_play --write-scene PATH   (writes that scene, for a profiler)
//      build/bench_play --day [WORLD]   (a scene that follows the time of
//        day, the sample world by default: in a 960 x 720 window on the
//        software path, at the day's own pace and with a whole day in 60 s,
//        beside the same scene with its day stopped, the state of its
//        first moment as a Maker file of one palette held all day,
//        without and with blend)
//      build/bench_play --write-stopped WORLD PATH   (writes that stopped
//        scene, for the page's benchmark)
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/whole_file.h"
#include "formats/json_scene.h"
#include "opening/opening.h"
#include "scene/day.h"
#include "tests/support/fixture.h"
#include "tests/support/iff.h"
#include "tests/support/process.h"
#include "tests/support/x_server.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the others.
#include <X11/Xlib.h>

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

// The player with these arguments and environment, measured as above.
Share run_share(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& env,
                const xtest::XServer& x) {
    const pid_t pid = fork();
    if (pid < 0) return {-1, -1};
    if (pid == 0) {
        setenv("DISPLAY", x.name().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("XSCREENSAVER_WINDOW");
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        const int nothing = open("/dev/null", O_RDWR);
        dup2(nothing, 0);
        dup2(nothing, 1);
        std::vector<char*> argv = {const_cast<char*>(PLAYER_BINARY)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(PLAYER_BINARY, argv.data());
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

// A window as xscreensaver makes its own: covering the screen, black,
// left alone by any window manager.
Window saver_window(Display* display, int width, int height) {
    XSetWindowAttributes attributes = {};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
    const Window window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, CopyFromParent,
                                        InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, window);
    XSync(display, False);
    return window;
}

// The screen saver's window against full screen, 1920 x 1080, software.
bool saver_case(const std::string& scene) {
    xtest::XServer x(1920, 1080);
    Display* display = x.ok() ? XOpenDisplay(x.name().c_str()) : nullptr;
    if (!display) {
        std::fprintf(stderr, "could not start Xvfb\n");
        return false;
    }
    const Window window = saver_window(display, 1920, 1080);
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", window);
    std::printf("\n| 1920 x 1080, software | blend | player | X server |\n|---|---|---|---|\n");
    for (const bool blend : {false, true}) {
        std::vector<std::string> args = {scene};
        if (blend) args.insert(args.begin(), "--blend");
        std::vector<std::string> saver_args = args;
        saver_args.insert(saver_args.begin(), "--root");
        const Share saver = run_share(saver_args, {{"TINTWAVE_RENDER", "software"}, {"XSCREENSAVER_WINDOW", id}}, x);
        std::printf("| screen saver's window (--root) | %s | %.2f %% | %.2f %% |\n", blend ? "on" : "off",
                    saver.player, saver.server);
        std::fflush(stdout);
        XUnmapWindow(display, window);
        XSync(display, False);
        const Share full =
            run_share(args, {{"TINTWAVE_RENDER", "software"}, {"TINTWAVE_DISPLAY", "fullscreen"}}, x);
        std::printf("| full screen | %s | %.2f %% | %.2f %% |\n", blend ? "on" : "off", full.player, full.server);
        std::fflush(stdout);
        XMapRaised(display, window);
        XSync(display, False);
    }
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return true;
}

// What a process holds: resident memory (kB), open descriptors, threads.
struct Holding {
    long rss_kb = -1, descriptors = -1, threads = -1;
};

Holding holding_of(pid_t pid) {
    Holding holding;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        std::istringstream fields(line);
        std::string name;
        fields >> name;
        if (name == "VmRSS:") fields >> holding.rss_kb;
        if (name == "Threads:") fields >> holding.threads;
    }
    if (DIR* fds = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str())) {
        holding.descriptors = 0;
        while (const dirent* entry = readdir(fds)) {
            if (entry->d_name[0] != '.') ++holding.descriptors;
        }
        closedir(fds);
    }
    return holding;
}

// The long run in a screen saver's window; status 1 when the player ended
// early or what it holds grew after the first minute.
int soak(double seconds, std::vector<std::string> files) {
    if (files.empty()) {
        files.push_back(std::string(PLAYER_BINARY).substr(0, std::string(PLAYER_BINARY).rfind('/')) + "/samples");
    }
    xtest::XServer x(1920, 1080);
    Display* display = x.ok() ? XOpenDisplay(x.name().c_str()) : nullptr;
    if (!display) {
        std::fprintf(stderr, "could not start Xvfb\n");
        return 1;
    }
    const Window window = saver_window(display, 1920, 1080);
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", window);
    // The worlds' day quicker too, where the player has one.
    bool has_day = false;
    if (FILE* help = popen((std::string(PLAYER_BINARY) + " --help").c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, help)) has_day = has_day || std::strstr(line, "--day-length");
        pclose(help);
    }
    std::vector<std::string> args = {"--root", "--speed", "8", "--next-after", "5"};
    if (has_day) args.insert(args.end(), {"--day-length", "600"});
    args.insert(args.end(), files.begin(), files.end());
    const pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid == 0) {
        setenv("DISPLAY", x.name().c_str(), 1);
        setenv("XSCREENSAVER_WINDOW", id, 1);
        unsetenv("WAYLAND_DISPLAY");
        const int nothing = open("/dev/null", O_RDWR);
        dup2(nothing, 0);
        dup2(nothing, 1);
        std::vector<char*> argv = {const_cast<char*>(PLAYER_BINARY)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(PLAYER_BINARY, argv.data());
        _exit(127);
    }
    std::printf("soak: %.0f s in a 1920 x 1080 screen saver's window:", seconds);
    for (const std::string& arg : args) std::printf(" %s", arg.c_str());
    std::printf("\n");
    std::printf("| time | memory (kB) | descriptors | threads | player's processor |\n|---|---|---|---|---|\n");
    const auto start = std::chrono::steady_clock::now();
    Holding at_minute, most_after;
    bool ended = false;
    int status = 0;
    for (long tick = 0;; ++tick) {
        std::this_thread::sleep_until(start + std::chrono::seconds(10 * tick));
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        const double now = 10.0 * tick;
        const Holding holding = holding_of(pid);
        if (tick % 6 == 0) {
            std::printf("| %4.0f min | %ld | %ld | %ld | %.1f s |\n", now / 60, holding.rss_kb, holding.descriptors,
                        holding.threads, process::cpu_seconds(pid));
            std::fflush(stdout);
        }
        if (now == 60) at_minute = holding;
        if (now >= 60) {
            most_after.rss_kb = std::max(most_after.rss_kb, holding.rss_kb);
            most_after.descriptors = std::max(most_after.descriptors, holding.descriptors);
            most_after.threads = std::max(most_after.threads, holding.threads);
        }
        if (now >= seconds) break;
    }
    if (ended) {
        std::printf("the player ended early (status %d)\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        return 1;
    }
    const Holding last = holding_of(pid);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    if (at_minute.rss_kb < 0) {
        std::printf("too short a run to compare with the first minute\n");
        return 0;
    }
    std::printf("\nafter the first minute: memory %ld kB at 1 min, at most %ld, %ld at the end (%+ld kB); "
                "descriptors %ld, at most %ld; threads %ld, at most %ld\n",
                at_minute.rss_kb, most_after.rss_kb, last.rss_kb, last.rss_kb - at_minute.rss_kb,
                at_minute.descriptors, most_after.descriptors, at_minute.threads, most_after.threads);
    // Memory may move by a page or two as the files come and go; a leak
    // grows it steadily.
    const bool flat = most_after.descriptors == at_minute.descriptors && most_after.threads == at_minute.threads &&
                      most_after.rss_kb - at_minute.rss_kb <= 2048;
    std::printf("%s\n", flat ? "flat" : "GREW");
    return flat ? 0 : 1;
}

}  // namespace

// ---- Scenes that follow the time of day ----

namespace {

// The seed of the day's plan the benchmark plays.
constexpr uint64_t BENCH_SEED = 1;

// The scene's state at the day's time `when` (its plan from BENCH_SEED) as
// a Living Worlds Maker file of one palette held all day, with no events:
// the picture with the overlays then, the colours then, and the cycles of
// the palette in charge, in the JSON scenes' unit (steps a second x 280), so
// that they are read and stepped as the world's own. Empty when a cycle
// cannot be written so.
std::string stopped_scene(const scene::Scene& world, const scene::Fraction& when) {
    scene::DayPlanner planner(world.day.get(), BENCH_SEED);
    const scene::DayState state = scene::day_state_at(world, planner, when);
    std::vector<uint8_t> pixels;
    scene::day_pixels(world, state, &pixels);
    std::string text = "{\"format\":{\"version\":2,\"type\":\"living-world\"},\"data\":{\"name\":\"stopped\","
                       "\"width\":" + std::to_string(world.width) + ",\"height\":" + std::to_string(world.height) +
                       ",\"paletteInfos\":[{\"id\":1,\"name\":\"stopped\",\"colors\":[";
    for (int i = 0; i < 256; ++i) {
        if (i) text += ',';
        text += '[';
        text += std::to_string(state.colours[i].r) + ',' + std::to_string(state.colours[i].g) + ',' +
                std::to_string(state.colours[i].b) + ']';
    }
    text += "],\"cycles\":[";
    bool first = true;
    for (const scene::Range& range : state.ranges) {
        const scene::Fraction rate = range.rate * scene::Fraction{json_scene::ONE_STEP_A_SECOND, 1};
        int reverse = range.reverse ? 2 : 0;
        if (range.motion == scene::Motion::back_and_forth) reverse = 3;
        if (range.motion == scene::Motion::sine_quarter) reverse = 4;
        if (range.motion == scene::Motion::sine_half) reverse = 5;
        if (rate.den != 1 || range.entries.empty() ||
            range.entries.back() - range.entries.front() + 1 != static_cast<int>(range.entries.size())) {
            return "";
        }
        if (!first) text += ',';
        first = false;
        text += "{\"low\":" + std::to_string(range.entries.front()) + ",\"high\":" +
                std::to_string(range.entries.back()) + ",\"rate\":" + std::to_string(rate.num) +
                ",\"reverse\":" + std::to_string(reverse) + '}';
    }
    text += "]}],\"overlays\":[],\"events\":[],\"modes\":[{\"id\":1,\"name\":\"stopped\",\"modePaletteInfos\":"
            "[{\"id\":1,\"paletteId\":1,\"startSeconds\":0,\"endSeconds\":86400}]}],\"pixels\":[";
    for (size_t k = 0; k < pixels.size(); ++k) {
        if (k) text += ',';
        text += std::to_string(pixels[k]);
    }
    return text + "]}}";
}

bool read_world(const std::string& path, scene::Scene* world) {
    const cli::WholeFile file = cli::read_whole_file(path.c_str());
    if (file.result != cli::FileRead::read) return false;
    try {
        *world = opening::read_scene(file.bytes.data(), file.bytes.size(), {});
    } catch (const std::exception&) {
        return false;
    }
    return world->day != nullptr;
}

// The sample world beside the program, or "".
std::string sample_world() {
    const std::string dir = std::string(PLAYER_BINARY).substr(0, std::string(PLAYER_BINARY).rfind('/')) + "/samples";
    std::string found;
    if (DIR* samples = opendir(dir.c_str())) {
        while (const dirent* entry = readdir(samples)) {
            const std::string name = entry->d_name;
            scene::Scene world;
            if (name.size() > 5 && name.substr(name.size() - 5) == ".json" && read_world(dir + "/" + name, &world) &&
                !world.day->timeline && (found.empty() || name < found.substr(found.rfind('/') + 1))) {
                found = dir + "/" + name;
            }
        }
        closedir(samples);
    }
    return found;
}

int day_case(const std::string& path) {
    scene::Scene world;
    if (!read_world(path, &world)) {
        std::fprintf(stderr, "%s: not a scene that follows the time of day\n", path.c_str());
        return 1;
    }
    // The day from 07:00, a time of the sample's mornings.
    const std::string time = "07:00";
    const std::string stopped = stopped_scene(world, scene::Fraction{7 * 3600, 1});
    if (stopped.empty()) {
        std::fprintf(stderr, "%s: a cycle of it cannot be written as a JSON scene\n", path.c_str());
        return 1;
    }
    const std::string dir = process::temp_dir();
    const std::string stopped_path = dir + "/stopped.json";
    fixture::write_file(stopped_path, std::vector<uint8_t>(stopped.begin(), stopped.end()));
    std::printf("world %s: %d x %d, %zu palettes, %zu modes, %zu events; from %s, seed 1\n", path.c_str(),
                world.width, world.height, world.day->palettes.size(), world.day->modes.size(),
                world.day->events.size(), time.c_str());
    xtest::XServer x(960, 720);
    if (!x.ok()) {
        std::fprintf(stderr, "could not start Xvfb\n");
        return 1;
    }
    const std::vector<std::pair<std::string, std::string>> env = {{"TINTWAVE_RENDER", "software"},
                                                                  {"TINTWAVE_DISPLAY", "window"}};
    const std::vector<std::string> day = {"--time", time, "--seed", std::to_string(BENCH_SEED)};
    const struct {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"day stopped (its state at 07:00, one palette all day)", {stopped_path}},
        {"day stopped, blend", {"--blend", stopped_path}},
        {"the day's own pace", {day[0], day[1], day[2], day[3], path}},
        {"a whole day in 60 s", {day[0], day[1], day[2], day[3], "--day-length", "60", path}},
        {"a whole day in 60 s, blend", {"--blend", day[0], day[1], day[2], day[3], "--day-length", "60", path}},
    };
    // The median of three showings of each, in three rounds of every case
    // one after the other, so that a busy spell of the machine falls on
    // all of them alike: a tenth of a per cent is one tick of the
    // processes' accounting over 10 s.
    constexpr int ROUNDS = 3;
    const size_t count = sizeof cases / sizeof cases[0];
    std::vector<std::vector<Share>> shares(count);
    for (int round = 0; round < ROUNDS; ++round) {
        for (size_t k = 0; k < count; ++k) shares[k].push_back(run_share(cases[k].args, env, x));
        std::fprintf(stderr, "round %d of %d done\n", round + 1, ROUNDS);
    }
    std::printf("\n| 960 x 720 window, software (median of 3 x 10 s) | player | X server | player, each round |\n"
                "|---|---|---|---|\n");
    for (size_t k = 0; k < count; ++k) {
        std::vector<double> players, servers;
        for (const Share& share : shares[k]) {
            players.push_back(share.player);
            servers.push_back(share.server);
        }
        std::string each;
        for (const double player : players) {
            char part[32];
            std::snprintf(part, sizeof part, "%s%.2f %%", each.empty() ? "" : ", ", player);
            each += part;
        }
        std::sort(players.begin(), players.end());
        std::sort(servers.begin(), servers.end());
        std::printf("| %s | %.2f %% | %.2f %% | %s |\n", cases[k].name, players[ROUNDS / 2], servers[ROUNDS / 2],
                    each.c_str());
    }
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--day") {
        const std::string world = argc > 2 ? argv[2] : sample_world();
        if (world.empty()) {
            std::fprintf(stderr, "no sample world beside the program; name one\n");
            return 1;
        }
        return day_case(world);
    }
    if (argc > 3 && std::string(argv[1]) == "--write-stopped") {
        scene::Scene world;
        const std::string stopped = read_world(argv[2], &world) ? stopped_scene(world, {7 * 3600, 1}) : "";
        if (stopped.empty()) return 1;
        fixture::write_file(argv[3], std::vector<uint8_t>(stopped.begin(), stopped.end()));
        return 0;
    }
    if (argc > 2 && std::string(argv[1]) == "--soak") {
        return soak(std::atof(argv[2]), std::vector<std::string>(argv + 3, argv + argc));
    }
    const bool saver_only = argc > 1 && std::string(argv[1]) == "--saver";
    if (saver_only) {
        --argc;
        ++argv;
    }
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
    if (saver_only) {
        return saver_case(scene) ? 0 : 1;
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
    return saver_case(scene) ? 0 : 1;
}
