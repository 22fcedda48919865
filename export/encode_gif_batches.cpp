// SPDX-License-Identifier: MIT
// Animated GIF as the Windows build writes it: the file's plan
// (gif_plan.h), its images planned in order on the program's thread and
// given to the system's GIF writer a batch at a time
// (gif::images_blocks, on threads of the system's own: the compiler of
// that build has no std::thread), then written in order.
#include <algorithm>

#include "export/encoders.h"
#include "export/gif_plan.h"

namespace exporter {

namespace {

// Pixels of the batch's screens and stored images held at a time, at most
// about this many (and at most MAX_BATCH images).
constexpr int64_t BATCH_PIXELS = int64_t{16} << 20;
constexpr int64_t MAX_BATCH = 64;

}  // namespace

Written write_gif(const Animation& animation, FILE* out, const Progress& progress) {
    Written result;
    const GifPlan plan(animation);
    const std::vector<uint8_t> start = plan.start();
    if (start.empty()) {
        result.error = "the GIF encoder failed";
        return result;
    }
    bool ok = std::fwrite(start.data(), 1, start.size(), out) == start.size();
    const std::vector<int64_t> starts = rounded_starts(animation, scene::Fraction{1, 100});
    Planner planner = plan.planner(starts);
    const int64_t picture = std::max<int64_t>(int64_t{animation.width} * animation.height, 1);
    const size_t batch = static_cast<size_t>(std::clamp<int64_t>(BATCH_PIXELS / picture, 1, MAX_BATCH));
    size_t done = 0;
    for (bool more = true; ok && more;) {
        std::vector<Job> jobs;
        Job job;
        while (jobs.size() < batch && (more = planner.next(&job))) jobs.push_back(std::move(job));
        if (jobs.empty()) break;
        const std::vector<std::vector<uint8_t>> blocks = plan.coded(&jobs);
        jobs.clear();  // lets their screens go
        for (const std::vector<uint8_t>& bytes : blocks) {
            if (bytes.empty()) {
                result.error = "the GIF encoder refused an image";
                return result;
            }
            ok = ok && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
            ++done;
            if (progress) progress(done, plan.images());
        }
    }
    ok = std::fputc(gif::FILE_END, out) != EOF && ok;
    result.raised_delays = planner.raised_delays();
    result.ok = ok;
    result.frames = plan.images();
    return result;
}

}  // namespace exporter
