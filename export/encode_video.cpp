// SPDX-License-Identifier: MIT
// MP4 and WebM through the ffmpeg program: raw frames go to its standard
// input, and it writes into the output file the tool created (a seekable
// file, as MP4 needs), through a descriptor it inherits. It is started with
// an argument vector, never through a shell.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "export/encoders.h"

extern char** environ;

namespace exporter {

namespace {

// The descriptor ffmpeg writes the file into.
constexpr int OUTPUT_FD = 3;

bool write_all(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t done = ::write(fd, data, size);
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += done;
        size -= static_cast<size_t>(done);
    }
    return true;
}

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
    arguments.insert(arguments.end(), {"-y", "/dev/fd/" + std::to_string(OUTPUT_FD)});
    return arguments;
}

}  // namespace

std::string find_ffmpeg() {
    const char* path = std::getenv("PATH");
    std::string directories = path ? path : "/usr/bin:/bin";
    size_t begin = 0;
    while (begin <= directories.size()) {
        size_t end = directories.find(':', begin);
        if (end == std::string::npos) end = directories.size();
        // An empty entry is the current directory. Built in one expression:
        // assigning "." afterwards trips GCC 12's -Wrestrict false positive
        // at -O3.
        const std::string directory = end > begin ? directories.substr(begin, end - begin) : std::string(".");
        const std::string candidate = directory + "/ffmpeg";
        struct stat info;
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        begin = end + 1;
    }
    return {};
}

Written write_video(const Animation& animation, VideoKind kind, const std::string& ffmpeg, FILE* out,
                    const Progress& progress) {
    Written result;
    const int width = animation.width;
    const int height = animation.height;
    const int64_t numerator = animation.rate.num;
    const int64_t denominator = animation.rate.den;

    if (std::fflush(out) != 0) return result;
    int frames_pipe[2];
    if (pipe2(frames_pipe, O_CLOEXEC) != 0) {
        result.error = "cannot make a pipe to ffmpeg";
        return result;
    }
    std::vector<std::string> arguments = ffmpeg_arguments(ffmpeg, kind, width, height, numerator, denominator);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, frames_pipe[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fileno(out), OUTPUT_FD);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, ffmpeg.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(frames_pipe[0]);
    if (spawned != 0) {
        close(frames_pipe[1]);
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
            fed = write_all(frames_pipe[1], rgb.data(), rgb.size());
            ++done;
            if (progress) progress(done, total);
        }
    }
    close(frames_pipe[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!fed || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        result.error = WIFEXITED(status) ? "ffmpeg failed with status " + std::to_string(WEXITSTATUS(status))
                                         : "ffmpeg was ended by a signal";
        return result;
    }
    // ffmpeg wrote through its own descriptor; the stream here saw nothing.
    result.ok = true;
    result.frames = done;
    return result;
}

}  // namespace exporter
