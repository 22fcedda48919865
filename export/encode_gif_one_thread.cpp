// SPDX-License-Identifier: MIT
// Animated GIF as the Windows build writes it: the file's plan
// (gif_plan.h), its images coded one after another by the system's GIF
// writer (platform/windows/windows_gif_writer.cpp) on the program's one
// thread, as the compiler of that build has no std::thread and the
// system's encoder is reached from the thread that made it.
#include "export/encoders.h"
#include "export/gif_plan.h"

namespace exporter {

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
    Job job;
    for (size_t f = 0; ok && planner.next(&job); ++f) {
        const std::vector<uint8_t> bytes = plan.coded(&job);
        job = Job{};
        if (bytes.empty()) {
            result.error = "the GIF encoder refused an image";
            return result;
        }
        ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        if (progress) progress(f + 1, plan.images());
    }
    ok = std::fputc(gif::FILE_END, out) != EOF && ok;
    result.raised_delays = planner.raised_delays();
    result.ok = ok;
    result.frames = plan.images();
    return result;
}

}  // namespace exporter
