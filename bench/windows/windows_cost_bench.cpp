// SPDX-License-Identifier: MIT
// The GDI presenter's processor time under Wine beside the Linux SDL
// presenter's, on the same scene: the harbour sample played by
// tintwave-play.exe and by tintwave-play, each on a private X server of
// 1920 x 1080, in a window and full screen, with and without blend. For
// each: after 3 s of start-up, 10 s measured of
//   - the player's share of one processor (its own accounting in /proc);
//   - under Wine, Wine's own share: its server and its programs that run
//     beside the player (every other process of the benchmark's prefix);
//   - the X server's share;
//   - the Windows player's share over the Linux player's (the goal: at
//     most 1.5).
// Run: build/bench_windows_cost   (about 2 minutes; Wine and the Windows
// programs are needed)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/x_server.h"

namespace {

namespace fs = std::filesystem;

constexpr double START_S = 3;
constexpr double MEASURED_S = 10;

struct Case {
    const char* name;
    const char* display;  // TINTWAVE_DISPLAY
    bool blend;
};
const Case CASES[] = {{"window", "window", false},
                      {"window, blend", "window", true},
                      {"full screen", "fullscreen", false},
                      {"full screen, blend", "fullscreen", true}};

std::string read_text(const std::string& path) {
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Every process whose environment names the prefix, but the one left out.
std::vector<pid_t> wine_processes(const std::string& prefix, pid_t but) {
    std::vector<pid_t> found;
    const std::string wanted = "WINEPREFIX=" + prefix;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (pid == but) continue;
        const std::string environment = read_text(entry.path() / "environ");
        for (size_t at = 0; at < environment.size();) {
            const size_t end = environment.find('\0', at);
            if (environment.compare(at, (end == std::string::npos ? environment.size() : end) - at, wanted) == 0) {
                found.push_back(pid);
                break;
            }
            if (end == std::string::npos) break;
            at = end + 1;
        }
    }
    return found;
}

double cpu_of(const std::vector<pid_t>& pids) {
    double sum = 0;
    for (const pid_t pid : pids) sum += process::cpu_seconds(pid);
    return sum;
}

struct Share {
    double player = -1, wine = 0, server = -1;
};

// One showing: the player started with the environment, measured after
// its start-up.
Share showing(const std::vector<std::string>& argv, const std::vector<std::string>& env, const xtest::XServer& x,
              const std::string& prefix) {
    const pid_t pid = fork();
    if (pid < 0) return {};
    if (pid == 0) {
        for (const std::string& entry : env) putenv(const_cast<char*>(entry.c_str()));
        const std::string display = "DISPLAY=" + x.name();
        putenv(const_cast<char*>(display.c_str()));
        std::FILE* nothing = std::fopen("/dev/null", "r+");
        if (nothing) {
            dup2(fileno(nothing), 0);
            dup2(fileno(nothing), 1);
            dup2(fileno(nothing), 2);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(START_S));
    const std::vector<pid_t> wine = prefix.empty() ? std::vector<pid_t>{} : wine_processes(prefix, pid);
    const double player_start = process::cpu_seconds(pid);
    const double wine_start = cpu_of(wine);
    const double server_start = process::cpu_seconds(x.pid());
    std::this_thread::sleep_for(std::chrono::duration<double>(MEASURED_S));
    Share share;
    share.player = (process::cpu_seconds(pid) - player_start) / MEASURED_S * 100;
    share.wine = (cpu_of(wine) - wine_start) / MEASURED_S * 100;
    share.server = (process::cpu_seconds(x.pid()) - server_start) / MEASURED_S * 100;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return share;
}

int run(const std::string& build) {
    const std::string wine = "/usr/bin/wine";
    const std::string windows_player = build + "/windows/tintwave-play.exe";
    const std::string linux_player = build + "/tintwave-play";
    const std::string harbour = build + "/samples/harbour.lbm";
    for (const std::string& file : {wine, windows_player, linux_player, harbour}) {
        if (!fs::exists(file)) {
            std::fprintf(stderr, "bench_windows_cost: %s is missing\n", file.c_str());
            return 1;
        }
    }
    // A prefix of the benchmark's own, its server kept running between the
    // showings, so that each starts in a running Wine.
    const std::string prefix = process::temp_dir() + "/prefix";
    const std::vector<std::string> wine_env = {"WINEPREFIX=" + prefix, "WINEDEBUG=-all",
                                               "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d"};
    xtest::XServer x(1920, 1080);
    if (!x.ok()) {
        std::fprintf(stderr, "bench_windows_cost: could not start Xvfb\n");
        return 1;
    }
    {
        std::vector<std::string> argv = {"/usr/bin/env"};
        argv.insert(argv.end(), wine_env.begin(), wine_env.end());
        argv.insert(argv.end(), {"DISPLAY=" + x.name(), "sh", "-c",
                                 "wineboot -i && wineserver -w; wineserver -p60 && wine cmd.exe /c exit 0"});
        process::run({.argv = argv, .timeout_s = 180});
    }
    std::printf("harbour.lbm, 1920 x 1080 (Xvfb), 10 s after 3 s of start-up; shares of one processor in %%\n");
    std::printf("%-20s %10s %8s | %10s %8s %8s | %s\n", "", "Linux SDL", "X", "Wine GDI", "Wine's", "X",
                "Windows / Linux");
    for (const Case& c : CASES) {
        std::vector<std::string> args = {"--seconds", "60"};
        if (c.blend) args.push_back("--blend");
        args.push_back(harbour);
        std::vector<std::string> linux_argv = {linux_player};
        linux_argv.insert(linux_argv.end(), args.begin(), args.end());
        const Share on_linux =
            showing(linux_argv, {std::string("TINTWAVE_DISPLAY=") + c.display, "HOME=/nonexistent"}, x, "");
        std::vector<std::string> windows_argv = {wine, windows_player};
        windows_argv.insert(windows_argv.end(), args.begin(), args.end());
        std::vector<std::string> env = wine_env;
        env.push_back(std::string("TINTWAVE_DISPLAY=") + c.display);
        const Share on_wine = showing(windows_argv, env, x, prefix);
        std::printf("%-20s %10.1f %8.1f | %10.1f %8.1f %8.1f | %.2f\n", c.name, on_linux.player, on_linux.server,
                    on_wine.player, on_wine.wine, on_wine.server,
                    on_linux.player > 0 ? on_wine.player / on_linux.player : 0.0);
        std::fflush(stdout);
    }
    std::vector<std::string> argv = {"/usr/bin/env"};
    argv.insert(argv.end(), wine_env.begin(), wine_env.end());
    argv.insert(argv.end(), {"wineserver", "-k"});
    process::run({.argv = argv});
    argv.back() = "-w";
    process::run({.argv = argv});
    return 0;
}

}  // namespace

int main() {
    const std::string binary = process::tintwave_path();
    return run(binary.substr(0, binary.rfind('/')));
}
