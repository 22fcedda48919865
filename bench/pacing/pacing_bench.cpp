// SPDX-License-Identifier: MIT
// Frame pacing and processor time of showings on the emulated adapter with
// no display (TINTWAVE_DISPLAY=none):
//  1. the processor time of the program as a share of the wall time over
//     one-cycle showings at the default pace and at the 20 ms delay pace;
//  2. in this process, through the host platform, how late each frame's
//     colour-table upload comes after the tick boundary that ends its wait
//     (tick k begins at k * 65536 / 1193182 s), and whether any frame took
//     other than its two ticks;
//  3. the frame period of the 20 ms delay pace against 20 ms, and the frame
//     rate with no wait at all (-f three times).
// Prints its figures; it checks nothing.
#include <sys/resource.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "animation/animation.h"
#include "app/app.h"
#include "base/platform.h"
#include "platform/host/host.h"
#include "tests/support/fixture.h"
#include "tests/support/process.h"

namespace {

constexpr int64_t PIT_HZ = TIMER_CLOCK_HZ;
constexpr int64_t TICK_DIVISOR = TIMER_TICK_DIVISOR;

std::vector<int64_t> upload_times;

void observe_upload(int64_t now_ns) { upload_times.push_back(now_ns); }

int64_t tick_at(int64_t ns) {
    return static_cast<int64_t>(static_cast<__int128>(ns) * PIT_HZ / (static_cast<__int128>(TICK_DIVISOR) * 1000000000));
}

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

double children_cpu_s() {
    rusage usage;
    getrusage(RUSAGE_CHILDREN, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Spread {
    double median, p99, max;
};

Spread spread(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const size_t p99 = std::min(n - 1, static_cast<size_t>((n * 99 + 99) / 100) - 1);
    return {values[n / 2], values[p99], values[n - 1]};
}

std::string picture(uint8_t cycle_start) {
    const std::string path = process::temp_dir() + "/picture.bmp";
    fixture::write_file(path, fixture::picture({.cycle_start = cycle_start}));
    return path;
}

struct Usage {
    double wall_s, cpu_s;
};

Usage processor_share(const char* label, const std::vector<std::string>& options, const std::string& path) {
    std::vector<std::string> argv = {process::tintwave_path()};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(path);
    const double cpu_before = children_cpu_s();
    const auto start = std::chrono::steady_clock::now();
    const process::Result result = process::run({.argv = argv, .env = {{"TINTWAVE_DISPLAY", "none"}}, .timeout_s = 60});
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    const double cpu = children_cpu_s() - cpu_before;
    std::printf("%-34s wall %6.2f s  cpu %6.3f s  share %6.3f %%%s\n", label, wall.count(), cpu,
                100 * cpu / wall.count(), result.status == 0 ? "" : "  (run failed)");
    return {wall.count(), cpu};
}

// One showing in this process; returns the upload times of its frames (the
// picture's own first upload left out).
std::vector<int64_t> show_here(const std::vector<std::string>& options, const std::string& path) {
    std::vector<std::string> strings = {"tintwave"};
    strings.insert(strings.end(), options.begin(), options.end());
    strings.push_back(path);
    std::vector<char*> argv;
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    first_wait = 1;
    last_frame_tick = 0;
    upload_times.clear();
    run_program(static_cast<int>(strings.size()), argv.data());
    return std::vector<int64_t>(upload_times.begin() + 1, upload_times.end());
}

void tick_schedule(const std::string& path) {
    const std::vector<int64_t> times = show_here({"-1"}, path);
    std::vector<double> late_ms;
    int off_schedule = 0;
    for (size_t k = 0; k < times.size(); ++k) {
        const int64_t tick = tick_at(times[k]);
        late_ms.push_back((times[k] - host_tick_start_ns(tick)) / 1e6);
        if (k > 0 && tick - tick_at(times[k - 1]) != 2) {
            ++off_schedule;
        }
    }
    const Spread s = spread(late_ms);
    std::printf("upload after its tick boundary     %zu frames: median %.3f ms  p99 %.3f ms  max %.3f ms\n",
                times.size(), s.median, s.p99, s.max);
    std::printf("frames not exactly two ticks apart %d\n", off_schedule);
}

void delay_pace(const std::string& path) {
    const std::vector<int64_t> times = show_here({"-1", "-f"}, path);
    std::vector<double> excess_ms;
    for (size_t k = 1; k < times.size(); ++k) {
        excess_ms.push_back((times[k] - times[k - 1]) / 1e6 - 20);
    }
    const Spread s = spread(excess_ms);
    std::printf("20 ms delay pace, period - 20 ms   %zu frames: median %.3f ms  p99 %.3f ms  max %.3f ms\n",
                excess_ms.size(), s.median, s.p99, s.max);
}

void unpaced(const std::string& path) {
    const std::vector<int64_t> times = show_here({"-1", "-f", "-f", "-f"}, path);
    const double span_s = (times.back() - times.front()) / 1e9;
    std::printf("no wait (-f -f -f)                 %zu frames: %.0f frames/s, %.2f us per frame\n",
                times.size(), (times.size() - 1) / span_s, span_s * 1e6 / (times.size() - 1));
}

}  // namespace

int main() {
    setenv("TINTWAVE_DISPLAY", "none", 1);
    // Keys of a showing come from standard input; none are wanted here.
    const int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, STDIN_FILENO);
    close(null_fd);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    const std::string cycle_200 = picture(200);  // 55 frames
    const std::string cycle_1 = picture(1);      // 254 frames
    const std::string cycle_255 = picture(255);  // 1 frame

    std::printf("Processor time of the program (one cycle, no display)\n");
    const Usage start = processor_share("start-up and one 110 ms frame", {"-1"}, cycle_255);
    const Usage paced = processor_share("default pace, 55 frames of 110 ms", {"-1"}, cycle_200);
    processor_share("-f pace, 254 frames of 20 ms", {"-1", "-f"}, cycle_1);
    std::printf("%-34s share %6.3f %%\n", "default pace without the start-up",
                100 * (paced.cpu_s - start.cpu_s) / (paced.wall_s - start.wall_s));

    std::printf("Frame timing in process (host platform, no display)\n");
    host_install_signal_handlers();
    host_upload_observer = observe_upload;
    tick_schedule(cycle_200);
    delay_pace(cycle_1);
    unpaced(cycle_1);
    return 0;
}
