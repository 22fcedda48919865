// SPDX-License-Identifier: MIT
// Animated GIF as the Linux build writes it: the file's plan (gif_plan.h),
// its images coded on several threads by giflib (formats/gif_writer.cpp)
// and written in order as they are done.
#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "export/encoders.h"
#include "export/gif_plan.h"

namespace exporter {

namespace {

// The second pass: the images are planned again as threads ask for them,
// coded on several threads, each into bytes of its own, and written in
// order as they are done. A thread takes the next image while it is at
// most a few images a thread past the last one written, or while the coded
// images waiting hold less than BUFFERED_BYTES: with only two images a
// thread ahead, one slow image held every thread up (a 640 x 480 scene of
// 853 frames took 0.81 s instead of 0.61 s on 15 cores). Only the screens
// of the images being coded are held.
bool write_images(const GifPlan& plan, const Animation& animation, FILE* out, const Progress& progress,
                  bool* raised) {
    constexpr size_t BUFFERED_BYTES = size_t{16} << 20;
    const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 16);
    const size_t ahead = 2 * threads;
    const std::vector<int64_t> starts = rounded_starts(animation, scene::Fraction{1, 100});
    Planner planner = plan.planner(starts);
    std::mutex plan_mutex;  // the planner's, which asks the source
    size_t taken = 0;       // images the planner gave, under plan_mutex
    std::mutex mutex;       // the rest
    std::condition_variable changed;
    std::map<size_t, std::vector<uint8_t>> coded;
    size_t given = 0, written = 0, buffered = 0;
    bool planned = false, stop = false;
    auto work = [&] {
        for (;;) {
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] {
                    return stop || planned || given < written + ahead || buffered < BUFFERED_BYTES;
                });
                if (stop || planned) return;
            }
            Job job;
            size_t f = 0;
            bool more = false;
            {
                std::lock_guard lock(plan_mutex);
                more = planner.next(&job);
                f = taken;
                if (more) ++taken;
                std::lock_guard count_lock(mutex);
                given = taken;
                if (!more) planned = true;
                changed.notify_all();
            }
            if (!more) return;
            std::vector<uint8_t> bytes = plan.coded(&job);
            job = Job{};  // lets its screen go before this thread waits again
            std::lock_guard lock(mutex);
            buffered += bytes.size();
            coded[f] = std::move(bytes);
            changed.notify_all();
        }
    };
    std::vector<std::thread> workers;
    for (size_t t = 0; t < threads; ++t) workers.emplace_back(work);
    bool ok = true;
    for (size_t f = 0; ok; ++f) {
        std::vector<uint8_t> bytes;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return coded.count(f) || (planned && f >= given); });
            const auto found = coded.find(f);
            if (found == coded.end()) break;
            bytes = std::move(found->second);
            coded.erase(found);
            buffered -= bytes.size();
            written = f + 1;
            changed.notify_all();
        }
        ok = !bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        if (progress) progress(f + 1, plan.images());
    }
    {
        std::lock_guard lock(mutex);
        stop = true;
        changed.notify_all();
    }
    for (std::thread& worker : workers) worker.join();
    *raised = planner.raised_delays();
    return ok;
}

}  // namespace

Written write_gif(const Animation& animation, FILE* out, const Progress& progress) {
    Written result;
    const GifPlan plan(animation);
    const std::vector<uint8_t> start = plan.start();
    if (start.empty()) {
        result.error = "giflib failed";
        return result;
    }
    bool ok = std::fwrite(start.data(), 1, start.size(), out) == start.size() && std::fflush(out) == 0;
    ok = ok && write_images(plan, animation, out, progress, &result.raised_delays);
    ok = std::fputc(gif::FILE_END, out) != EOF && ok;
    result.ok = ok;
    result.frames = plan.images();
    return result;
}

}  // namespace exporter
