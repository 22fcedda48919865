// SPDX-License-Identifier: MIT
// Frame pacing of tintwave.exe's platform, as bench/pacing measures the
// Linux one: showings with no display (TINTWAVE_DISPLAY=none) run in this
// process through the Windows platform, and for each frame's colour-table
// upload how late it comes after the timer tick boundary that ends its
// wait (tick k begins at k * 65536 / 1193182 s); whether any frame took
// other than its two ticks; the 20 ms delay pace's period; the frame rate
// with no wait at all; and the processor time of each showing as a share
// of its wall time. Cross-built with the Windows programs; run it on
// Windows, or under Wine: wine build/windows/windows_pacing_bench.exe
// Prints its figures; it checks nothing.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "animation/animation.h"
#include "app/app.h"
#include "base/platform.h"
#include "platform/host/host.h"
#include "platform/windows/windows_host.h"
#include "tests/support/fixture.h"

namespace {

std::vector<int64_t> upload_times;

void observe_upload(int64_t now_ns) { upload_times.push_back(now_ns); }

struct Spread {
    double median, p99, max;
};

Spread spread(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const size_t p99 = std::min(n - 1, static_cast<size_t>((n * 99 + 99) / 100) - 1);
    return {values[n / 2], values[p99], values[n - 1]};
}

double process_cpu_s() {
    FILETIME created, ended, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
    const auto seconds = [](const FILETIME& t) {
        return (static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

std::string picture(const std::string& dir, uint8_t cycle_start) {
    const std::string path = dir + "\\picture" + std::to_string(cycle_start) + ".bmp";
    fixture::write_file(path, fixture::picture({.cycle_start = cycle_start}));
    return path;
}

// One showing in this process; the upload times of its frames (the
// picture's own first upload left out), and its processor share.
std::vector<int64_t> show_here(const char* label, const std::vector<std::string>& options, const std::string& path) {
    std::vector<std::string> strings = {"tintwave"};
    strings.insert(strings.end(), options.begin(), options.end());
    strings.push_back(path);
    std::vector<char*> argv;
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    first_wait = 1;
    last_frame_tick = 0;
    upload_times.clear();
    const double cpu_before = process_cpu_s();
    const int64_t start = host_now_ns();
    run_program(static_cast<int>(strings.size()), argv.data());
    const double wall = (host_now_ns() - start) / 1e9;
    const double cpu = process_cpu_s() - cpu_before;
    std::printf("%-38s wall %6.2f s  cpu %6.3f s  share %6.2f %%\n", label, wall, cpu, 100 * cpu / wall);
    return std::vector<int64_t>(upload_times.begin() + 1, upload_times.end());
}

void tick_schedule(const std::string& path) {
    const std::vector<int64_t> times = show_here("default pace, 55 frames of 110 ms", {"-1"}, path);
    std::vector<double> late_ms;
    int off_schedule = 0;
    for (size_t k = 0; k < times.size(); ++k) {
        const int64_t tick = host_ticks_at(times[k]);
        late_ms.push_back((times[k] - host_tick_start_ns(tick)) / 1e6);
        if (k > 0 && tick - host_ticks_at(times[k - 1]) != 2) {
            ++off_schedule;
        }
    }
    const Spread s = spread(late_ms);
    std::printf("upload after its tick boundary         %zu frames: median %.3f ms  p99 %.3f ms  max %.3f ms\n",
                times.size(), s.median, s.p99, s.max);
    std::printf("frames not exactly two ticks apart     %d\n", off_schedule);
}

void delay_pace(const std::string& path) {
    const std::vector<int64_t> times = show_here("-f pace, 254 frames of 20 ms", {"-1", "-f"}, path);
    std::vector<double> excess_ms;
    for (size_t k = 1; k < times.size(); ++k) {
        excess_ms.push_back((times[k] - times[k - 1]) / 1e6 - 20);
    }
    const Spread s = spread(excess_ms);
    std::printf("20 ms delay pace, period - 20 ms       %zu frames: median %.3f ms  p99 %.3f ms  max %.3f ms\n",
                excess_ms.size(), s.median, s.p99, s.max);
}

void unpaced(const std::string& path) {
    const std::vector<int64_t> times = show_here("no wait (-f -f -f), 254 frames", {"-1", "-f", "-f", "-f"}, path);
    const double span_s = (times.back() - times.front()) / 1e9;
    std::printf("no wait (-f -f -f)                     %zu frames: %.0f frames/s, %.2f us per frame\n",
                times.size(), (times.size() - 1) / span_s, span_s * 1e6 / (times.size() - 1));
}

}  // namespace

int host_main(int, char**) {
    SetEnvironmentVariableW(L"TINTWAVE_DISPLAY", L"none");
    _putenv("TINTWAVE_DISPLAY=none");
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    wchar_t folder[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, folder);
    const std::string dir = windows_utf8(folder);
    const std::string cycle_200 = picture(dir, 200);  // 55 frames
    const std::string cycle_1 = picture(dir, 1);      // 254 frames

    host_install_signal_handlers();
    host_upload_observer = observe_upload;
    tick_schedule(cycle_200);
    delay_pace(cycle_1);
    unpaced(cycle_1);
    for (const std::string& path : {cycle_200, cycle_1}) DeleteFileW(windows_wide(path.c_str()).c_str());
    return 0;
}
