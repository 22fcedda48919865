// SPDX-License-Identifier: MIT
// tintwave-export: one seamless cycle of a picture's animation, exactly as
// the viewer shows it, written as GIF, WebP, PNG, MP4 or WebM.
//
// The frames come from the viewer's own run: its command line, loader and
// loop run a `-1` showing on the emulated adapter under a virtual clock,
// and every colour-table upload is recorded with its time.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/platform.h"
#include "base/run.h"
#include "platform/host/host.h"
#include "tools/export/encoders.h"
#include "tools/export/recording.h"

namespace {

using namespace exporter;

// Turns the command line into one finished animation file or none. Everything that can be refused
// early, such as options, extension or a lacking ffmpeg, is settled before the output is created.
// Then the viewer's run yields a Cycle, one encoder writes it to the open stream, and main
// flushes, measures and closes that stream. While the output is incomplete it stays registered
// through set_pending_output, so fail can end the run from any depth; a stop signal is looked for
// after the recording and again after the encoding.
enum class Format { gif, webp, png, mp4, webm };

// The two names point into argv and are valid as long as main runs.
struct Settings {
    std::vector<std::string> viewer_letters;  // passed on as given
    Geometry geometry;
    long frame = 0;
    // Tells an explicit --frame 0 from no option, so that main can refuse it for formats other
    // than .png.
    bool frame_given = false;
    bool quiet = false;
    const char* picture = nullptr;
    const char* output = nullptr;
};

void print_usage() {
    std::printf(
        "Usage: tintwave-export [options] PICTURE OUTPUT\n"
        "Writes one seamless cycle of PICTURE's animation, exactly as Tintwave shows it.\n"
        "The extension of OUTPUT picks the format:\n"
        "  .gif   animated GIF, loops for ever\n"
        "  .webp  animated WebP, lossless, loops for ever\n"
        "  .png   one still frame\n"
        "  .mp4   H.264 video (needs ffmpeg)\n"
        "  .webm  VP9 video (needs ffmpeg)\n"
        "Options of the viewer, with the same meaning:\n"
        "  -b  -c number  -f  -l  -n  -r  -s\n"
        "Options of the export:\n"
        "  --scale N   every pixel N x N, N = 1..8 (default 1)\n"
        "  --aspect    4:3 as on the monitor: rows repeated, 640 x 400 becomes 640 x 480\n"
        "  --frame K   for .png: the state after K steps (default 0)\n"
        "  --quiet     no progress, notes or result line; errors only\n"
        "  --help      this text\n");
}

// Errors go to standard output, flushed here so that the line is out however exit_run ends the
// process.
[[noreturn]] void fail(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    exit_run(1);
}

// Takes plain digits only: null (an option without its value), empty text, signs and blanks are
// refused. The limit is tested after each digit, so a long number stops early: with high 8, "12"
// fails at its second digit and leaves value alone. A number below low is stored, yet still
// returns false.
bool parse_number(const char* text, long low, long high, long* value) {
    if (!text || !*text) return false;
    long number = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
        number = number * 10 + (*c - '0');
        if (number > high) return false;
    }
    *value = number;
    return number >= low;
}

Settings parse_arguments(int argc, char** argv) {
    Settings settings;
    std::vector<const char*> names;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Finds the value in either spelling: "--scale=4" gives "4", while "--scale 4" takes the
        // next argument and moves i past it. Because of that step it may be called only once per
        // option.
        auto long_value = [&](const char* option) -> const char* {
            const std::string prefix = std::string(option) + "=";
            if (argument.rfind(prefix, 0) == 0) return argv[i] + prefix.size();
            if (i + 1 < argc) return argv[++i];
            return nullptr;
        };
        if (argument == "--help") {
            print_usage();
            std::exit(0);
        } else if (argument == "--aspect") {
            settings.geometry.aspect = true;
        } else if (argument == "--quiet") {
            settings.quiet = true;
        } else if (argument == "--scale" || argument.rfind("--scale=", 0) == 0) {
            long scale = 0;
            if (!parse_number(long_value("--scale"), 1, 8, &scale)) fail("Illegal parameter for option --scale");
            settings.geometry.scale = static_cast<int>(scale);
        } else if (argument == "--frame" || argument.rfind("--frame=", 0) == 0) {
            if (!parse_number(long_value("--frame"), 0, 1000000000, &settings.frame)) {
                fail("Illegal parameter for option --frame");
            }
            settings.frame_given = true;
        } else if (argument.size() >= 2 && argument[0] == '-' && argument[1] != '-' &&
                   std::strchr("bclnrfs", argument[1])) {
            // The viewer's letters, read by the viewer's own parser.
            settings.viewer_letters.push_back(argument);
            // The number of a separate -c travels with it; otherwise it would be counted among the
            // file names.
            if (argument == "-c" && i + 1 < argc) settings.viewer_letters.push_back(argv[++i]);
        } else if (argument.size() >= 2 && argument[0] == '-') {
            fail("Illegal option: " + argument);
        } else {
            // A lone "-" also lands here, since the option tests need two characters.
            names.push_back(argv[i]);
        }
    }
    if (names.size() != 2) {
        fail("Usage: tintwave-export [options] PICTURE OUTPUT (--help lists the options)");
    }
    settings.picture = names[0];
    settings.output = names[1];
    return settings;
}

// Only a dot in the last path component counts: "dir.gif/out" has no extension and is refused.
// Case does not matter, so "A.GIF" is a GIF.
Format format_of(const char* name) {
    const char* dot = std::strrchr(name, '.');
    std::string extension = dot && !std::strchr(dot, '/') ? dot + 1 : "";
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "gif") return Format::gif;
    if (extension == "webp") return Format::webp;
    if (extension == "png") return Format::png;
    if (extension == "mp4") return Format::mp4;
    if (extension == "webm") return Format::webm;
    fail(std::string("Unknown output format: ") + name + " (known: .gif, .webp, .png, .mp4, .webm)");
}

// Frames done of the total, on a terminal's standard error.
struct ProgressBar {
    bool shown = false;
    void operator()(size_t done, size_t total) {
        constexpr size_t WIDTH = 40;
        // 30 of 120 frames fill 30 x 40 / 120 = 10 places. A total of 0 shows a full bar instead
        // of dividing by zero; done must not exceed total, or the count of dots would wrap round.
        const size_t filled = total ? done * WIDTH / total : WIDTH;
        std::fprintf(stderr, "\r[%s%s] %zu/%zu frames", std::string(filled, '#').c_str(),
                     std::string(WIDTH - filled, '.').c_str(), done, total);
        std::fflush(stderr);
        shown = true;
    }
    void clear() {
        // 70 blanks cover the bar: its fixed parts take 51 columns, which leaves 19 for the digits
        // of both counts.
        if (shown) std::fprintf(stderr, "\r%*s\r", 70, "");
    }
};

// A terminating signal ended the recorded showing: the output goes, and the
// process ends by that signal.
[[noreturn]] void end_by_signal(FILE* out, const char* name) {
    // Unregistered first, so that no later cleanup meets a stream that is already closed.
    set_pending_output(nullptr, nullptr);
    std::fclose(out);
    std::remove(name);
    host_finish_signal();
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    // A file-size limit must show as a failed write, not kill the process;
    // a dead ffmpeg as a failed write to its pipe.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    host_install_signal_handlers();

    if (argc <= 1) {
        print_usage();
        return 0;
    }
    const Settings settings = parse_arguments(argc, argv);
    const Format format = format_of(settings.output);
    if (settings.frame_given && format != Format::png) fail("Option --frame is only for .png output");
    const bool video = format == Format::mp4 || format == Format::webm;
    const std::string ffmpeg = video ? find_ffmpeg() : std::string();
    if (video && ffmpeg.empty()) fail("ffmpeg not found: install it to write .mp4 or .webm files");

    // Created the way the viewer's -w creates its copy; every early end
    // from here on removes it.
    int16_t taken = 0;
    // taken separates a name already in use from other failures, for the message below.
    FILE* out = create_new_file(settings.output, &taken);
    if (!out) {
        fail((taken ? "File already exists: " : "Cannot open file: ") + std::string(settings.output));
    }
    // Registered only after the creation succeeded: when it fails because the name is in use, fail
    // must not remove a file this run did not make.
    set_pending_output(settings.output, out);

    // The viewer's settings file is read, the one beside the viewer
    // installed with this program: tintwave.ini next to tintwave-export.
    std::string viewer_path = platform_program_path(argv[0]);
    const size_t slash = viewer_path.rfind('/');
    // "/opt/bin/tintwave-export" becomes "/opt/bin/tintwave"; without a slash the result is just
    // "tintwave".
    viewer_path = (slash == std::string::npos ? std::string() : viewer_path.substr(0, slash + 1)) + "tintwave";
    host_use_program_path(viewer_path.c_str());

    // Built like the viewer's own argv: program name first, the user's letters after -1, the
    // picture last.
    std::vector<std::string> viewer = {argv[0], "-1"};
    viewer.insert(viewer.end(), settings.viewer_letters.begin(), settings.viewer_letters.end());
    viewer.push_back(settings.picture);
    const Cycle cycle = record_cycle(viewer);
    // Tested before the states are looked at, since a showing cut short may have recorded little
    // or nothing.
    if (host_stop_signal() != 0) end_by_signal(out, settings.output);
    if (cycle.states.empty()) fail("Nothing was shown: " + std::string(settings.picture));
    if (cycle.still && !settings.quiet) {
        std::fprintf(stderr, "Note: nothing in this picture moves (cycle start 0, 255 or 256): one still frame\n");
    }

    ProgressBar bar;
    const bool show_progress = !settings.quiet && isatty(STDERR_FILENO);
    Progress progress;
    // Stays an empty function when quiet or when standard error is no terminal. It refers to bar,
    // which must outlive the encoder's calls.
    if (show_progress) progress = [&bar](size_t done, size_t total) { bar(done, total); };

    Written written;
    switch (format) {
        case Format::gif: written = write_gif(cycle, settings.geometry, out, progress); break;
        case Format::webp: written = write_webp(cycle, settings.geometry, out, progress); break;
        case Format::png:
            // The cast is sound because parse_number accepted no negative frame.
            written = write_png(cycle, settings.geometry, static_cast<size_t>(settings.frame), out);
            break;
        case Format::mp4:
        case Format::webm:
            written = write_video(cycle, settings.geometry, format == Format::mp4 ? VideoKind::mp4 : VideoKind::webm,
                                  ffmpeg, out, progress);
            break;
    }
    bar.clear();
    // A signal takes precedence over an encoder error, which may be no more than its consequence.
    if (host_stop_signal() != 0) end_by_signal(out, settings.output);
    // A failure without a message of its own passes on to the write check below.
    if (!written.ok && !written.error.empty()) fail("Encoding failed: " + std::string(settings.output) + ": " + written.error);

    // Complete only once flushed and closed.
    bool ok = written.ok && std::fflush(out) == 0;
    // Kept at once, because the calls that follow may change errno.
    int error = ok ? 0 : errno;
    struct stat info = {};
    // The size is taken after the flush, so that buffered bytes count, and before the close, while
    // the stream still has a descriptor.
    ok = ok && fstat(fileno(out), &info) == 0;
    set_pending_output(nullptr, nullptr);
    // The close comes first in the condition so that it happens in every case; its error is kept
    // only if nothing failed earlier.
    if (std::fclose(out) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        // The output is no longer registered here, so it is removed by hand.
        std::remove(settings.output);
        std::printf("Write failed: %s: %s\n", settings.output, std::strerror(error ? error : EIO));
        return 1;
    }
    // Notes go to standard error, which keeps standard output to the result line.
    if (written.raised_delays && !settings.quiet) {
        std::fprintf(stderr, "Note: GIF delays under 2/100 s are raised to 2/100 s: browsers play shorter ones at 1/10 s\n");
    }
    if (!settings.quiet) {
        int width = 0, height = 0;
        output_size(cycle, settings.geometry, &width, &height);
        std::printf("Wrote %s: %zu frames, %d x %d, %lld bytes\n", settings.output, written.frames, width, height,
                    static_cast<long long>(info.st_size));
    }
    return 0;
}
