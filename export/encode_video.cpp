// SPDX-License-Identifier: MIT
// MP4 and WebM through the ffmpeg program: raw frames go to its standard
// input, and it writes into the output file the tool created (a seekable
// file, as MP4 needs), which it is given open. It is started with an
// argument vector, never through a shell.
#include "export/encoders.h"
#include "platform/host/host.h"

namespace exporter {

namespace {

std::vector<std::string> ffmpeg_arguments(const std::string& ffmpeg, VideoKind kind, int width,
                                          int height, int64_t rate_numerator, int64_t rate_denominator) {
    std::vector<std::string> arguments = {
        // -xerror: an error ends ffmpeg with a failing status; without it a
        // failed write of the file's end (a full disk) still ends with 0.
        ffmpeg, "-hide_banner", "-loglevel", "error", "-xerror", "-f", "rawvideo", "-pix_fmt", "rgb24",
        "-video_size", std::to_string(width) + "x" + std::to_string(height),
        "-framerate", std::to_string(rate_numerator) + "/" + std::to_string(rate_denominator),
        "-i", "pipe:0"};
    if (kind == VideoKind::mp4) {
        arguments.insert(arguments.end(), {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-crf", "18",
                                           "-movflags", "+faststart", "-f", "mp4"});
    } else {
        arguments.insert(arguments.end(), {"-c:v", "libvpx-vp9", "-pix_fmt", "yuv420p", "-crf", "24",
                                           "-b:v", "0", "-row-mt", "1", "-deadline", "good",
                                           "-cpu-used", "4", "-f", "webm"});
    }
    arguments.insert(arguments.end(), {"-y", host_program_output_name()});
    return arguments;
}

}  // namespace

ProgramSearch find_ffmpeg(std::string* path) { return host_find_program("ffmpeg", path); }

Written write_video(const Animation& animation, VideoKind kind, const std::string& ffmpeg, FILE* out,
                    const Progress& progress) {
    Written result;
    const int width = animation.width;
    const int height = animation.height;
    const int64_t numerator = animation.rate.num;
    const int64_t denominator = animation.rate.den;

    if (std::fflush(out) != 0) return result;
    StartedProgram program;
    switch (host_start_program(ffmpeg, ffmpeg_arguments(ffmpeg, kind, width, height, numerator, denominator), out,
                               &program)) {
    case ProgramStart::started:
        break;
    case ProgramStart::no_pipe:
        result.error = "cannot make a pipe to ffmpeg";
        return result;
    case ProgramStart::failed:
        result.error = "ffmpeg not found: install it to write .mp4 or .webm files";
        return result;
    }

    // Frame f is held for the video frames from its rounded start to the
    // next one's.
    const scene::Fraction unit = scene::Fraction{1, 1} / animation.rate;
    const std::vector<int64_t> starts = rounded_starts(animation, unit);
    const size_t total = static_cast<size_t>(starts.back() - starts.front());
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    bool fed = true;
    size_t done = 0;
    for (size_t f = 0; fed && f < animation.frames.size(); ++f) {
        if (starts[f + 1] <= starts[f]) continue;
        const Frame& frame = animation.frames[f];
        const std::shared_ptr<Screen> screen = animation.source->screen(f, frame);
        const scene::Palette colours = animation.source->colours(f, frame);
        uint8_t* pixel = rgb.data();
        for (const uint8_t index : screen->image().indices) {
            pixel[0] = colours[index].r;
            pixel[1] = colours[index].g;
            pixel[2] = colours[index].b;
            pixel += 3;
        }
        for (int64_t k = starts[f]; fed && k < starts[f + 1]; ++k) {
            fed = host_feed_program(program, rgb.data(), rgb.size());
            ++done;
            if (progress) progress(done, total);
        }
    }
    const ProgramEnd end = host_finish_program(program);
    if (!fed || !end.exited || end.status != 0) {
        result.error = end.exited ? "ffmpeg failed with status " + std::to_string(end.status)
                                  : "ffmpeg was ended by a signal";
        return result;
    }
    // ffmpeg wrote through its own descriptor; the stream here saw nothing.
    result.ok = true;
    result.frames = done;
    return result;
}

}  // namespace exporter
